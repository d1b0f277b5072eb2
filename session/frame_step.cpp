#include "session/frame_step.h"

#include <time.h>

#include <algorithm>

#include "bike/body_pose.h"
#include "bike/rider_pose.h"
#include "bike/bike_step.h"
#include "bike/contact_step.h"
#include "bike/crash.h"
#include "bike/roost.h"
#include "bike/ruts.h"
#include "bike/presence.h"
#include "bike/terrain_contact.h"
#include "session/course_point.h"
#include "session/session.h"
#include "session/robots.h"
#include "session/session_demo.h"
#include "session/time_trial.h"
#include "race/false_start.h"
#include "race/gate_crossing.h"
#include "track/track.h"

namespace {

// The thread's own processor time: other programs on the machine do not
// count. Each reading may cost a system call, so a step that is measured
// costs a little more than one that is not.
double clock_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Adds the time since it was made (or last added) to a part of the
// session's step times; nothing at all while no one measures.
struct PartTimer {
  explicit PartTimer(const Session& s) : times(s.step_times), last(times ? clock_seconds() : 0) {}
  FrameStepTimes* times;
  double last;
  void add(double FrameStepTimes::*part) {
    if (!times) return;
    const double now = clock_seconds();
    times->*part += now - last;
    last = now;
  }
};

// Every simulated bike touches the ground, the track's objects and the
// other bikes (fastest first, ties by slot); replayed bikes are posed.
void find_contacts(Session& s, const Track& track) {
  std::vector<Bike*> bikes;
  for (SessionSlot& slot : s.slots)
    if (slot.bike && slot.source != ReplayedSource) bikes.push_back(slot.bike.get());
  ContactScene scene;
  scene.ground = &track.terrain;
  scene.track = &track;
  scene.statue_touched_step = &s.statue_touched_step;
  scene.knockout = &s.knockout;
  scene.step = s.race.race_step;
  contacts_step(scene, bikes);
}

// Every bike's tyres throw dirt, the bikes taking turns to go first.
void emit_roost(Session& s, const Track& track) {
  if (s.roost_density <= 0) return;
  std::vector<int> occupied;
  for (int i = 0; i < kSlotCount; ++i)
    if (s.slots[i].bike) occupied.push_back(i);
  if (occupied.empty()) return;
  const size_t first = static_cast<size_t>(s.race.race_step) % occupied.size();
  for (size_t k = 0; k < occupied.size(); ++k) {
    SessionSlot& slot = s.slots[occupied[(first + k) % occupied.size()]];
    roost_emit(s.roost, *slot.bike, track.terrain, s.roost_density, s.race.race_step, slot.source != ReplayedSource);
  }
}

// The tyres of the bikes simulated here dig ruts behind them.
void cut_ruts(Session& s, Track& track) {
  for (SessionSlot& slot : s.slots)
    if (slot.bike && slot.source != ReplayedSource) ruts_cut(*slot.bike, track.terrain, s.erosion);
}

// The crash mark tells the robots' line learning that a bike fell.
void mark_crashes(SessionSlot& slot) {
  if (slot.bike->crash.count != slot.crash_count) {
    slot.crash_count = slot.bike->crash.count;
    slot.timing.crash_mark = 1;
  }
}

// The local rider waits at the gate with a foot down; a false start online
// holds him on the brakes.
void hold_at_the_start(Session& s, SessionSlot& slot) {
  const Vec3 p = body_position(*slot.bike, kBodyFrame);
  const double frame[3] = {p[0], p[1], p[2]};
  const HeldInputs held = false_start_step(s.race, slot.timing, frame, false);
  BikeControls& c = slot.bike->controls;
  if (held.sit_dab || held.stopped) c.sit = 1;
  if (held.stopped) {
    c.front_brake = c.rear_brake = 1;
    c.throttle = 0;
    c.clutch = 0;
    c.back_up = 0;
  }
}

void step_bikes(Session& s, const Track& track, PartTimer& timer) {
  thread_local RobotView view;
  robot_view_read(s, view);
  for (int i = 0; i < kSlotCount; ++i) {
    SessionSlot& slot = s.slots[i];
    if (!slot.bike) continue;
    if (slot.source == LocalPlayerSource) hold_at_the_start(s, slot);
    timer.add(&FrameStepTimes::gates);
    if (slot.source == RobotSource && bike_present(*slot.bike)) drive_robot(s, i, &view);
    timer.add(&FrameStepTimes::robots);
    if (bike_present(*slot.bike)) {
      // The player's fallen bike is turned toward the course.
      CoursePoint course;
      const CoursePoint* toward = slot.source == LocalPlayerSource ? realign_course_point(s, i, course) : nullptr;
      bike_step(*slot.bike, s.race.race_step, &track.terrain, &s.knockout, toward);
    }
    // The feet follow, absent bikes' too (a ghost's fallen rider).
    updateRiderPose(*slot.bike, &track.terrain);
    timer.add(&FrameStepTimes::bikes);
    mark_crashes(slot);
    if (slot.source == ReplayedSource) {
      replay_rider_gates(s, track, i);
      continue;
    }
    const Vec3 p = body_position(*slot.bike, kBodyFrontWheel);
    const double wheel[3] = {p[0], p[1], p[2]};
    take_live_crossing(s, i, check_gates(s.race, track.gates, s.riders, i, wheel));
  }
  timer.add(&FrameStepTimes::gates);
}

}  // namespace

namespace {

// The race step proper: everything after a seek was taken.
void race_step(Session& s, Track& track, PhysicsWorld& world) {
  PartTimer timer(s);
  pose_replayed_bikes(s, track);
  if (s.time_trial) time_trial_before_step(s);
  timer.add(&FrameStepTimes::other);
  find_contacts(s, track);
  timer.add(&FrameStepTimes::contacts);
  emit_roost(s, track);
  timer.add(&FrameStepTimes::roost);
  physics_world_step(world);
  timer.add(&FrameStepTimes::world);
  if (s.erosion > 0) cut_ruts(s, track);
  timer.add(&FrameStepTimes::ruts);
  step_bikes(s, track, timer);
  if (s.roost_density > 0) roost_move(s.roost, track.terrain);
  timer.add(&FrameStepTimes::roost);
  start_gates_step(s.start_gates, track, s.statue_touched_step, s.race.race_step, s.race.start_step, 0);
  timer.add(&FrameStepTimes::start_gates);
  ++s.race.race_step;
  record_and_read_demo(s);
  if (s.time_trial) time_trial_after_step(s);
  timer.add(&FrameStepTimes::other);
  if (timer.times) ++timer.times->steps;
}

}  // namespace

void frame_step(Session& s) {
  if (!track_loaded()) return;
  Track& track = current_track();
  PhysicsWorld& world = s.world;
  if (!world.world) return;

  // A skip or rewind counts the replay's gates to its target with no bike
  // posed, no frame drawn and no engine fed in between.
  handle_demo_seek(s);
  race_step(s, track, world);
}

void frame_step_measure(Session& s, FrameStepTimes* times) { s.step_times = times; }
