#include "platform/sdl/event_time.h"

#include "platform/clock.h"

double platform_time_of(Uint32 stamp) {
  // Both clocks count milliseconds; the event's age carries over.
  Uint32 ticks = SDL_GetTicks();
  double now = tarn_seconds();
  double age = ticks >= stamp ? (ticks - stamp) / 1000.0 : 0.0;
  double time = now - age;
  // SDL counts whole milliseconds and our clock does not, so two events
  // read on either side of a millisecond's turn can come out up to a
  // millisecond apart in the wrong order. SDL hands its events over in
  // the order they happened, so their times never go back (unless the
  // clock itself was set back). Only the thread that pumps SDL's events
  // calls this.
  static double last = 0.0;
  if (time < last && last <= now) time = last;
  last = time;
  return time;
}
