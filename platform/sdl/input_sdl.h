// The input driver on SDL. Key, text, mouse and joystick events reach it
// through the window's one pump (the window driver hands over every event
// that is not the window's own); joysticks and game pads are devices named
// "Joystick1", "Joystick2"... in the order they were found, pads through
// SDL's game-controller mapping (sticks centred, triggers resting at 0).
//
// Keys: the event code is 0x1000 + the PC scan code; auto-repeats queue
// presses again; Alt, keys pressed with Alt held and F10 are not queued
// (a key's release is queued exactly when its press was). Tab, Enter,
// Backspace and Esc also type their characters (9, 13, 8, 27); other
// characters come from text input, as Latin-1 (others are dropped).
#pragma once
#include <SDL.h>

#include "platform/input.h"

const InputDriver& sdl_input_driver();

// The device of a joystick instance ("Joystick1"), or null: for tests and
// the log.
const char* sdl_input_device_name(SDL_JoystickID instance);

// The Latin-1 characters of a UTF-8 text, at most max of them; characters
// beyond Latin-1 and broken sequences are left out. Returns the count.
int latin1_of_utf8(const char* text, int* out, int max);
