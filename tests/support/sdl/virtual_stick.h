// SDL's virtual joysticks as a player's stick or pad, for the tests of the
// input driver, the binding capture and the main loop. Header only: only
// test programs that link SDL include it.
#pragma once
#include <SDL.h>

#include <string>

#include "platform/sdl/input_sdl.h"

struct VirtualStick {
  int index = -1;
  SDL_Joystick* joystick = nullptr;  // the driver's open handle, once found
  std::string device;                // "Joystick1"...

  // A plain joystick, or with SDL_JOYSTICK_TYPE_GAMECONTROLLER a pad that
  // SDL maps (two sticks, two triggers, four buttons).
  VirtualStick(SDL_JoystickType type, int axes, int buttons, const char* name) {
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = static_cast<Uint16>(type);
    d.naxes = static_cast<Uint16>(axes);
    d.nbuttons = static_cast<Uint16>(buttons);
    d.name = name;
    if (type == SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
      d.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
      d.button_mask = (1u << SDL_CONTROLLER_BUTTON_A) | (1u << SDL_CONTROLLER_BUTTON_B) |
                      (1u << SDL_CONTROLLER_BUTTON_X) | (1u << SDL_CONTROLLER_BUTTON_Y);
    }
    index = SDL_JoystickAttachVirtualEx(&d);
  }
  // True once the input driver has found it (after its roll call, or a pump
  // that brought the news of it).
  bool found() {
    if (index < 0) return false;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    joystick = SDL_JoystickFromInstanceID(id);
    const char* name = sdl_input_device_name(id);
    device = name ? name : "";
    return joystick && name;
  }
  std::string axis(int n) const { return device + " axis " + std::to_string(n); }
  // Moves an axis; the value is read after the next update (or pump).
  void set(int axis_index, int value) const {
    SDL_JoystickSetVirtualAxis(joystick, axis_index, static_cast<Sint16>(value));
  }
};

// Detaches every virtual stick still attached.
inline void detach_virtual_sticks() {
  for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
    if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
}
