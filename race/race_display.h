// What the race display says, as text: the pitboard of the followed rider,
// the lapping warning, the results table with its penalties, the race
// clock and the opening caption's fade. Worked out from the race record
// alone, so the texts can be checked without drawing them.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "race/race_record.h"
#include "race/results_file.h"
#include "track/timing_gates.h"

// "%d:%02d.%d": minutes, seconds and tenths of a step count (never
// negative).
std::string tenths_time(int steps);
// "%d:%02d.%03d": minutes, seconds and thousandths.
std::string thousandths_time(int steps);

// The gap in steps between two standings entries: with the same gate
// count the difference of their last gate steps, else of their steps at
// the last gate both passed; other minus own; 0 when a step is missing.
int standings_gap(const StandingsEntry& own, const StandingsEntry& other, const BikeTiming& own_timing,
                  const BikeTiming& other_timing);

// The standings the display shows: the final ones once results are final.
const std::vector<StandingsEntry>& shown_standings(const RaceRecord& race);

// A time trial's laps, for the pitboard (steps, 0 none).
struct TimeTrialLaps {
  int last = 0, best = 0;
};

struct Pitboard {
  std::string number;        // the plate
  std::string lap_position;  // "L%d P%d", or "P%d" in a time trial
  std::string gap;           // "%+.1f "
  std::string last, best;    // "Last - ...", "Best - ..."; empty before a lap
  std::string lapping;       // " %.5s (%.1f) " per rider about to lap; may be empty
};

// The pitboard of the rider in `slot`; time_trial null in a race. Empty
// texts when the rider is not in the standings.
Pitboard pitboard(const RaceRecord& race, const TimingGates& gates, RaceRiders riders,
                  std::span<const RiderLabel> labels, int slot, const TimeTrialLaps* time_trial);

// The lapping warning alone: riders ahead in the standings with more gates
// who crossed the followed rider's latest point on the track more than 0
// and at most 3 s after him, while his own last gate is at most 15 s old
// by then. Only after his first lap and with two riders or more.
std::string lapping_warning(const std::vector<StandingsEntry>& standings, const TimingGates& gates,
                            RaceRiders riders, std::span<const RiderLabel> labels, int slot);

struct ResultsRow {
  std::string position, plate, laps, gap, best_time, best_lap;
  int slot = 0;
};
struct ResultsTable {
  bool shown = false;  // once the leader has finished
  std::string title;   // "Final Results" or "Unofficial Results"
  std::vector<ResultsRow> rows;
  std::string total;                // "Total Race Time: ..." once final
  std::vector<std::string> penalties;  // "%3s penalized ..." once final
};
ResultsTable results_table(const RaceRecord& race, const TimingGates& gates, RaceRiders riders,
                           std::span<const RiderLabel> labels);

// "Time - %d:%02d.%d " since the gate drop, never negative.
std::string race_clock_text(const RaceRecord& race);

// The opening caption's alpha: 1 for the first 2 s after the reset, then
// fading to 0 at 3 s.
double caption_alpha(const RaceRecord& race);
