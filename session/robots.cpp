#include "session/robots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bike/body_pose.h"
#include "bike/bike.h"
#include "bike/presence.h"
#include "bike/roll.h"
#include "session/session.h"
#include "session/session_demo.h"
#include "race/laps.h"
#include "race/line_learning.h"
#include "robot/course_path.h"
#include "robot/drive.h"
#include "robot/line_geometry.h"
#include "robot/line_learning.h"
#include "robot/line_pick.h"
#include "track/track.h"

namespace {

Session* session_of(void* context) { return static_cast<Session*>(context); }

void sample(void* context, int slot) {
  Session& s = *session_of(context);
  SessionSlot& r = s.slots[slot];
  if (!r.bike) return;
  record_sample(s.lines.map, r.robot, rider_frame(*r.bike), r.timing.gates_passed, r.timing.crash_mark,
                s.race.race_step, s.race.start_step);
}

void crossed(void* context, int slot, const BikeTiming& timing, int gate, int expected) {
  Session& s = *session_of(context);
  SessionSlot& r = s.slots[slot];
  if (!r.bike) return;
  LineCrossing c;
  c.gate = gate;
  c.expected = expected;
  c.gate_steps = timing.gate_steps;
  c.race_step = s.race.race_step;
  c.start_step = s.race.start_step;
  c.crash_mark = timing.crash_mark;
  c.frame = rider_frame(*r.bike);
  learn_at_gate(s.lines, r.robot, c);
}

void finished(void* context, int slot) {
  Session& s = *session_of(context);
  if (s.slots[slot].source == RobotSource) robot_finish_fade(s.slots[slot].robot);
}

// The robot's lead over the second rider at the last gate both passed, in
// seconds; 0 when it does not lead.
double lead_seconds(const Session& s, int slot) {
  const std::vector<StandingsEntry>& st = s.race.standings;
  if (st.size() < 2 || st[0].slot != slot) return 0;
  const BikeTiming& a = s.slots[st[0].slot].timing;
  const BikeTiming& b = s.slots[st[1].slot].timing;
  int g = std::min(a.gates_passed, b.gates_passed) - 1;
  for (; g >= 0; --g) {
    if (g < static_cast<int>(a.gate_steps.size()) && g < static_cast<int>(b.gate_steps.size()) && a.gate_steps[g] >= 0 &&
        b.gate_steps[g] >= 0)
      return (b.gate_steps[g] - a.gate_steps[g]) * kStep;
  }
  return 0;
}

// The bike as the robots see it. Its way along the course is the way its
// robot's path runs at the target, or the way the frame faces.
OtherBike frame_seen(const SessionSlot& slot) {
  const Bike& b = *slot.bike;
  OtherBike o;
  const Vec3 p = body_position(b, kBodyFrame);
  const Vec3 v = body_velocity(b, kBodyFrame);
  const double* r = body_rotation(b, kBodyFrame);
  for (int k = 0; k < 3; ++k) o.position[k] = p[k], o.velocity[k] = v[k];
  double fx = -r[2], fz = -r[10];
  const std::vector<LinePoint>& path = slot.robot.path;
  const int n = static_cast<int>(path.size());
  if (slot.source == RobotSource && n >= 2) {
    const int t = std::clamp(slot.robot.target, 1, n - 1);
    const double dx = path[t].position[0] - path[t - 1].position[0], dz = path[t].position[2] - path[t - 1].position[2];
    if (std::hypot(dx, dz) > 1e-6) fx = dx, fz = dz;
  }
  const double l = std::hypot(fx, fz);
  if (l > 1e-9) o.facing[0] = fx / l, o.facing[1] = fz / l;
  other_bike_probe(o);
  return o;
}

// The bike set upright at (x, z) facing `heading`, as a marshal sets it
// (its crashes still count), for its rider to pull away from there with a
// foot down.
void set_bike_down(Bike& b, RobotState& st, double x, double z, double heading) {
  const int crashes = b.crash.count;
  bike_place(b, current_track().terrain, x, z, heading);
  // A carry, not a ride: a replay must not sweep the bike over the ground
  // (and through gates) to get here.
  note_bike_carried(b.slot);
  b.crash.count = crashes;
  st.riding.pulled_away_step = -1;  // set by the next step
  st.riding.throttle = 0;
  st.riding.lying_steps = 0;
}

// A bike lying on its side, or wedged, still, with the rider back on it:
// the assists cannot lift it from there, so after a while it is stood up
// where it lies, facing the robot's target point, as a marshal would.
constexpr int kLyingSteps = 2 * kStepsPerSecond;
constexpr int kWedgedSteps = 4 * kStepsPerSecond;
constexpr double kLyingUp = 0.7;      // the frame's up axis y: 45 degrees over
constexpr double kLyingSpeed = 3;     // ft/s

bool stood_up_after_lying(Bike& b, RobotState& st) {
  const double* r = body_rotation(b, kBodyFrame);
  const Vec3 v = body_velocity(b, kBodyFrame);
  const double speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  const bool lying = r[5] < kLyingUp;
  const bool still = b.crash.timer <= 0 && speed < kLyingSpeed;
  st.riding.lying_steps = still ? st.riding.lying_steps + 1 : 0;
  if (st.riding.lying_steps <= (lying ? kLyingSteps : kWedgedSteps) || st.path.empty()) return false;
  const Vec3 p = body_position(b, kBodyFrame);
  const LinePoint& t = st.path[std::clamp(st.target, 0, static_cast<int>(st.path.size()) - 1)];
  const double dx = t.position[0] - p[0], dz = t.position[2] - p[2];
  const double heading = std::hypot(dx, dz) > 1e-6 ? std::atan2(-dx, -dz) : 0;
  set_bike_down(b, st, p[0], p[2], heading);
  st.riding.stood_up = true;  // the next step finds the way back onto the line
  ++st.riding.stand_ups;
  return true;
}

// Further than this from its path for this long, a robot has strayed.
constexpr double kOffPathFeet = 30;
constexpr int kOffPathSteps = kStepsPerSecond;

// A robot wedged where it cannot get on (see robot/marshals.h) is put
// back by the marshals onto the course into the gate it has to cross next,
// where the course passes nearest it, clear of the other bikes: never past
// a gate he has not ridden through, and never further back than needed.
constexpr double kClearOfOthers = 8;  // feet between the placed bike and any other

// The bike set down at (x, z) facing `heading`, its rider to ride on from
// there onto the line, or onto a fresh way through the gates with no line
// to pick.
void put_down(Session& s, int slot, double x, double z, double heading) {
  SessionSlot& r = s.slots[slot];
  Bike& b = *r.bike;
  RobotState& st = r.robot;
  set_bike_down(b, st, x, z, heading);
  r.timing.crash_mark = 1;  // a reset spoils the line in use, as a crash does
  st.riding.put_back_step = s.race.race_step;
  ++st.riding.put_backs;
  st.riding.progress = ProgressWatch();
  DriveInputs in;
  in.frame = rider_frame(b);
  in.race_step = s.race.race_step;
  in.start_step = s.race.start_step;
  if (!rejoin_path(s.lines, st, in, r.timing.gates_passed)) st.path.clear();
  st.target_step = s.race.race_step;
}

bool put_back_on_course(Session& s, int slot, const RobotView& view) {
  SessionSlot& r = s.slots[slot];
  const Track& track = current_track();
  const Vec3 p = body_position(*r.bike, kBodyFrame);
  RobotRiding& riding = r.robot.riding;
  watch_progress(riding.progress, track.gates, r.timing.gates_passed, p[0], p[2], s.race.race_step,
                 s.race.start_step);
  if (r.bike->crash.timer > 0 || r.timing.finished || !has_timing(track.gates)) return false;
  if (!wedged(riding.progress, s.race.race_step)) return false;
  std::vector<GroundPoint> others;
  const int self = slot < static_cast<int>(view.index_of_slot.size()) ? view.index_of_slot[slot] : -1;
  for (int k = 0; k < static_cast<int>(view.present.size()); ++k)
    if (k != self) others.push_back({view.present[k].position[0], view.present[k].position[2]});
  // Wedged again on the same stretch after a put-back: whatever stops it
  // lies between there and the gate, so it is set down just before the
  // gate this time.
  const CourseStretch course = course_into_gate(track.gates, r.timing.gates_passed);
  const bool again = riding.put_back_gate == r.timing.gates_passed && course.size() > 0;
  const double from_x = again ? course.x.back() : p[0], from_z = again ? course.z.back() : p[2];
  SetDownPlace place;
  if (!marshal_place(course, from_x, from_z, others, kClearOfOthers, place)) return false;
  riding.put_back_gate = r.timing.gates_passed;
  put_down(s, slot, place.x, place.z, place.heading);
  return true;
}

// A robot with no line to ride on follows the gates: from the grid, or on
// from where it is through the next few gates, at a middling pace.
constexpr int kFewPointsLeft = 4;
constexpr int kGatesAhead = 3;
// A robot whose target has not moved on for this long, or that was stood
// up, finds its way on from where it is.
constexpr int kStalledSteps = 4 * kStepsPerSecond;
constexpr double kNearTheGrid = 10;  // feet

bool stalled(const Session& s, const RobotState& st) {
  return s.race.race_step - std::max(st.target_step, s.race.start_step) > kStalledSteps;
}

void follow_the_gates(const Session& s, SessionSlot& r, const Bike& b) {
  RobotState& st = r.robot;
  if (s.race.race_step < s.race.start_step) return;
  if (static_cast<int>(st.path.size()) - st.target > kFewPointsLeft && !stalled(s, st)) return;
  const Track& track = current_track();
  const Pace pace = skill_pace(std::clamp(s.line_skill, 0, 2));
  const RiderFrame f = rider_frame(b);
  std::vector<LinePoint> path;
  if (st.path.empty() && std::hypot(f.position[0] - r.grid.x, f.position[2] - r.grid.z) < kNearTheGrid) {
    path = course_path(track.gates, track.terrain, r.grid.x, r.grid.z, r.grid.angle, 1, pace);
  } else {
    const double angle = std::atan2(-f.heading[0], -f.heading[2]);
    path = course_path_on(track.gates, track.terrain, f.position[0], f.position[2], angle, f.speed,
                          r.timing.gates_passed, kGatesAhead, pace);
  }
  if (path.size() < 2) return;
  st.path = std::move(path);
  st.target = 0;
  st.target_step = s.race.race_step;
}

// Stood up, the rider pulls away as from the gate: a foot down while the
// clutch comes out over a quarter second.
constexpr int kPullAwaySteps = 2 * kStepsPerSecond;

void pull_away(Bike& b, RobotState& st, int step) {
  int& since = st.riding.pulled_away_step;
  if (since == -1) since = step;
  if (step - since >= kPullAwaySteps || since < 0) return;
  BikeControls& c = b.controls;
  const float engaged = std::clamp(4.0f * (step - since) / kStepsPerSecond, 0.0f, 1.0f);
  c.clutch = std::min(c.clutch, engaged);
  c.sit = 1 - engaged;
  c.front_brake = c.rear_brake = 0;
  c.throttle = b.crash.timer > 0 ? 0 : 1;
}

void wait_at_the_gate(Bike& b) {
  BikeControls& c = b.controls;
  c.throttle = 0;
  c.front_brake = c.rear_brake = 1;
  c.sit = b.crash.timer > 0 ? 0 : 1;
  c.steer = 0;
}

}  // namespace

RiderFrame rider_frame(const Bike& b) {
  RiderFrame f;
  const Vec3 p = body_position(b, kBodyFrame);
  const Vec3 v = body_velocity(b, kBodyFrame);
  const double* r = body_rotation(b, kBodyFrame);
  for (int i = 0; i < 3; ++i) {
    f.position[i] = p[i];
    f.velocity[i] = v[i];
    f.heading[i] = -r[4 * i + 2];
  }
  f.speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  f.lean = roll_from_rotation(r, b.last_roll);
  f.airborne = !(b.wheel[0].depth > 0) && !(b.wheel[1].depth > 0);
  return f;
}

void trace_riders(const Session& s, const char* part) {
  for (const RaceRider& r : s.riders) {
    const SessionSlot& slot = s.slots[r.slot];
    if (!slot.bike) continue;
    const RiderFrame f = rider_frame(*slot.bike);
    const BikeControls& c = slot.bike->controls;
    std::fprintf(stderr,
                 "%s step %d rider %d at %.1f,%.1f,%.1f speed %.1f lean %.2f gates %d target %d/%zu"
                 " steer %.2f throttle %.2f clutch %.2f gear %d%s\n",
                 part, s.race.race_step, r.slot, f.position[0], f.position[1], f.position[2], f.speed, f.lean,
                 slot.timing.gates_passed, slot.robot.target, slot.robot.path.size(), c.steer, c.throttle, c.clutch,
                 c.gear, slot.bike->crash.timer > 0 ? " off" : "");
  }
}

void install_line_learning(Session& s) {
  LineLearning ops{};
  ops.context = &s;
  ops.record_sample = sample;
  ops.crossed = crossed;
  ops.finished = finished;
  set_line_learning(&ops);
}

void robot_view_read(const Session& s, RobotView& view) {
  view.present.clear();
  view.index_of_slot.assign(kSlotCount, -1);
  for (int i = 0; i < kSlotCount; ++i) {
    const Bike* b = s.slots[i].bike.get();
    if (!b || !bike_present(*b)) continue;
    view.index_of_slot[i] = static_cast<int>(view.present.size());
    view.present.push_back(frame_seen(s.slots[i]));
  }
}

void drive_robot(Session& s, int slot, RobotView* view) {
  RobotView fresh;
  if (!view) {
    robot_view_read(s, fresh);
    view = &fresh;
  }
  SessionSlot& r = s.slots[slot];
  Bike& bike = *r.bike;
  int last_gate = s.race.start_step;
  if (r.timing.gates_passed > 0 && static_cast<int>(r.timing.gate_steps.size()) >= r.timing.gates_passed &&
      r.timing.gate_steps[r.timing.gates_passed - 1] >= 0)
    last_gate = r.timing.gate_steps[r.timing.gates_passed - 1];
  robot_crash_check(s.lines, r.robot, r.timing.crash_mark, r.timing.gates_passed, last_gate, s.race.race_step);

  const int self = slot < static_cast<int>(view->index_of_slot.size()) ? view->index_of_slot[slot] : -1;
  DriveContext ctx;
  ctx.race_step = s.race.race_step;
  ctx.start_step = s.race.start_step;
  ctx.countdown_steps = s.race.countdown_steps;
  ctx.ground = &current_track().terrain;
  ctx.others = &view->present;
  ctx.self = self;
  ctx.before_first_gate = r.timing.gates_passed == 0;
  ctx.random = &s.random;

  DriveInputs in;
  in.frame = rider_frame(bike);
  in.race_step = s.race.race_step;
  in.start_step = s.race.start_step;
  in.lead_seconds = lead_seconds(s, slot);
  PathStep path = follow_path(s.lines, r.robot, in);
  if (!r.robot.fixed_path && s.race.race_step >= s.race.start_step) {
    // Back onto the line after a fall, or when the bike has strayed from it.
    RobotRiding& riding = r.robot.riding;
    const bool reattached = riding.crash_timer > 0 && bike.crash.timer <= 0;
    riding.crash_timer = bike.crash.timer;
    riding.off_path_steps = path.has_path && path.distance > kOffPathFeet ? riding.off_path_steps + 1 : 0;
    if (reattached || riding.off_path_steps > kOffPathSteps || riding.stood_up) {
      riding.off_path_steps = 0;
      riding.stood_up = false;
      if (rejoin_path(s.lines, r.robot, in, r.timing.gates_passed)) path = follow_path(s.lines, r.robot, in);
    }
  }
  if (!path.hold_controls && !r.robot.fixed_path) {
    const size_t before = r.robot.path.size();
    follow_the_gates(s, r, bike);
    if (r.robot.path.size() != before || (!path.has_path && !r.robot.path.empty())) path = follow_path(s.lines, r.robot, in);
  }
  if (robot_start_step(bike, r.robot, ctx)) return;
  // A bike stood up or put back has moved: the others see it where it is now.
  if (stood_up_after_lying(bike, r.robot) || (!r.robot.fixed_path && put_back_on_course(s, slot, *view))) {
    if (self >= 0) view->present[self] = frame_seen(r);
    return;
  }
  if (path.hold_controls) return;
  if (!path.has_path) {
    wait_at_the_gate(bike);
    return;
  }
  robot_ride(bike, r.robot, path.position, ctx);
  pull_away(bike, r.robot, s.race.race_step);
}
