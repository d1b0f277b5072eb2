/*
 * Reads a terrain's decals, one "[x z] angle size aspect name" record after another, into the
 * terrain's list, and writes them back in that same format. Reading loads a picture for each decal
 * in the way the terrain's update type and shader setting call for, and fills in the angle's sine
 * and cosine ahead of time.
 */
#include "track/decals.h"

#include <cmath>

#include "files/file_stream.h"
#include "track/object_text.h"

void decals_read(Terrain& terrain, const char* path) {
  ObjectText in;
  if (!in.open(path)) return;
  // Set once the file opens, even if no decal then parses.
  terrain.has_decal_list = true;
  std::vector<Decal>& decals = terrain.decals;
  const bool software = terrain.update_type == 1;
  if (decals.capacity() == 0) decals.reserve(16);
  for (;;) {
    Decal d;
    char name[1024];
    // Reading stops at the first record that does not parse or holds a non-finite number; any
    // lines after it are dropped.
    if (in.scan(" [ %f %f ] %f %f %f %1023s", &d.x, &d.z, &d.angle, &d.size, &d.aspect, name) != 6) break;
    if (!std::isfinite(d.x) || !std::isfinite(d.z) || !std::isfinite(d.angle) || !std::isfinite(d.size) ||
        !std::isfinite(d.aspect))
      break;
    // A decal whose picture does not load is kept (drawn as nothing), so
    // that saving the track from the editor does not lose it.
    d.texture_name = name;
    // When the update type is 1, pixels are read into the decal's own image, and only for names
    // the track accepts; otherwise a texture handle is taken.
    if (software) {
      if (track_name_acceptable(name)) image_read_rgba(name, d.image);
    } else {
      d.texture = asset_texture(name);
    }
    if (terrain.shaders) {
      d.normal_map = asset_texture_beside(d.texture_name, "_tnorm");
      d.specular_map = asset_texture_beside(d.texture_name, "_tspec");
    }
    // Sine and cosine are worked out here so they need not be computed again for every use.
    d.sin_angle = std::sin(d.angle);
    d.cos_angle = std::cos(d.angle);
    decals.push_back(std::move(d));
  }
}

bool decals_write(DataFile* out, const std::vector<Decal>& decals) {
  bool ok = true;
  for (const Decal& d : decals)
    if (write_formatted(out, "[%f %f] %f %f %f %s\n", d.x, d.z, d.angle, d.size, d.aspect, d.texture_name.c_str()) <
        0)
      ok = false;
  return ok;
}
