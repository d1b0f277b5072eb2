#include "render/scene.h"

#include "render/gl_api.h"
#include "render/projection.h"
#include "render/render_stats.h"
#include "render/shaders.h"
#include "render/state_check.h"

void scene_render(const CameraFrame& camera) {
  DrawingCheck check("scene_render");
  render_stats_new_frame();
  const long shader_switches = shader_switch_count();
  const ProjectionExtents& view = projection_extents();
  scene_projection(view.width, view.height, camera.fov);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  // No sky box yet: the clear colour set at start-up is the sky.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  double m[16];
  camera_modelview(camera, m);
  glLoadMatrixd(m);
  glDepthFunc(GL_LEQUAL);

  // What follows a scene expects this state.
  glDisable(GL_FOG);
  shader_use(kFixedFunction);
  render_stats_add(kShaderChanges, shader_switch_count() - shader_switches);
  glLoadIdentity();
  glDepthFunc(GL_ALWAYS);
}
