#include "session/session_demo.h"

#include <algorithm>
#include <ctime>

#include "bike/presence.h"
#include "bike/roost.h"
#include "config/bike_models.h"
#include "config/bike_setup.h"
#include "session/frame_step.h"
#include "session/session.h"
#include "session/session_series.h"
#include "session/session_sound.h"
#include "session/start_gates.h"
#include "demo/bike_pose.h"
#include "demo/demo.h"
#include "demo/demo_files.h"
#include "demo/history_pose.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "race/gate_crossing.h"
#include "race/line_learning.h"
#include "race/results_file.h"
#include "race/standings.h"
#include "track/track.h"

namespace {

// The prefixes of the four looks' textures, as the appearance lists have
// them; the bike graphics' depends on the model.
constexpr const char* kRidingGearPrefix = "rider_body-";
constexpr const char* kHelmetPrefix = "rider_head-";
constexpr const char* kWheelsPrefix = "wheels-";

StateScale scale_of(const Session& s, const Bike& b) {
  return bike_state_scale(b, current_track().terrain.world_size, s.lowest_height);
}

// A replayed bike follows its states: it steers softly and turns little,
// so that between records it does not wander.
void set_replay_setup(Bike& b) {
  b.setup.roll_damping = 100;
  b.setup.full_lock_speed = 5;
  b.setup.restricted_lock_speed = 50;
  b.setup.restricted_lock = 0.04363323f;
}

void write_results_dated(const Session& s, const Track& track, long date) {
  std::vector<RiderLabel> labels;
  for (const RaceRider& r : s.riders) labels.push_back({r.slot, s.slots[r.slot].number, s.slots[r.slot].model});
  write_results(s.race, track.gates, s.riders, labels, {track.folder, date});
}

bool replayed(const SessionSlot& slot) { return slot.bike && slot.source == ReplayedSource; }

// The slot a race event's rider was placed in; kNoSlot when none.
int slot_of_event(const DemoPlayer& p, const RaceEvent& e) {
  return e.rider < p.rider_slots.size() ? p.rider_slots[e.rider] : kNoSlot;
}

// The recorded crossings due by this step for the riders up to `slot`, in
// the order the live race made them. A crossing that made the results
// final is followed in the recording by their date.
void take_recorded_crossings(Session& s, const Track& track, int slot) {
  DemoPlayer& p = demo_player();
  const int now = s.race.race_step;
  while (!p.events.empty()) {
    const RaceEvent e = p.events.front();
    const int at = slot_of_event(p, e);
    if (e.step > now || (e.step == now && at > slot)) return;
    p.events.pop_front();
    if (e.kind != kGateEvent || at == kNoSlot || !replayed(s.slots[at])) continue;
    const GateCrossing c = accept_gate(s.race, track.gates, s.riders, at, static_cast<int>(std::min<uint32_t>(e.value, kMaxRaceGates)));
    if (!c.results_final) continue;
    long date = static_cast<long>(std::time(nullptr));
    if (!p.events.empty() && p.events.front().kind == kResultsEvent && p.events.front().step == now) {
      date = static_cast<long>(p.events.front().value);
      p.events.pop_front();
    }
    write_results_dated(s, track, date);
  }
}

// The gates tested where the bike's states put its front wheel one step
// on: the live race tested them after its world step, with the pose its
// recording took at the risen clock.
void test_gates_from_states(Session& s, const Track& track, int slot) {
  SessionSlot& r = s.slots[slot];
  double wheel[3];
  if (!history_front_wheel(demo_history().slots[slot], s.race.race_step + 1, scale_of(s, *r.bike), r.bike->info, wheel))
    return;
  if (check_gates(s.race, track.gates, s.riders, slot, wheel).results_final)
    write_results_dated(s, track, static_cast<long>(std::time(nullptr)));
}

// The timing part of one race step for every replayed bike, then the
// start gates and the clock, then the demo read ahead: a race step with
// nothing posed or simulated. Nothing here depends on where the bikes
// stand in the world.
void timing_step(Session& s, Track& track) {
  for (int i = 0; i < kSlotCount; ++i)
    if (replayed(s.slots[i])) replay_rider_gates(s, track, i);
  start_gates_step(s.start_gates, track, s.statue_touched_step, s.race.race_step, s.race.start_step, 0);
  ++s.race.race_step;
  read_demo_ahead(demo_player(), demo_history(), s.race.race_step);
}

// Counts the replay on to `target` (or its end) with timing steps.
void count_on_to(Session& s, Track& track, int target) {
  while (s.race.race_step < target && !replay_over(s)) timing_step(s, track);
}

// The replay back at its start, as the set-up left it: the race record,
// every replayed rider's timing, the start gates, the file and the rings.
bool restart_replay(Session& s, Track& track) {
  if (!restart_demo(demo_player(), demo_history())) return false;
  s.race = s.replay_start;
  for (SessionSlot& slot : s.slots)
    if (replayed(slot)) timing_reset(slot.timing);
  s.statue_touched_step.assign(track.statues.size(), -1);
  start_gates_raise(s.start_gates, track);
  read_demo_ahead(demo_player(), demo_history(), s.race.race_step);
  update_standings(s.race, track.gates, s.riders);
  return true;
}

}  // namespace

RiderDescription rider_description_of(const SessionSlot& slot) {
  RiderDescription d;
  d.bike = slot.model;
  d.riding_gear = appearance_name(slot.looks.riding_gear, kRidingGearPrefix);
  d.bike_graphics = appearance_name(slot.looks.bike_graphics, bike_graphics_prefix(slot.model));
  d.wheel_graphics = appearance_name(slot.looks.wheel_graphics, kWheelsPrefix);
  d.helmet = appearance_name(slot.looks.helmet, kHelmetPrefix);
  d.number = slot.number;
  d.name = slot.name;
  return d;
}

SlotLooks looks_of(const RiderDescription& d) {
  SlotLooks l;
  l.riding_gear = appearance_texture(d.riding_gear, kRidingGearPrefix);
  l.helmet = appearance_texture(d.helmet, kHelmetPrefix);
  l.bike_graphics = appearance_texture(d.bike_graphics, bike_graphics_prefix(current_bike_name(d.bike.c_str())));
  l.wheel_graphics = appearance_texture(d.wheel_graphics, kWheelsPrefix);
  return l;
}

void start_session_recording(Session& s, int demo_backups, const std::string& file_name) {
  RecordingStart start;
  start.track = current_track().folder;
  start.time_limit_steps = s.race.time_limit_steps;
  start.extra_laps = s.race.extra_laps;
  start.start_step = s.race.start_step;
  start.time_trial = s.time_trial;
  start.demo_backups = demo_backups;
  start.file_name = file_name;
  start.race_events = true;
  for (int i = 0; i < kSlotCount; ++i) {
    SessionSlot& slot = s.slots[i];
    if (!slot.bike || slot.source == ReplayedSource) continue;
    RecordedRider r;
    r.slot = i;
    r.description = rider_description_of(slot);
    Bike* bike = slot.bike.get();
    r.current_state = [&s, bike] { return encode_state_record(bike_state(*bike), scale_of(s, *bike)); };
    start.riders.push_back(std::move(r));
  }
  if (start.riders.empty()) return;
  if (demo_playing(demo_player()) && demo_player().file_name == kDefaultDemo) {
    show_message("Can't record and play from same file - recording disabled");
    return;
  }
  start_demo_recording(demo_recorder(), std::move(start));
}

void take_demo_race(Session& s) {
  const DemoPlayer& p = demo_player();
  if (!demo_playing(p)) return;
  // The replay races the recorded length: its lap limit and half-race mark
  // follow from the demo's time limit and laps, as the recorded race's did.
  // A header without a length (old files may lack the laps) leaves the
  // set-up's own.
  const DemoHeader& h = p.header;
  if (h.time_limit_steps > 0 || h.extra_laps > 0) {
    race_reset(s.race, h.time_limit_steps, h.extra_laps, h.start_step);
  } else {
    s.race.start_step = h.start_step;
  }
}

void place_demo_riders(Session& s) {
  DemoPlayer& p = demo_player();
  if (!demo_playing(p)) return;
  size_t rider = 0;
  const std::vector<RiderDescription>& riders = p.header.riders;
  for (int i = 0; i < kSlotCount && rider < riders.size(); ++i) {
    SessionSlot& slot = s.slots[i];
    if (slot.kind != EmptySlot || slot.bike) continue;
    const RiderDescription& d = riders[rider];
    slot.model = d.bike;
    slot.bike = bike_create(s.world, d.bike.c_str(), i);
    if (!slot.bike) continue;
    load_slot_sound(s, i, *slot.bike);
    slot.source = ReplayedSource;
    slot.number = d.number;
    slot.name = d.name;
    slot.looks = looks_of(d);
    dress_slot_bike(slot);
    makeAbsent(*slot.bike);
    set_replay_setup(*slot.bike);
    set_demo_rider_slot(p, static_cast<int>(rider), i);
    ++rider;
  }
  tarn_log("Playing demo \"%s\" on %s: %zu of %zu riders\n", p.file_name.c_str(), p.header.track.c_str(), rider,
           riders.size());
}

void pose_replayed_bikes(Session& s, const Track& track) {
  const int version = demo_record_version(demo_player());
  for (int i = 0; i < kSlotCount; ++i) {
    SessionSlot& slot = s.slots[i];
    if (!replayed(slot)) continue;
    HistoryPose pose;
    const StateScale scale = scale_of(s, *slot.bike);
    if (!interpolate_history(demo_history().slots[i], s.race.race_step, scale, version, &pose)) continue;
    const StateRecord older = decode_state_record(pose.older.state.data(), scale, version);
    const StateRecord newer = decode_state_record(pose.newer.state.data(), scale, version);
    poseFromStates(*slot.bike, pose.state, older, newer, pose.distance, version, track.terrain);
  }
}

void write_first_demo_chunk(Session& s) {
  DemoRecorder& r = demo_recorder();
  if (!demo_recording(r)) return;
  // The recording just closed took its last states at this very step, and
  // a ring keeps one state a step: the riders simulated here start afresh
  // so that the new file begins with them too.
  for (const RecordedRider& rider : r.riders)
    if (rider.current_state) clear_history(demo_history().slots[rider.slot]);
  record_demo_step(r, demo_history(), s.race.race_step, true);
}

void record_and_read_demo(Session& s) {
  DemoRecorder& r = demo_recorder();
  if (demo_recording(r)) record_demo_step(r, demo_history(), s.race.race_step, false);
  DemoPlayer& p = demo_player();
  if (demo_playing(p)) read_demo_ahead(p, demo_history(), s.race.race_step);
}

void take_live_crossing(Session& s, int slot, const GateCrossing& c) {
  DemoRecorder& r = demo_recorder();
  if (c.gate >= 0) record_demo_event(r, slot, kGateEvent, s.race.race_step, static_cast<uint32_t>(c.gate));
  if (!c.results_final) return;
  const long date = static_cast<long>(std::time(nullptr));
  write_results_dated(s, current_track(), date);
  record_demo_event(r, slot, kResultsEvent, s.race.race_step, static_cast<uint32_t>(date));
  record_series_event(s);
}

void replay_rider_gates(Session& s, const Track& track, int slot) {
  if (demo_player().race_events)
    take_recorded_crossings(s, track, slot);
  else
    test_gates_from_states(s, track, slot);
}

void handle_demo_seek(Session& s) {
  const double seconds = take_demo_seek_request();
  if (seconds == 0) return;
  DemoPlayer& p = demo_player();
  if (!demo_playing(p) || demo_recording(demo_recorder())) return;
  for (const SessionSlot& slot : s.slots)
    if (slot.bike && slot.source != ReplayedSource) return;
  Track& track = current_track();
  const int target = demo_seek_target(s.race.race_step, seconds);
  // The dirt in the air was thrown at the moment left behind: none of it
  // belongs to the new one.
  if (target != s.race.race_step) roost_reset(s.roost);
  if (target > s.race.race_step && p.header.version != 6 && !accurate_skip()) {
    if (seek_demo_to_step(p, demo_history(), target, s.race.race_step)) update_standings(s.race, track.gates, s.riders);
    return;
  }
  if (target == s.race.race_step) return;
  // The bikes are not posed on the way: the robots' line learning, which
  // reads where the bikes stand, learns nothing from the part skipped.
  const LineLearning learning = line_learning();
  set_line_learning(nullptr);
  if (target > s.race.race_step || restart_replay(s, track)) count_on_to(s, track, target);
  set_line_learning(&learning);
}

bool replay_over(const Session& s) {
  const DemoPlayer& p = demo_player();
  if (!demo_playing(p)) return true;
  if (!p.ended) return false;
  for (int i = 0; i < kSlotCount; ++i) {
    if (!replayed(s.slots[i])) continue;
    const HistoryRing& ring = demo_history().slots[i];
    if (ring.entries[ring.newest].step >= s.race.race_step) return false;
  }
  return true;
}

void note_bike_carried(int slot) { note_demo_jump(demo_recorder(), slot); }

void finish_session_demos(Session& s) {
  DemoRecorder& r = demo_recorder();
  if (demo_recording(r)) {
    record_demo_step(r, demo_history(), s.race.race_step, true);
    finish_demo_recording(r);
  }
}
