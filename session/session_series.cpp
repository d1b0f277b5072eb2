/*
 * Turns a series into a request for its next event, and enters a session's finishes back into that
 * series. series_event_request fills the slot table from the series' start places. session_setup
 * then copies the series into the session's SeriesRun. record_series_event clears running before
 * it records, so a second call enters nothing.
 */
#include "session/session_series.h"

#include <string>

#include "session/session.h"
#include "platform/log.h"
#include "platform/units.h"
#include "race/series_event.h"
#include "robot/personalities.h"
#include "track/track.h"

std::vector<int> roster_numbers() {
  std::vector<int> numbers;
  for (const RosterRow& row : robot_roster()) numbers.push_back(std::stoi(row.number));
  return numbers;
}

bool series_event_request(const Series& series, bool practice, SlotKinds& table, SessionRequest& request) {
  if (series.all_run()) return false;
  const int event = series.completed();
  // completed() is used as the index of the next event; the all_run() check above keeps that index
  // in range.
  const SeriesEvent& e = series.events[event];
  const std::vector<int> places = series_start_places(series);
  table.fill(EmptySlot);
  for (int rider = 0; rider < series.rider_count(); ++rider) {
    const int place = places[rider];
    // A rider whose start place is negative or past the last slot gets no slot and does not ride
    // this event.
    if (place < 0 || place >= kSlotCount) continue;
    // Robots are keyed by plate. Plate 7 becomes RosterRobotSlot + 7, which create_slot maps back
    // to the roster row numbered "7".
    table[place] = rider == series.player_index() ? static_cast<int>(HumanSlot)
                                                  : RosterRobotSlot + series.rider_numbers[rider];
  }
  request.table = &table;
  request.track = e.track;
  request.play_demo = false;
  // For example, 3 minutes is 180 seconds times kStepsPerSecond steps.
  request.time_limit_steps = e.minutes * 60 * kStepsPerSecond;
  request.laps = e.laps;
  request.line_skill = series.skill;
  // With a null series, session_setup starts no SeriesRun, so a practice is never recorded.
  request.series = practice ? nullptr : &series;
  return true;
}

void record_series_event(Session& s) {
  if (!s.series.running) return;
  SeriesRun& run = s.series;
  // Cleared before recording, so a later call from set-up or shutdown cannot enter the same event
  // again.
  run.running = false;
  int player = -1;
  std::vector<RiderLabel> plates;
  for (const RaceRider& r : s.riders) {
    const SessionSlot& slot = s.slots[r.slot];
    plates.push_back({r.slot, slot.number, slot.model});
    // Only the first local player's slot counts; player stays -1 when no local player rides.
    if (slot.source == LocalPlayerSource && player < 0) player = r.slot;
  }
  const std::vector<int> finishes =
      series_event_finishes(run.series, s.race, current_track().gates, s.riders, plates, player);
  if (record_series_finishes(run.series, run.event, finishes))
    tarn_log("Series %s: event %d (%s) recorded\n", run.series.file_name.c_str(), run.event + 1,
             run.series.events[run.event].name.c_str());
}
