#include "platform/sdl/event_time.h"

#include "platform/clock.h"

double platform_time_of(Uint32 stamp) {
  // Both clocks count milliseconds; the event's age carries over.
  Uint32 ticks = SDL_GetTicks();
  double now = tarn_seconds();
  double age = ticks >= stamp ? (ticks - stamp) / 1000.0 : 0.0;
  return now - age;
}
