/*
 * Builds the SessionRequest for each way a session starts. Every builder begins from with_options,
 * which sets the shared slot table, the command line's learn, practice and erosion values, and the
 * roost density. Each builder then adds the track, length, recording and robot skill its case
 * needs. new_race_slots and playback_request also write a slot table, reading the forty slotNN
 * Gate settings.
 */
#include "app/session_requests.h"

#include <algorithm>
#include <cstdio>

#include "app/configured_settings.h"
#include "config/graphics_params.h"
#include "config/settings.h"
#include "session/session.h"
#include "session/session_series.h"
#include "platform/units.h"

namespace {

constexpr int kStartLaps = 1000;
// Settings slot00 to slot39; a gate whose setting is missing stays Empty.
constexpr int kGateSettings = 40;

// What the command line asks of every session.
SessionRequest with_options(const CommandLine& o) {
  SessionRequest r;
  r.table = &slot_table();
  r.learn = o.learn.value_or(false);
  r.practice = o.practice;
  r.erosion = static_cast<int>(o.erode.value_or(0));
  r.roost_density = graphics_params().roost_frequency;
  return r;
}

}  // namespace

SessionRequest start_up_request(const CommandLine& o, const std::string& track, bool play_demo) {
  SessionRequest r = with_options(o);
  r.track = track;
  r.play_demo = play_demo;
  r.time_limit_steps = 0;
  r.laps = kStartLaps;
  r.line_skill = robot_skill_setting();
  return r;
}

void new_race_slots(SlotKinds& table) {
  table.fill(EmptySlot);
  char key[16];
  for (int gate = 0; gate < kGateSettings; ++gate) {
    std::snprintf(key, sizeof key, "slot%02d", gate);
    // The Gate choices are the slot kinds in order: Empty, Human, Robot,
    // Robot (2 stroke), Robot (4 stroke).
    if (const SettingItem* item = find_setting(key)) table[gate] = item->chosen;
  }
}

SessionRequest new_race_request(const CommandLine& o, const std::string& track) {
  SessionRequest r = warp_request(o);
  r.track = track;
  return r;
}

SessionRequest warp_request(const CommandLine& o) {
  SessionRequest r = with_options(o);
  r.track = configured_track();
  r.record_demo = record_demo_setting();
  // Minutes become fixed steps: 3 minutes gives 3 × 60 × kStepsPerSecond steps.
  r.time_limit_steps = minutes_setting() * 60 * kStepsPerSecond;
  r.laps = laps_setting();
  r.line_skill = robot_skill_setting();
  if (const SettingItem* backups = find_setting("demo_backups")) r.demo_backups = backups->integer;
  return r;
}

bool series_event_session_request(const CommandLine& o, const Series& series, bool practice, SlotKinds& table,
                                  SessionRequest* request) {
  SessionRequest r = with_options(o);
  r.record_demo = record_demo_setting();
  if (const SettingItem* backups = find_setting("demo_backups")) r.demo_backups = backups->integer;
  // The series fills in the track, length, robots and grid; on failure `request` is left
  // untouched.
  if (!series_event_request(series, practice, table, r)) return false;
  *request = r;
  return true;
}

SessionRequest time_trial_request(const CommandLine& o, const std::string& track) {
  SessionRequest r = with_options(o);
  r.table = nullptr;
  r.track = track;
  // The rider laps for as long as he likes: the race never finishes.
  r.laps = kStartLaps;
  r.line_skill = -1;
  return r;
}

SessionRequest playback_request(const CommandLine& o, bool race_against, SlotKinds& table) {
  SessionRequest r = with_options(o);
  table.fill(EmptySlot);
  if (race_against) {
    SlotKinds gates{};
    new_race_slots(gates);
    // The Gate settings only choose the player's slot, and every other slot of `table` stays Empty
    // for the demo's riders. For example, with slot03 the first Human setting, the player rides in
    // slot 3.
    const auto human = std::find(gates.begin(), gates.end(), static_cast<int>(HumanSlot));
    table[human == gates.end() ? 0 : human - gates.begin()] = HumanSlot;
    r.record_demo = record_demo_setting();
    if (const SettingItem* backups = find_setting("demo_backups")) r.demo_backups = backups->integer;
  }
  r.table = &table;
  r.track = configured_track();
  r.play_demo = true;
  r.line_skill = -1;
  return r;
}
