// A series event raced: where each series rider starts, and the finishing
// positions that its race gives the standings.
#pragma once
#include <span>
#include <vector>

#include "race/race_record.h"
#include "race/results_file.h"
#include "race/series.h"
#include "track/timing_gates.h"

// The start place (slot) of every rider of the series' next event, in
// series order with the player last. The first event lines the robots up
// in series order with the player behind them; later events let riders
// pick their gates from the last finisher of the previous event on (equal
// positions in series order, so the player after the robots), taking the
// places of the gate-pick table: every second gate from 6 for up to 14
// robots, from the middle outwards for more.
std::vector<int> series_start_places(const Series& series);

// Every rider's 0-based finishing position in the event: riders walk the
// final standings when the results are final, else the live ones (a race
// left early). A robot takes the next position when its plate is a series
// rider's (the first such rider of the standings only); the player (the
// slot given) takes one when the results are final, or when he has
// finished and his gates carry no cutting penalty. Everyone else stays
// last (position = robot count).
std::vector<int> series_event_finishes(const Series& series, const RaceRecord& race, const TimingGates& gates,
                                       RaceRiders riders, std::span<const RiderLabel> plates, int player_slot);

// Enters an event's finishes as the series' next event: the standings are
// read from their file again (the points may have been reset meanwhile),
// the event added and the file rewritten. Nothing is entered unless
// `event` is then the next one and there is a position in range for every
// rider; false then, or when the file could not be written (the event
// still counts in memory).
bool record_series_finishes(Series& series, int event, const std::vector<int>& finishes);
