#include "render/scene.h"

#include "render/gl_api.h"
#include "render/projection.h"
#include "render/render_stats.h"
#include "render/shaders.h"
#include "render/state_check.h"
#include "render/terrain_renderer.h"
#include "track/track.h"

void scene_render(const CameraFrame& camera) {
  DrawingCheck check("scene_render");
  render_stats_new_frame();
  const long shader_switches = shader_switch_count();
  Terrain& ground = current_track().terrain;
  // Ground blocks are composed with their own viewport (and may be drawn
  // in the back buffer): before the frame is cleared.
  terrain_update_textures(ground, camera.position);
  const ProjectionExtents& view = projection_extents();
  scene_projection(view.width, view.height, camera.fov);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  // No sky box yet: the clear colour set at start-up is the sky.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  double m[16];
  camera_modelview(camera, m);
  glLoadMatrixd(m);
  const double look[3] = {-camera.axes[2][0], -camera.axes[2][1], -camera.axes[2][2]};
  terrain_draw(ground, camera.position, look);
  if (const TerrainRenderer* r = terrain_renderer(ground)) render_stats_add(kGroundPolygons, r->stats.triangles);
  glDepthFunc(GL_LEQUAL);

  // What follows a scene expects this state.
  glDisable(GL_FOG);
  shader_use(kFixedFunction);
  render_stats_add(kShaderChanges, shader_switch_count() - shader_switches);
  glLoadIdentity();
  glDepthFunc(GL_ALWAYS);
}
