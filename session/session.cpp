/*
 * Binds a session to each thread and answers every slot, race and camera query for that thread's
 * session. A SessionScope stores a context's session in the thread-local pointer and rebinds the
 * track, demo and listener records; the scope's destructor undoes both. Each free accessor goes
 * through current_session(), so it reads whichever session is bound. Slot queries all go through
 * slot_bike, which range-checks the slot.
 */
#include "session/session.h"

#include "bike/bike_visuals.h"

#include <algorithm>

#include "bike/bike_controls.h"
#include "bike/mechanic.h"
#include "config/bike_setup.h"

#include "track/track.h"

namespace {
// Null while no SessionScope is alive on this thread.
thread_local Session* t_session = nullptr;
}  // namespace

// With no bound context, every thread shares one function-local static session.
Session& current_session() {
  if (t_session) return *t_session;
  static Session own;
  return own;
}

// Each bind_ call's return value is kept and handed back in the destructor. Scopes therefore nest:
// the innermost scope restores exactly what it found.
SessionScope::SessionScope(SessionContext& c)
    : session_(t_session),
      track_(bind_current_track(&c.track)),
      demo_(bind_demo_state(&c.demo)),
      listener_(bind_sound_listener(&c.listener)) {
  t_session = &c.session;
}

SessionScope::~SessionScope() {
  t_session = session_;
  bind_current_track(track_);
  bind_demo_state(demo_);
  bind_sound_listener(listener_);
}

PhysicsWorld& physics_world() { return current_session().world; }

SlotKinds& slot_table() { return current_session().table; }

Cameras& cameras() { return current_session().cameras; }

int track_camera_count() { return static_cast<int>(current_session().cameras.track.size()); }

void empty_slots(Session& s, bool robot_in_first_slot) {
  SlotKinds& t = s.table;
  t.fill(EmptySlot);
  if (robot_in_first_slot) t[0] = RobotSlot;
}

bool track_loaded() { return !current_track().folder.empty(); }

Bike* slot_bike(const Session& s, int slot) {
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  return s.slots[slot].bike.get();
}

Bike* slot_bike(int slot) { return slot_bike(current_session(), slot); }

bool slot_has_bike(int slot) { return slot_bike(slot) != nullptr; }
// A bike that is replayed or driven by a robot is not live, even though the slot has one.
bool slot_is_live(int slot) { return slot_has_bike(slot) && current_session().slots[slot].source == LocalPlayerSource; }
bool slot_has_sound(int slot) { return slot_has_bike(slot); }
// A present bike with presence of zero or below, for example one faded out, counts as hidden.
bool rider_hidden(int slot) {
  const Bike* b = slot_bike(slot);
  return !b || b->presence <= 0;
}
int step_count() { return current_session().race.race_step; }
int race_start_step() { return current_session().race.start_step; }
bool time_trial_running() { return current_session().time_trial; }

bool leader_finished() {
  const Session& s = current_session();
  if (s.race.standings.empty()) return false;
  const SessionSlot& leader = s.slots[s.race.standings[0].slot];
  return leader.timing.finished;
}

// Only the sign of direction counts. The first rider stepping back, or the last stepping forward,
// gets itself. A slot missing from the standings gets the leader, or itself when the standings are
// empty.
int neighbour_in_race_order(int slot, int direction) {
  const std::vector<StandingsEntry>& order = current_session().race.standings;
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i].slot != slot) continue;
    long j = static_cast<long>(i) + (direction < 0 ? -1 : direction > 0 ? 1 : 0);
    if (j < 0) j = 0;
    if (j >= static_cast<long>(order.size())) j = static_cast<long>(order.size()) - 1;
    return order[j].slot;
  }
  return order.empty() ? slot : order[0].slot;
}

// Each entry points at its slot's timing inside the fixed slots array, so rebuild the list
// whenever bikes come or go.
void refresh_race_riders(Session& s) {
  s.riders.clear();
  for (int i = 0; i < kSlotCount; ++i) {
    if (!s.slots[i].bike) continue;
    RaceRider r;
    r.slot = i;
    r.timing = &s.slots[i].timing;
    s.riders.push_back(r);
  }
}

void set_player_input(int slot, const RiderInput& in) {
  Bike* b = slot_bike(slot);
  if (!b) return;
  bike_set_controls(*b, in);
}

bool apply_player_setup(int slot) {
  Bike* b = slot_bike(slot);
  // Refused for robot and replayed bikes; the mechanic decides from the step count whether the
  // bike may take the setup.
  if (!b || current_session().slots[slot].source != LocalPlayerSource) return false;
  Session& s = current_session();
  return apply_setup(*b, setup_values(), s.race.race_step, s.mechanic);
}

double player_clutch_engagement(int slot) {
  const Bike* b = slot_bike(slot);
  // Returns 1.0 when the slot has no bike.
  return b ? b->controls.clutch : 1.0;
}

void dress_slot_bike(SessionSlot& slot) {
  if (!slot.bike) return;
  const SlotLooks& l = slot.looks;
  assembleBikeVisuals(*slot.bike, slot.number.c_str(), l.bike_graphics.c_str(), l.wheel_graphics.c_str(),
                      l.riding_gear.c_str(), l.helmet.c_str());
}
