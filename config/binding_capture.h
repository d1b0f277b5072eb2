// Resolving the control bindings against the input devices, and capturing
// a new binding from the next key pressed or axis moved (Customize
// Controls): the player is "watching pots" until a key with a name is
// pressed, an axis that rested near its centre is pushed past half travel,
// or Esc cancels.
#pragma once
#include "config/bindings.h"

// Gives a binding its key code (by the key's name) or opens its axis. A
// name that resolves to nothing leaves the binding as written but dead:
// a key code of 0, no axis.
void resolve_binding(ControlBinding& binding);
// Resolves all twenty control bindings.
void bind_controls();
// Closes every binding's axis (at shutdown).
void close_control_axes();

// The keys the menus answer to, resolved with the bindings.
struct MenuKeys {
  int up = 0, down = 0, left = 0, right = 0, enter = 0, keypad_enter = 0, esc = 0, pause = 0;
  int pointer_left = 0, pointer_right = 0, page_up = 0, page_down = 0;
};
void bind_menu_keys();
const MenuKeys& menu_keys();

// Starts watching for the binding's new key or axis: every axis offered by
// the devices is opened, and one that is not resting near its centre now
// (beyond half travel) is left out. With debug, the log says which.
void start_binding_capture(ControlBinding& binding, bool debug);
bool binding_capture_active();
// The binding being captured, or null.
const ControlBinding* binding_being_captured();
// Ends the capture; the binding keeps what it had.
void cancel_binding_capture();
// A key, mouse or device button pressed during the capture: one with a name
// binds (true, and the capture ends); one without, or the window's close
// button, is ignored and the capture goes on.
bool capture_key_binding(int code);
// Once a step: the candidate axis deflected furthest, when beyond half
// travel, binds with the range (0.0625, 0.9375) in the direction it was
// pushed ((-0.0625, -0.9375) for a negative push). True when it bound.
bool capture_watch_axes();
