/*
 * Turns the race record, gate timing and rider labels into HUD text: race clock, pitboard, lapping
 * warnings and the results table. Step counts become time through kStepsPerSecond or kStep. Gaps
 * between riders come from the steps both recorded at one gate. Displays use final standings once
 * results are final and live ones before, and a slot without timing or an entry is skipped or
 * yields empty text.
 */
#include "race/race_display.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "race/laps.h"

namespace {

// A rider ahead is warned about only if he came through the shared point at most 3 seconds after
// the followed rider. The followed rider must also have crossed that point within 15 seconds of
// his own latest gate.
constexpr int kLappingCloseSteps = 3 * kStepsPerSecond;
constexpr int kLappingFreshSteps = 15 * kStepsPerSecond;
constexpr int kCaptionSteps = 3 * kStepsPerSecond;

std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
// Output longer than 255 characters is cut by vsnprintf.
std::string format(const char* f, ...) {
  char text[256];
  va_list args;
  va_start(args, f);
  std::vsnprintf(text, sizeof text, f, args);
  va_end(args);
  return text;
}

const BikeTiming* timing_of(RaceRiders riders, int slot) {
  const RaceRider* r = find_rider(riders, slot);
  return r ? r->timing : nullptr;
}

std::string plate_of(std::span<const RiderLabel> labels, int slot) {
  for (const RiderLabel& l : labels)
    if (l.slot == slot) return l.plate;
  return "";
}

// index is left untouched when the slot is absent.
const StandingsEntry* entry_of(const std::vector<StandingsEntry>& standings, int slot, int* index = nullptr) {
  for (size_t i = 0; i < standings.size(); ++i) {
    if (standings[i].slot != slot) continue;
    if (index) *index = static_cast<int>(i);
    return &standings[i];
  }
  return nullptr;
}

}  // namespace

std::string tenths_time(int steps) {
  // Example: 754 tenths show as 1:15.4, and negative steps show as 0:00.0.
  const long tenths = std::max(steps, 0) * 10L / kStepsPerSecond;
  return format("%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
}

std::string thousandths_time(int steps) {
  // Example: 75432 ms show as 1:15.432.
  const long ms = std::max(steps, 0) * 1000L / kStepsPerSecond;
  return format("%ld:%02ld.%03ld", ms / 60000, ms / 1000 % 60, ms % 1000);
}

int standings_gap(const StandingsEntry& own, const StandingsEntry& other, const BikeTiming& own_timing,
                  const BikeTiming& other_timing) {
  if (own.gates_passed == other.gates_passed) {
    if (own.last_gate_step == 0 || other.last_gate_step == 0) return 0;
    return other.last_gate_step - own.last_gate_step;
  }
  // Otherwise both riders are compared at the last gate the rider behind has passed: counts 7 and
  // 9 compare the steps at gate 6. A positive result means other crossed later.
  const int g = std::min(own.gates_passed, other.gates_passed) - 1;
  const int a = gate_step(own_timing, g), b = gate_step(other_timing, g);
  if (a == kNoStep || b == kNoStep) return 0;
  return b - a;
}

const std::vector<StandingsEntry>& shown_standings(const RaceRecord& race) {
  return race.results_final ? race.final_standings : race.standings;
}

std::string lapping_warning(const std::vector<StandingsEntry>& standings, const TimingGates& gates,
                            RaceRiders riders, std::span<const RiderLabel> labels, int slot) {
  std::string out;
  int own_index = 0;
  const StandingsEntry* own = entry_of(standings, slot, &own_index);
  const BikeTiming* own_timing = timing_of(riders, slot);
  if (!own || !own_timing || standings.size() < 2 || !has_timing(gates)) return out;
  const int first = first_lap_count(gates), lap = normal_lap_count(gates);
  if (own->gates_passed < first || lap <= 0) return out;
  for (int i = 0; i < own_index; ++i) {
    const StandingsEntry& ahead = standings[i];
    const BikeTiming* t = timing_of(riders, ahead.slot);
    if (!t || ahead.gates_passed <= own->gates_passed) continue;
    // The point on the track that rider passed last, in the followed
    // rider's current lap: back by whole laps to a gate he has passed.
    const int theirs = ahead.gates_passed - 1;
    // This is a ceiling division, so mine is the latest gate at the same track point that the
    // followed rider has passed. Example: own count 10, theirs 18, lap 4 give laps_back 3 and mine
    // 6.
    const int laps_back = (theirs - (own->gates_passed - 1) + lap - 1) / lap;
    const int mine = theirs - laps_back * lap;
    // The lap line closes the first lap as it closes every other.
    if (mine < first - 1) continue;
    const int g = gate_step(*own_timing, mine), their_step = gate_step(*t, theirs);
    if (g == kNoStep || their_step == kNoStep) continue;
    const int behind = their_step - g;
    if (behind <= 0 || behind > kLappingCloseSteps || own->last_gate_step - g > kLappingFreshSteps) continue;
    // At most five plate characters are shown, with the lag in seconds.
    out += format(" %.5s (%.1f) ", plate_of(labels, ahead.slot).c_str(), behind * kStep);
  }
  return out;
}

Pitboard pitboard(const RaceRecord& race, const TimingGates& gates, RaceRiders riders,
                  std::span<const RiderLabel> labels, int slot, const TimeTrialLaps* time_trial) {
  Pitboard p;
  const std::vector<StandingsEntry>& standings = shown_standings(race);
  int index = 0;
  const StandingsEntry* own = entry_of(standings, slot, &index);
  const BikeTiming* own_timing = timing_of(riders, slot);
  if (!own || !own_timing) return p;
  p.number = plate_of(labels, slot);
  if (time_trial) {
    p.lap_position = format("P%d", index + 1);
  } else {
    p.lap_position = format("L%d P%d", laps_completed(gates, own->gates_passed) + 1, index + 1);
  }
  // The leader is compared with the second.
  int gap = 0;
  const int other_index = index == 0 ? 1 : index - 1;
  // A lone entry has nobody to compare with, so its gap shows +0.0.
  if (other_index < static_cast<int>(standings.size())) {
    const StandingsEntry& other = standings[other_index];
    if (const BikeTiming* t = timing_of(riders, other.slot)) gap = standings_gap(*own, other, *own_timing, *t);
  }
  p.gap = format("%+.1f ", gap * kStep);
  // A time trial supplies its own last and best. Otherwise best is the fastest lap from 2 on, and
  // either text stays empty while its value is 0.
  const int last = time_trial ? time_trial->last : lap_time(race, gates, *own_timing, -1);
  const int best_steps = time_trial ? time_trial->best : lap_time(race, gates, *own_timing, best_lap(race, gates, *own_timing));
  if (last > 0) p.last = "Last - " + tenths_time(last) + " ";
  if (best_steps > 0) p.best = "Best - " + tenths_time(best_steps);
  p.lapping = lapping_warning(standings, gates, riders, labels, slot);
  return p;
}

ResultsTable results_table(const RaceRecord& race, const TimingGates& gates, RaceRiders riders,
                           std::span<const RiderLabel> labels) {
  ResultsTable table;
  const std::vector<StandingsEntry>& standings = shown_standings(race);
  if (standings.empty()) return table;
  const BikeTiming* leader = timing_of(riders, standings[0].slot);
  if (!leader || !leader->finished) return table;
  table.shown = true;
  table.title = race.results_final ? "Final Results" : "Unofficial Results";
  const StandingsEntry* above = nullptr;
  const BikeTiming* above_timing = nullptr;
  for (size_t i = 0; i < standings.size(); ++i) {
    const StandingsEntry& e = standings[i];
    const BikeTiming* t = timing_of(riders, e.slot);
    // Before results are final only finished riders get rows; afterwards every rider with timing
    // does.
    if (!t || !(t->finished || race.results_final)) continue;
    ResultsRow row;
    row.slot = e.slot;
    row.position = format("%d", static_cast<int>(i) + 1);
    row.plate = format("%3s", plate_of(labels, e.slot).c_str());
    row.laps = format("L%d", laps_completed(gates, e.gates_passed));
    // This is the gap to the previous row shown, negated so that a rider behind reads positive;
    // the first row reads 0.
    const int behind = above ? -standings_gap(e, *above, *t, *above_timing) : 0;
    row.gap = format("%7.3f", behind * kStep);
    const int best = best_lap(race, gates, *t);
    // With fewer than two laps best is 0, which shows as 0:00.000 (0).
    row.best_time = thousandths_time(lap_time(race, gates, *t, best));
    row.best_lap = format("(%d)", best);
    table.rows.push_back(row);
    above = &e;
    above_timing = t;
  }
  if (!race.results_final) return table;
  table.total = "Total Race Time: " + thousandths_time(race.final_standings[0].last_gate_step - race.start_step);
  const int lap = normal_lap_count(gates);
  for (const StandingsEntry& e : race.final_standings) {
    const StandingsEntry* live = entry_of(race.standings, e.slot);
    // Only riders whose final last step lies after their live one are listed. Example: live count
    // 12, final count 8 and lap 4 give 1 lap taken.
    if (!live || e.last_gate_step <= live->last_gate_step) continue;
    std::string line = format("%3s penalized ", plate_of(labels, e.slot).c_str());
    const int laps_taken = lap > 0 ? (live->gates_passed - e.gates_passed) / lap : 0;
    if (laps_taken > 0) line += format("%d %s ", laps_taken, laps_taken == 1 ? "lap" : "laps");
    line += format("%.2f seconds for cutting track", (e.last_gate_step - live->last_gate_step) * kStep);
    table.penalties.push_back(line);
  }
  return table;
}

std::string race_clock_text(const RaceRecord& race) {
  // Steps before the start clamp to 0:00.0.
  return "Time - " + tenths_time(race.race_step - race.start_step) + " ";
}

double caption_alpha(const RaceRecord& race) {
  // Alpha is the remaining caption steps scaled by kStep and capped at 1, counted from race step 0
  // rather than the start step.
  if (race.race_step >= kCaptionSteps) return 0;
  return std::clamp((kCaptionSteps - race.race_step) * kStep, 0.0, 1.0);
}
