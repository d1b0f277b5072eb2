/*
 * Routes every demo call to the DemoState bound to the calling thread, so each session keeps its
 * own rings, recorder, player and seek request.
 */
#include "demo/demo.h"

#include <cmath>

#include "platform/thread_bound.h"

namespace {
DemoState& state() { return ThreadBound<DemoState>::get(); }
}  // namespace

DemoState* bind_demo_state(DemoState* state) { return ThreadBound<DemoState>::bind(state); }

HistoryRings& demo_history() { return state().history; }
DemoRecorder& demo_recorder() { return state().recorder; }
DemoPlayer& demo_player() { return state().player; }

bool open_demo_for_playback(const char* file, std::string* track) {
  if (!open_demo(demo_player(), file, kSlotCount)) return false;
  *track = demo_player().header.track;
  return true;
}

void seek_demo(double seconds) {
  // Only while a demo plays, and only finite amounts. Requests add up, so Skip +10 then Rewind -3
  // leaves 7 for the race step to take.
  if (demo_playing(demo_player()) && std::isfinite(seconds)) state().seek_request += seconds;
}

double take_demo_seek_request() {
  double s = state().seek_request;
  state().seek_request = 0;
  return s;
}

void set_accurate_skip(bool on) { state().accurate_skip = on; }
bool accurate_skip() { return state().accurate_skip; }
