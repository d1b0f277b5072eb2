/*
 * Maps an unrolled race-gate count onto the track's first-lap and normal-lap lists, and derives
 * lap counts, finish gates and lap times from a bike's recorded steps. Most functions index the
 * lists only after has_timing, or rely on their callers having checked it. race_gate_entry and
 * race_gate_checkpoint_index check the list lengths themselves. Lap times subtract recorded
 * crossing steps, so a missing step yields 0 rather than a wrong time.
 */
#include "race/laps.h"

#include <algorithm>

bool has_timing(const TimingGates& gates) {
  return !gates.checkpoints.empty() && !gates.first_lap.empty() && !gates.normal_lap.empty();
}

int first_lap_count(const TimingGates& gates) { return static_cast<int>(gates.first_lap.size()); }

int normal_lap_count(const TimingGates& gates) { return static_cast<int>(gates.normal_lap.size()); }

int race_gate_reference(const TimingGates& gates, int g) {
  const int first = first_lap_count(gates);
  if (g < first) return gates.first_lap[std::max(g, 0)];
  // The modulo needs a non-empty normal lap. For example, with a first lap of 5 and a normal lap
  // of 4, g 5 and g 9 both read normal entry 0.
  return gates.normal_lap[(g - first) % normal_lap_count(gates)];
}

const Checkpoint& race_gate_checkpoint(const TimingGates& gates, int g) {
  // A hand-built sequence may name gates the list does not have; the
  // reader clamps them the same way.
  const int last = static_cast<int>(gates.checkpoints.size()) - 1;
  const int k = std::clamp(lap_gate(race_gate_reference(gates, g)), 0, last);
  return gates.checkpoints[k];
}

bool is_lap_gate(const TimingGates& gates, int g) {
  if (!has_timing(gates)) return false;
  const int line = first_lap_count(gates) - 1;
  // In the same example, gates 4, 8, 12 and so on complete laps.
  return g >= line && (g - line) % normal_lap_count(gates) == 0;
}

int laps_completed(const TimingGates& gates, int p) {
  if (!has_timing(gates)) return 0;
  const int first = first_lap_count(gates);
  if (p < first) return 0;
  // Same example: p 5 to 8 gives 1 lap, and p 9 gives 2.
  return (p - first) / normal_lap_count(gates) + 1;
}

int gate_in_lap(const TimingGates& gates, int p) {
  if (!has_timing(gates)) return 0;
  const int first = first_lap_count(gates);
  if (p < first) return p;
  // After the first lap the sector runs from 1 to the normal-lap length: p 5 gives 1, p 8 gives 4,
  // p 9 gives 1 again.
  return (p - first) % normal_lap_count(gates) + 1;
}

int finish_gate(const TimingGates& gates, int n) {
  // This is the inverse of is_lap_gate: in the example, n 1 gives 4 and n 2 gives 8.
  return first_lap_count(gates) + (n - 1) * normal_lap_count(gates) - 1;
}

int lap_line_gate(const TimingGates& gates) { return std::max(first_lap_count(gates) - 1, 0); }

LapSequenceEntry race_gate_entry(const TimingGates& gates, int g) {
  const int first = first_lap_count(gates), lap = normal_lap_count(gates);
  if (g < 0) return {};
  if (g < first) return {false, g};
  // Unlike race_gate_reference, this tests for an empty normal lap before dividing.
  if (lap == 0) return {};
  return {true, (g - first) % lap};
}

int race_gate_checkpoint_index(const TimingGates& gates, int g) {
  const LapSequenceEntry e = race_gate_entry(gates, g);
  if (e.index < 0) return -1;
  return lap_gate(e.normal ? gates.normal_lap[e.index] : gates.first_lap[e.index]);
}

int gate_step(const BikeTiming& timing, int g) {
  if (g < 0 || g >= static_cast<int>(timing.gate_steps.size())) return kNoStep;
  // Any negative step (a received record) reads as missed.
  return timing.gate_steps[g] < 0 ? kNoStep : timing.gate_steps[g];
}

int lap_time(const RaceRecord& race, const TimingGates& gates, const BikeTiming& timing, int n) {
  if (!has_timing(gates)) return 0;
  const int laps = laps_completed(gates, timing.gates_passed);
  if (n < 0) n = laps;
  if (n == 0 || n > laps) return 0;
  const int end = gate_step(timing, finish_gate(gates, n));
  // Lap 2 in the example spans the steps recorded at gates 4 and 8.
  const int begin = n == 1 ? race.start_step : gate_step(timing, finish_gate(gates, n - 1));
  if (end == kNoStep || begin == kNoStep) return 0;
  return end - begin;
}

int best_lap(const RaceRecord& race, const TimingGates& gates, const BikeTiming& timing) {
  const int laps = laps_completed(gates, timing.gates_passed);
  int best = 0, best_time = 0;
  // A lap whose time comes back 0 (a missing step) is skipped, so best stays 0 when no later lap
  // has both steps.
  for (int n = 2; n <= laps; ++n) {
    const int t = lap_time(race, gates, timing, n);
    if (t != 0 && (best == 0 || t < best_time)) {
      best = n;
      best_time = t;
    }
  }
  return best;
}
