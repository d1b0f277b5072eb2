/*
 * Reads the first display's modes from SDL, opening the video subsystem only around each query and
 * quitting it after. The mode list is built once, at the first call, and kept; the desktop mode is
 * read afresh on every call.
 */
#include "platform/sdl/video_modes.h"

#include <SDL.h>

#include "platform/log.h"

namespace {
DisplayMode from_sdl(const SDL_DisplayMode& m) {
  return {m.w, m.h, static_cast<int>(SDL_BITSPERPIXEL(m.format)), m.refresh_rate};
}

std::vector<DisplayMode> read_display_modes() {
  // Without a display there are no sizes to offer.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    tarn_log("No display modes: %s\n", SDL_GetError());
    return {};
  }
  SDL_DisplayMode d;
  bool have_desktop = SDL_GetDesktopDisplayMode(0, &d) == 0;
  // With no desktop mode, build_display_mode_list gets null rather than this empty value.
  DisplayMode desktop = have_desktop ? from_sdl(d) : DisplayMode{};
  std::vector<DisplayMode> reported;
  int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) == 0) reported.push_back(from_sdl(m));
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return build_display_mode_list(have_desktop ? &desktop : nullptr, reported);
}
}  // namespace

const std::vector<DisplayMode>& sdl_display_mode_list() {
  // Initialised once, so later display changes leave the list as first read.
  static const std::vector<DisplayMode> modes = read_display_modes();
  return modes;
}

bool sdl_desktop_mode(DisplayMode* mode) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  SDL_DisplayMode d;
  bool ok = SDL_GetDesktopDisplayMode(0, &d) == 0;
  if (ok) *mode = from_sdl(d);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return ok;
}

std::vector<std::string> sdl_display_modes() { return display_mode_names(sdl_display_mode_list()); }
