/*
 * Plugs the GL-side caches into the asset and bike layers through tables of function pointers.
 * install_render_assets sets the texture device, the model release hook, the shader flag, the
 * asset table, the terrain renderer and the bike visual table. remove_render_assets tears these
 * down, clearing the caches while the device and hook are still in place. Per session, generations
 * advance first, and the stale release follows once the session is set up.
 */
#include "render/render_assets.h"

#include "assets/asset_state.h"
#include "assets/model_cache.h"
#include "assets/texture_cache.h"
#include "bike/bike_visuals.h"
#include "render/model_draw.h"
#include "render/plate.h"
#include "render/terrain_renderer.h"
#include "render/texture_gl.h"
#include "track/terrain.h"
#include "track/track_assets.h"

namespace {

// A name the cache cannot provide gives id 0.
unsigned model_load(const char* name) {
  const Model* m = model_get(name);
  return m ? m->id : 0;
}

// An unknown id gives an empty string; otherwise the pointer is into the cached model's name.
const char* model_name(unsigned id) {
  const Model* m = model_by_id(id);
  return m ? m->name.c_str() : "";
}

void clear_both() {
  texture_cache_clear();
  model_cache_clear();
}

// A file-level constant, so the address handed to set_asset_ops stays valid for the program's
// life.
const AssetOps kCaches = {
    .texture_load = texture_get,
    .texture_name = texture_name,
    .texture_memory_used = texture_memory_used,
    .texture_anim_start = texture_anim_start,
    .texture_anim_stop = texture_anim_stop,
    .model_load = model_load,
    .model_name = model_name,
    .clear = clear_both,
};

// What bikes ask of the renderer: their graphics' info text for the plate
// colours, whether the programs want maps, and their plate textures.
const char* texture_info_text(unsigned id) { return texture_info(id).c_str(); }
// Follows the flag set in install_render_assets.
bool maps_wanted() { return model_shaders_in_use(); }
// A bike's number plate: 128 x 128, drawn with the number fonts.
unsigned make_plate(const char* number, const uint8_t digits[3], const uint8_t background[3]) {
  return plate_texture_create(number, 128, 128, digits, background);
}

const BikeVisualOps kBikeVisuals = {
    .texture_info = texture_info_text,
    .maps_wanted = maps_wanted,
    .plate_create = make_plate,
    .plate_destroy = texture_destroy,
};

}  // namespace

void install_render_assets(bool shaders) {
  set_texture_device(&gl_texture_device());
  set_model_release_hook(model_release_gl);
  set_model_shaders_in_use(shaders);
  set_asset_ops(&kCaches);
  terrain_options().shaders_built = shaders;
  install_terrain_renderer();
  set_bike_visual_ops(&kBikeVisuals);
}

void remove_render_assets() {
  remove_terrain_renderer();
  // The caches are emptied before the texture device and release hook are unset, so freeing
  // textures and display lists can still reach GL.
  clear_both();
  set_bike_visual_ops(nullptr);
  set_asset_ops(nullptr);
  set_model_release_hook(nullptr);
  set_texture_device(nullptr);
}

void render_assets_new_session() { asset_generation_advance(); }

void render_assets_release_stale() {
  texture_release_stale();
  model_release_stale();
}
