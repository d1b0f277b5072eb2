/*
 * Entry points the game calls, each forwarding to the renderer's parts. The expected order is
 * setup_gl once the window exists, then set_initial_gl_state, then load_fonts and
 * load_fixed_pictures, then the per-frame calls, and finally shutdown_gl before the context goes.
 * setup_gl passes the outcome of the shader build to install_render_assets, so the texture, model
 * and terrain layers know whether programs draw.
 */
#include "render/render.h"

#include "platform/log.h"
#include "platform/window.h"
#include "render/gl_api.h"
#include "render/gl_extensions.h"
#include "render/font.h"
#include "render/pictures.h"
#include "render/projection.h"
#include "render/read_back.h"
#include "render/render_assets.h"
#include "render/scene.h"
#include "render/shaders.h"
#include "render/state_check.h"
#include "render/terrain_renderer.h"
#include "track/track.h"

namespace {

// Stops at the first failing step with a log line: the setting is off, the driver cannot run
// programs, or the build failed. Only when all three pass are programs used.
bool build_shaders(bool use_shader_programs) {
  if (!use_shader_programs) {
    tarn_log("Shader programs turned off\n");
    return false;
  }
  if (!shader_programs_usable()) {
    tarn_log("Shader programs not available\n");
    return false;
  }
  if (!shaders_init()) {
    tarn_log("Shader programs failed to build\n");
    return false;
  }
  tarn_log("Using shader programs\n");
  return true;
}

}  // namespace

bool setup_gl(bool use_shader_programs) {
  // Extension entry points are fetched through the window driver before anything else makes GL
  // calls.
  gl_extensions_init(window_driver().gl_proc);
  log_gl_strings();
  const bool shaders = build_shaders(use_shader_programs);
  // Assets are installed whether or not the shaders were built; with false, models and terrain use
  // the fixed-function path.
  install_render_assets(shaders);
  return shaders;
}

void set_initial_gl_state(bool flat_shading) {
  DrawingCheck check("set_initial_gl_state");
  // This clear uses the clear colour set before it; the sky colour takes effect from the next
  // clear.
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(50 / 255.0f, 153 / 255.0f, 204 / 255.0f, 0);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (flat_shading) glShadeModel(GL_FLAT);
  // scene_render reads this flag and leaves out the sky box when it is set.
  scene_options().fugly = flat_shading;
}

void load_fonts() { fonts_load(); }
void load_fixed_pictures() { fixed_pictures_load(); }

void shutdown_gl() {
  // The font's texture is the cache's too: freed before the cache goes.
  fonts_free();
  pictures_free();
  remove_render_assets();
  // Shader programs are freed only when they were built, since setup_gl may have left them
  // unbuilt.
  if (shaders_built()) shaders_free();
}

void setup_projection(int width, int height, double fov_degrees) { scene_projection(width, height, fov_degrees); }

void draw_race_hud(const Session& session, int slot, const HudOptions& options) {
  hud_draw(hud_frame_of_session(session, slot, options));
}
void draw_overlays(const OverlayOptions& options) { overlays_draw(options); }
void draw_centred_text_row(int row, const char* text) { centred_text_row(row, text); }
void finish_gl() { glFinish(); }

bool write_video_frame(FILE* out, int width, int height) { return write_ppm_frame(out, width, height); }

// The size is the last projection's; before any setup_projection it is 0 by 0, so the read is
// empty and the result is false.
bool save_frame_as_png(const char* name) {
  const ProjectionExtents& e = projection_extents();
  return save_frame_png(name, e.width, e.height);
}

void terrain_incremental_update(int budget) { terrain_background_update(current_track().terrain, budget); }
