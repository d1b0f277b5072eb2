// The window driver on SDL: one window with a compatibility-profile GL
// context (the renderer needs fixed function and the extension string,
// which a core profile drops). Window messages are handled on the main
// thread when it pumps them.
#pragma once
#include <SDL.h>

#include "platform/window.h"

const WindowDriver& sdl_window_driver();

// The open window, or null: for the input driver and for tests that hide
// or close it as a player would.
SDL_Window* sdl_window();

// The SDL events that are not the window's own (keys, mouse, joysticks) go
// to this handler when the window pumps; without one they are dropped.
void set_sdl_event_handler(void (*handler)(const SDL_Event& event));
