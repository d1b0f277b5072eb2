// A points-series event run as a session: the set-up it asks for (its
// track, length, robots and grid), and the recording of its finishes in
// the series' standings once its results are final or it is left.
#pragma once
#include <vector>

#include "session/session_setup.h"
#include "session/slot_table.h"
#include "race/series.h"

// The series event a session runs; none while `running` is false.
struct SeriesRun {
  bool running = false;
  Series series;  // as it stood when the event started
  int event = 0;
};

// The plate numbers of the robots a session can field.
std::vector<int> roster_numbers();

// Fills the request for the series' next event: the event's track, its
// time limit and laps, the series' robot skill, and a slot table (written
// into `table`, which the request then points at) with each robot of the
// series at its start place by its plate and the player at his. An event
// entered for points marks the session as running it; a practice runs the
// same race without counting it. False (the request untouched) when every
// event of the series is run.
bool series_event_request(const Series& series, bool practice, SlotKinds& table, SessionRequest& request);

// When the session runs a series event: enters the finishes its race gives
// (the final standings, or the live ones when it is left before) as the
// series' next event, and marks no event as running, so that it is
// entered once. Called when the results become final, by every session
// set-up before it tears the last session down, and at shutdown.
struct Session;
void record_series_event(Session& s);
