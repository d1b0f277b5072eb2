/*
 * Turns a series' standings into start gates for its next event, and a finished race into series
 * finishing positions. series_start_places orders the riders by their last finish and maps each
 * pick to a gate with gate_pick. series_event_finishes walks the race standings, matching robots
 * to series riders by plate and the player by slot. record_series_finishes reloads the standings,
 * checks the finishes and saves them as the next event.
 */
#include "race/series_event.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "platform/log.h"
#include "race/series_standings.h"
#include "race/standings.h"

namespace {

// The gate-pick tables: up to 14 robots pick every second gate from 6; a
// larger field fills from the middle of the first 21 gates outwards, then
// the gates beyond.
constexpr int kSmallFieldRobots = 14;
constexpr int kLargeFieldPicks[] = {10, 9, 11, 8, 12, 7, 13, 6, 14, 5, 15, 4, 16, 3, 17, 2, 18, 1, 19, 0};

int gate_pick(int pick, int robots) {
  // Example: with 14 robots, pick 0 gets gate 6, pick 1 gate 8, and pick 14, the fifteenth rider,
  // gate 34. With more robots, picks 0 to 19 take the listed gates and every pick from 20 on takes
  // its own number.
  if (robots <= kSmallFieldRobots) return 6 + 2 * pick;
  constexpr int listed = static_cast<int>(std::size(kLargeFieldPicks));
  return pick < listed ? kLargeFieldPicks[pick] : pick;
}

const RiderLabel* label_of(std::span<const RiderLabel> plates, int slot) {
  for (const RiderLabel& l : plates)
    if (l.slot == slot) return &l;
  return nullptr;
}

// The series rider whose plate this is, or -1.
int rider_with_plate(const Series& s, const std::string& plate) {
  for (int i = 0; i < s.robot_count(); ++i)
    if (plate == std::to_string(s.rider_numbers[i])) return i;
  return -1;
}

bool player_counts_unfinished(const RaceRecord& race, const TimingGates& gates, RaceRiders riders, int slot) {
  const RaceRider* r = find_rider(riders, slot);
  if (!r || !r->timing || !r->timing->finished) return false;
  const CuttingPenalty cut = cutting_penalty(race, gates, riders, *r->timing);
  // He counts only after finishing, and only when the cutting penalty is 0 and it reports his own
  // gate count.
  return cut.penalty == 0 && cut.gates_passed == r->timing->gates_passed;
}

}  // namespace

std::vector<int> series_start_places(const Series& s) {
  const int riders = s.rider_count();
  std::vector<int> places(riders);
  // Before any event, or when the last line does not hold one position per rider, riders start in
  // series order on places 0, 1, 2 and so on.
  if (s.completed() == 0 || s.finishes.back().size() != static_cast<size_t>(riders)) {
    std::iota(places.begin(), places.end(), 0);
    return places;
  }
  const std::vector<int>& last = s.finishes.back();
  std::vector<int> order(riders);
  std::iota(order.begin(), order.end(), 0);
  // The last finisher picks first; equal positions go in series order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return last[a] > last[b]; });
  // Example: three robots and the player with last finishes 2, 0, 3, 1 pick in the order rider 2,
  // 0, 3, 1, taking gates 6, 8, 10 and 12.
  for (int pick = 0; pick < riders; ++pick) places[order[pick]] = gate_pick(pick, s.robot_count());
  return places;
}

std::vector<int> series_event_finishes(const Series& s, const RaceRecord& race, const TimingGates& gates,
                                       RaceRiders riders, std::span<const RiderLabel> plates, int player_slot) {
  // Every rider starts at the last position, and only riders matched below move up. next counts
  // matched riders only, so unmatched standings entries take no position.
  std::vector<int> finish(s.rider_count(), s.robot_count());
  std::vector<bool> placed(s.rider_count(), false);
  const std::vector<StandingsEntry>& order = race.results_final ? race.final_standings : race.standings;
  int next = 0;
  for (const StandingsEntry& e : order) {
    int rider = -1;
    if (e.slot == player_slot) {
      if (race.results_final || player_counts_unfinished(race, gates, riders, e.slot)) rider = s.player_index();
    } else if (const RiderLabel* label = label_of(plates, e.slot)) {
      rider = rider_with_plate(s, label->plate);
    }
    // placed stops a second entry with the same plate from taking another position.
    if (rider < 0 || placed[rider]) continue;
    placed[rider] = true;
    finish[rider] = next++;
  }
  return finish;
}

bool record_series_finishes(Series& s, int event, const std::vector<int>& finishes) {
  load_series_standings(s);
  if (event != s.completed() || s.all_run()) {
    tarn_log("Series %s: event %d is not the next one to run; not recorded\n", s.file_name.c_str(), event + 1);
    return false;
  }
  const bool fits = finishes.size() == static_cast<size_t>(s.rider_count()) &&
                    std::all_of(finishes.begin(), finishes.end(), [&](int f) { return f >= 0 && f < s.rider_count(); });
  if (!fits) {
    tarn_log("Series %s: the finishes of event %d do not fit the series; not recorded\n", s.file_name.c_str(),
             event + 1);
    return false;
  }
  // The event is kept in memory before the save, so it still counts when the save fails.
  s.finishes.push_back(finishes);
  return save_series_standings(s);
}
