/*
 * Assembles what draws a bike: part models chosen to match each texture, the four textures with
 * fall-backs to the catalogue row's own, the plate colours and plate texture, and optional normal
 * and specular maps. Work only a renderer can do goes through a function table held in g_ops,
 * which defaults to doing nothing. assembleBikeVisuals releases the old plate first, loads the
 * chosen names, and retries any group that failed with the row's texture. It then makes the plate
 * and loads maps against the names actually used. The plate texture is released on reassembly and
 * when the visuals are destroyed.
 */
#include "bike/bike_visuals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bike/bike.h"
#include "platform/messages.h"

namespace {

// Empty info contains no colour tags, so the default plate colours stay.
const char* no_info(TextureId) { return ""; }
bool no_maps() { return false; }
TextureId no_plate(const char*, const uint8_t*, const uint8_t*) { return 0; }
void no_destroy(TextureId) {}

const BikeVisualOps kDefault = {no_info, no_maps, no_plate, no_destroy};
// Never null; it holds the caller's pointer, so the table must outlive its use.
const BikeVisualOps* g_ops = &kDefault;

std::string text_or_empty(const char* s) { return s ? s : ""; }

// The model of a name, or 0 with the warning when `warn`.
ModelId load_model(const std::string& name, bool warn) {
  const ModelId id = asset_model(name.c_str());
  // Caps the name printed at 900 characters.
  if (!id && warn) show_message("Warning: Can't load %.900s\n", name.c_str());
  return id;
}

// A part's model for a texture: its variant for the texture when it has
// one (as named, then in the texture's folder), else the model itself. A
// 50 with no variant of its texture first looks for the "-mini" variant of
// the parts it shares with a 125.
ModelId load_part(const std::string& model, const std::string& texture, bool warn, bool mini) {
  // An empty model name gives 0 with no warning.
  if (model.empty()) return 0;
  const std::string variant = model_variant(model, texture);
  if (!variant.empty()) {
    // When a variant exists the plain model is never tried.
    if (ModelId id = asset_model(variant.c_str())) return id;
    const size_t slash = texture.rfind('/');
    std::string other;
    if (slash != std::string::npos) {
      // Skips the variant's folder, or a leading '@' when it has none;
      // "@crf450v2013_frame-team.jm" with texture "riders/x/crf450v2013-team-red.png" gives
      // "riders/x/crf450v2013_frame-team.jm".
      const size_t start = variant.rfind('/') == std::string::npos ? (variant[0] == '@' ? 1 : 0) : variant.rfind('/') + 1;
      other = texture.substr(0, slash + 1) + variant.substr(start);
      if (other != variant)
        if (ModelId id = asset_model(other.c_str())) return id;
    }
    // When no folder name was tried, the variant is named twice.
    if (warn) show_message("Warning: Can't load %.450s or %.450s\n", variant.c_str(), other.empty() ? variant.c_str() : other.c_str());
    return 0;
  }
  if (mini) {
    const size_t dot = model.rfind('.');
    if (dot != std::string::npos)
      if (ModelId id = asset_model((model.substr(0, dot) + "-mini" + model.substr(dot)).c_str())) return id;
  }
  return load_model(model, warn);
}

// Empty names give 0 without asking the asset table.
TextureId load_texture(const std::string& name) { return name.empty() ? 0 : asset_texture(name.c_str()); }

// A map beside a texture: its extension replaced by "_norm.seq",
// "_norm.png" or "_norm.ppm" (or the "_spec" ones).
TextureId load_map(const std::string& texture, const char* kind) {
  if (texture.empty()) return 0;
  const size_t dot = texture.rfind('.'), slash = texture.rfind('/');
  // Strips the extension only when its dot follows the last '/'; "gear/red.png" with "_norm" tries
  // gear/red_norm.seq, then .png, then .ppm.
  const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? texture.substr(0, dot) : texture;
  for (const char* ext : {".seq", ".png", ".ppm"})
    if (TextureId id = load_texture(stem + kind + ext)) return id;
  return 0;
}

void load_maps(BikeTextureSet& set, const std::string& chosen, const std::string& row) {
  set.normal = load_map(chosen, "_norm");
  // Normal and specular fall back to the row texture's maps independently.
  if (!set.normal && row != chosen) set.normal = load_map(row, "_norm");
  set.specular = load_map(chosen, "_spec");
  if (!set.specular && row != chosen) set.specular = load_map(row, "_spec");
}

// Reads "[tag" then "r,g,b"; false when absent or not three finite numbers.
bool read_colour(const char* info, const char* tag, uint8_t out[3]) {
  const char* at = std::strstr(info, tag);
  if (!at) return false;
  float c[3];
  // Needs three comma-separated numbers right after the tag; out is written only after every check
  // passes.
  if (std::sscanf(at + std::strlen(tag), "%f,%f,%f", &c[0], &c[1], &c[2]) != 3) return false;
  for (float v : c)
    if (!std::isfinite(v)) return false;
  // Scaled and truncated: 0.5 gives 127.
  for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>(std::clamp(c[k], 0.0f, 1.0f) * 255);
  return true;
}

void release_plate(BikeVisuals& v) {
  if (v.plate) bike_visual_ops().plate_destroy(v.plate);
  // Zeroed so a second release does not destroy the plate again.
  v.plate = 0;
}

}  // namespace

BikeVisuals::~BikeVisuals() { release_plate(*this); }

void set_bike_visual_ops(const BikeVisualOps* ops) { g_ops = ops ? ops : &kDefault; }
const BikeVisualOps& bike_visual_ops() { return *g_ops; }

std::string model_variant(const std::string& model, const std::string& texture) {
  const size_t slash = texture.rfind('/');
  const std::string base = slash == std::string::npos ? texture : texture.substr(slash + 1);
  const size_t first = base.find('-');
  // Fewer than two '-' in the base name means no variant.
  if (first == std::string::npos) return "";
  const size_t second = base.find('-', first + 1);
  if (second == std::string::npos) return "";
  const size_t dot = model.rfind('.');
  const std::string stem = dot == std::string::npos ? model : model.substr(0, dot);
  // The piece keeps its leading '-'; a texture named "a--b.png" adds just "-".
  return stem + base.substr(first, second - first) + ".jm";
}

void plate_colours_from_info(const char* info, uint8_t background[3], uint8_t digits[3]) {
  if (!info) return;
  read_colour(info, "[numberbackground:", background);
  read_colour(info, "[numberforeground:", digits);
}

void assembleBikeVisuals(Bike& bike, const char* number, const char* bike_texture, const char* wheel_texture,
                         const char* rider_texture, const char* helmet_texture) {
  const BikeInfo& row = bike.info;
  BikeVisuals& v = bike.visuals;
  release_plate(v);
  // Only the "50" class looks for "-mini" parts.
  const bool mini = row.bike_class == "50";
  std::string bike_name = text_or_empty(bike_texture), wheel_name = text_or_empty(wheel_texture);
  std::string rider_name = text_or_empty(rider_texture), helmet_name = text_or_empty(helmet_texture);

  auto bike_models = [&](const std::string& tex) {
    v.frame = load_part(row.frame_model, tex, true, mini);
    v.side_plates = load_part(row.side_plates_model, tex, true, mini);
    v.fork_upper = load_part(row.fork_upper_model, tex, true, mini);
    v.front_plate = load_part(row.front_plate_model, tex, true, mini);
    v.fork_lower = load_part(row.fork_lower_model, tex, true, mini);
    v.swingarm = load_part(row.swingarm_model, tex, true, mini);
  };
  auto wheel_models = [&](const std::string& tex) {
    v.front_wheel = load_part(row.front_wheel_model, tex, true, false);
    v.rear_wheel = load_part(row.rear_wheel_model, tex, true, false);
  };
  auto rider_models = [&](const std::string& tex) {
    // The rider plate and first-person body are optional, so they give no warning.
    v.rider_plate = load_part(row.rider_plate_model, tex, false, false);
    v.body = load_part(row.rider_body_model, tex, true, false);
    v.body_first_person = load_part(row.rider_body_fp_model, tex, false, false);
  };
  auto head_models = [&](const std::string& tex) { v.head = load_part(row.rider_head_model, tex, true, false); };

  // The chosen textures and the models that go with them; where the
  // texture or its main model is missing, the row's own texture and the
  // models again with it.
  v.bike.base = load_texture(bike_name);
  v.wheels.base = load_texture(wheel_name);
  v.body_texture.base = load_texture(rider_name);
  v.head_texture.base = load_texture(helmet_name);
  // Models are loaded with the chosen name even when its texture failed; the retry below replaces
  // them.
  bike_models(bike_name);
  wheel_models(wheel_name);
  rider_models(rider_name);
  head_models(helmet_name);
  // Only the frame decides the bike group's retry; the retry's result is kept even when it fails
  // too.
  if (!v.bike.base || !v.frame) {
    bike_name = row.bike_texture;
    v.bike.base = load_texture(bike_name);
    bike_models(bike_name);
  }
  if (!v.wheels.base || !v.front_wheel || !v.rear_wheel) {
    wheel_name = row.wheel_texture;
    v.wheels.base = load_texture(wheel_name);
    wheel_models(wheel_name);
  }
  if (!v.body_texture.base || !v.body) {
    rider_name = row.rider_body_texture;
    v.body_texture.base = load_texture(rider_name);
    rider_models(rider_name);
  }
  if (!v.head_texture.base || !v.head) {
    helmet_name = row.rider_head_texture;
    v.head_texture.base = load_texture(helmet_name);
    head_models(helmet_name);
  }

  // The plate: colours from the bike texture's info, the number cut to
  // what fits.
  const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
  // Reset on every assembly so one bike's tag colours do not carry over; only the bike texture's
  // info can change them.
  std::copy(white, white + 3, v.plate_background);
  std::copy(black, black + 3, v.plate_digits);
  if (v.bike.base) plate_colours_from_info(bike_visual_ops().texture_info(v.bike.base), v.plate_background, v.plate_digits);
  // A null number gives an empty plate text.
  v.number = text_or_empty(number).substr(0, kPlateCharacters);
  v.plate = bike_visual_ops().plate_create(v.number.c_str(), v.plate_digits, v.plate_background);

  // Normal and specular maps only serve the shader programs.
  BikeTextureSet* sets[4] = {&v.bike, &v.wheels, &v.body_texture, &v.head_texture};
  // The names after the fall-backs, so the maps match the textures actually loaded.
  const std::string chosen[4] = {bike_name, wheel_name, rider_name, helmet_name};
  const std::string rows[4] = {row.bike_texture, row.wheel_texture, row.rider_body_texture, row.rider_head_texture};
  const bool maps = bike_visual_ops().maps_wanted();
  for (int k = 0; k < 4; ++k) {
    // Cleared even without maps, so maps from an earlier assembly do not linger.
    sets[k]->normal = sets[k]->specular = 0;
    if (maps) load_maps(*sets[k], chosen[k], rows[k]);
  }
}
