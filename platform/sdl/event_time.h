// SDL's event stamps (milliseconds since SDL started) on the platform
// clock that the event queue and the main loop keep.
#pragma once
#include <SDL.h>

// Seconds on the platform clock of an SDL stamp, never later than now.
double platform_time_of(Uint32 sdl_stamp);
