// The points series the game offers, and what the series screens do with
// one: Enter Next Event, Practice Next Event, Reset Points and the
// standings table. Every call here stands alone; the screens only choose
// a series and show what comes back.
#pragma once
#include <vector>

#include "race/series.h"
#include "race/series_standings.h"

// The series found at start-up, in the order of their file names.
std::vector<Series>& series_list();
// At start-up, once the track list is built: every ".series" file of the
// data folders that names installed tracks and robots, with its standings.
void load_series_list(int debug_level);

// Enter Next Event (practice false) or Practice Next Event (true): leaves
// a race server, then sets up the series' next event as a session with
// the Record Demo setting; entered for points, its finishes go into the
// standings when its results are final or when it is left. A practice
// runs the same race for nothing. False when every event is run or the
// track does not load.
bool start_series_event(Series& series, bool practice);

// Reset Points: the series starts again from its first event; the old
// standings file is kept as a numbered backup. False when it cannot be
// moved aside (nothing changes then).
bool reset_series(Series& series);

// The standings table of the series screen, read from the standings file
// as it is now; the player's row carries the player's own plate.
SeriesTable series_standings_table(Series& series);
