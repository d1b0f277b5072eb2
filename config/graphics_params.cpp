/*
 * Turns the graphics settings of the configuration in use into the renderer parameters stored in
 * that same configuration.
 */
#include "config/graphics_params.h"

#include <algorithm>
#include <cmath>

#include "config/config_file.h"
#include "config/configuration.h"
#include "config/settings.h"

GraphicsParams& graphics_params() { return configuration().graphics; }

namespace {
// The result is dereferenced without a check, so each key asked for must be in the table.
double number_of(const char* key) { return find_setting(key)->number; }
int chosen_of(const char* key) { return find_setting(key)->chosen; }
}  // namespace

void apply_graphics_settings() {
  GraphicsParams& p = graphics_params();
  // Ground detail 0 gives an infinite factor: every node error then counts
  // as nothing and the ground is split by distance alone, the coarsest mesh.
  p.terrain_detail = 0.125 / number_of("ground_detail");
  // Inverts the level and clamps it to 0..10; for example, 9 gives 1.
  p.ground_texture_detail = (int)std::clamp(std::lround(10 - number_of("ground_texture_detail")), 0L, 10L);
  // Choice index 1 gives 32 << 1 = 64, the 64x64 entry.
  p.ground_texture_size = 32 << std::clamp(chosen_of("ground_texture_dim"), 0, 5);

  double model_detail = number_of("model_detail");
  // Detail 50 gives 1.0, detail 0 gives 2.0, which is cubed to 8, and detail 100 gives 0.
  double scale = std::clamp(100 - model_detail, 0.0, 100.0) * 0.02;
  if (scale > 1) scale = scale * scale * scale;
  p.model_lod_scale = scale;
  // The bias is 50 at detail 10 or less and 0 at 30 or more; for example, detail 20 gives 50 - 25
  // = 25.
  p.model_lod_bias = 50 - 50 * std::clamp((model_detail - 10) * 0.05, 0.0, 1.0);

  p.texture_detail = (int)std::clamp(std::lround(10 - number_of("model_texture_detail")), 0L, 10L);
  p.roost_frequency = (int)std::lround(number_of("roost_density"));
  p.reflections = chosen_of("reflections");
  p.texture_compress = chosen_of("texture_compress");
  p.model_detail = model_detail;
  // Choice 1 is "Yes".
  p.lens_flares = chosen_of("lens_flare") == 1;
  p.billboard_lookahead = find_setting("billboard_optimize_lookahead")->integer;
}
