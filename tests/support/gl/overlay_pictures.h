// The text font and the fixed pictures as the game has them: made through
// the texture cache with the GL texture device installed, for the life of
// one test window. Declare it after the window: it releases every texture
// while the window's context still exists.
#pragma once
#include "render/font.h"
#include "render/pictures.h"
#include "render/render_assets.h"

struct OverlayPictures {
  OverlayPictures() {
    install_render_assets(false);
    fonts_load();
    fixed_pictures_load();
  }
  ~OverlayPictures() {
    fonts_free();
    pictures_free();
    remove_render_assets();
  }
  OverlayPictures(const OverlayPictures&) = delete;
  OverlayPictures& operator=(const OverlayPictures&) = delete;
};
