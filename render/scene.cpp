#include "render/scene.h"

#include "render/gl_api.h"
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
  // No sky box yet: the clear colour set at start-up is the sky.
  terrain_frame(ground, camera);
  if (const TerrainRenderer* r = terrain_renderer(ground)) render_stats_add(kGroundPolygons, r->stats.triangles);

  // What follows a scene expects this state.
  glDisable(GL_FOG);
  shader_use(kFixedFunction);
  render_stats_add(kShaderChanges, shader_switch_count() - shader_switches);
  glLoadIdentity();
  glDepthFunc(GL_ALWAYS);
}
