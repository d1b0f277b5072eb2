// SDL's key positions (USB usage codes) as the PC's set-1 scan codes that
// key events carry: extended keys keep the bit 0x100 (Right Ctrl 0x11D,
// keypad Enter 0x11C, Num Lock 0x145), Pause is 0x45.
#pragma once
#include <SDL.h>

// -1 for a key with no scan code.
int set1_scan_code(SDL_Scancode key);
// SDL_SCANCODE_UNKNOWN for a scan code no key gives.
SDL_Scancode sdl_scancode_of(int scan_code);
