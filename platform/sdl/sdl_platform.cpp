#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <cstring>

#include "platform/fatal.h"
#include "platform/sdl/audio_sdl.h"
#include "platform/sdl/input_sdl.h"
#include "platform/sdl/window_sdl.h"
#include "platform/window.h"

namespace {
bool show_sdl_box(const char* title, const char* text) {
  // An offscreen or dummy display has nowhere to show the box.
  const char* driver = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return false;
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) == 0;
}
}  // namespace

void install_sdl_platform() {
  // SIGINT and SIGTERM are the game's own (they run the orderly shutdown);
  // SDL would turn them into a quit event nobody reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  set_message_box_hook(show_sdl_box);
  set_window_driver(&sdl_window_driver());
  set_input_driver(&sdl_input_driver());
  tarn_set_sound_card_starter(tarn_start_audio);
}
