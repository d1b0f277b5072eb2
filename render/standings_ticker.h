// The standings ticker: a broadcast-style strip across the top of a track
// camera's view. Cells of the race order (position, plate, name and the
// gap to the leader) scroll left by the frame clock, a cell every two
// seconds, with an empty cell between the last rider and the first; the
// leader's lap shows in a box at the top right (a chequered flag once the
// laps are run).
//
// It is drawn on the 40-row text screen: a unit is a row, y = 0 is the
// bottom of the top row and grows upwards.
#pragma once
#include <vector>

#include "race/race_record.h"
#include "track/timing_gates.h"

constexpr double kTickerCellWidth = 21.5;

// One cell on the strip: its left edge (screen units) and the standings
// entry it shows, or -1 for the empty cell after the last.
struct TickerCell {
  double x = 0;
  int entry = -1;
};
// The cells at a frame clock (seconds) for `entries` riders on a screen
// `width` units wide: from the strip's scrolled origin, left to right,
// until the next would start beyond the right edge.
std::vector<TickerCell> ticker_cells(double clock, int entries, double width);

// A rider's gap to the leader, seconds: at the last gate both have passed,
// the difference of the steps they crossed it at. False (no gap shown)
// when either crossing is missing or the rider is not behind.
bool ticker_gap(const BikeTiming& leader, const BikeTiming& rider, double* seconds);

// What the lap box shows for the leader's gate count and the race's laps.
enum class TickerLap { Running, Last, Finished };
TickerLap ticker_lap_kind(int lap, int total_laps);

struct Session;
// Draws the ticker for the session's race (its final standings once the
// results are final) at the frame clock. Leaves the modelview as it was.
void standings_ticker_draw(const Session& session, const TimingGates& gates, double clock);
