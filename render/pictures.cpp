/*
 * Keeps the four fixed picture texture ids in one module record. fixed_pictures_load fills it from
 * the texture cache, and pictures_free resets every id to 0.
 */
#include "render/pictures.h"

#include "assets/texture_cache.h"

namespace {
FixedPictures g_fixed;
}  // namespace

const FixedPictures& fixed_pictures() { return g_fixed; }

void fixed_pictures_load() {
  g_fixed.tach = texture_get("!@tach.png");
  g_fixed.shifter = texture_get("!@shifter.png");
  g_fixed.pitboard = texture_get("!@pitboard.png");
  g_fixed.title = texture_get("!@title.png");
}

void pictures_free() { g_fixed = FixedPictures(); }
