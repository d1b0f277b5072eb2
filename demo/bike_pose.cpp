/*
 * Converts between a bike and its StateRecord, and poses ring-driven bikes from records.
 * bike_state reads the pose, controls, crash state and engine speed into a record, and pose_bike
 * writes them back through pose_of and set_rider_state. front_wheel_from_state works out the front
 * wheel centre from a record with rotation maths alone, and history_front_wheel does the same
 * between two ring entries. poseFromStates poses an absent bike outright, with velocities taken
 * from the neighbouring records. A present bike is instead pulled toward the record by a spring
 * that stiffens as presence falls, and steered and leaned through its controls.
 */
#include "demo/bike_pose.h"

#include <algorithm>
#include <cmath>

#include "bike/bike.h"
#include "bike/bike_posing.h"
#include "bike/body_pose.h"
#include "bike/presence.h"
#include "bike/vec3.h"
#include "demo/history_pose.h"
#include "platform/units.h"
#include "track/terrain.h"

namespace {

// The limit passed to every pull_frame_toward call.
constexpr double kPullLimit = 2500;

Vec3 info_point(const float* p) { return vec3_of(p); }

// Gear index from a recorded gear: at most the sixth slot, and down to the
// highest the bike has.
int recorded_gear(const BikeInfo& info, int g) {
  // For example, if the ratios at 5 and 4 are zero and the one at 3 is positive, a recorded 5
  // gives 3; gear 0 is the floor even when its ratio is zero.
  int gear = std::min(g, kGearSlots - 1);
  while (gear > 0 && !(info.gear_ratios[gear] > 0)) --gear;
  return gear;
}

void set_rider_state(Bike& b, const StateRecord& s) {
  // A crashed record detaches the rider, cuts the throttle and sets the crash timer, leaving the
  // gear untouched.
  if (s.crashed) {
    detach_rider_mount(b);
    b.controls.throttle = 0;
    b.crash.timer = crash_timer_from_scale(s.crash_scale);
    return;
  }
  // The rider is reattached only when a crash timer was running, not on every uncrashed step.
  if (b.crash.timer != 0) reattach_rider_mount(b);
  b.crash.timer = 0;
  b.controls.gear = recorded_gear(b.info, s.gear);
  b.controls.throttle = static_cast<float>(std::clamp(s.throttle, 0.0, 1.0));
}

BikePose pose_of(const StateRecord& s, int version) {
  BikePose p;
  for (int i = 0; i < 3; ++i) {
    p.frame_position[i] = s.frame_position[i];
    p.rider_offset[i] = s.rider_offset[i];
  }
  for (int i = 0; i < 4; ++i) {
    p.frame_quaternion[i] = s.frame_quaternion[i];
    p.rider_quaternion[i] = s.rider_quaternion[i];
  }
  p.steering_angle = s.steering_angle;
  p.swingarm_angle = s.swingarm_angle;
  p.fork_position = s.fork_position;
  // Only version 4 records place the rider by the slide value.
  p.rider_by_slide = version == 4;
  p.rider_slide = s.rider_slide;
  p.front_wheel_angle = s.front_wheel_angle;
  p.rear_wheel_angle = s.rear_wheel_angle;
  return p;
}

}  // namespace

void front_wheel_from_state(const BikeInfo& info, const StateRecord& s, double out[3]) {
  double q[4];
  // The quaternion is normalised so that the matrix below is a pure rotation even if the stored
  // one has drifted from unit length.
  unit_quaternion(s.frame_quaternion, q);
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  // The frame's rotation, row by row.
  const double f[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                          {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                          {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
  const Vec3 frame_pos = info_point(info.frame_position), fork_upper = info_point(info.fork_upper_position),
             fork_lower = info_point(info.fork_lower_position), wheel = info_point(info.front_wheel.position);
  // The fork's legs, and the steering turn about them (upper less lower).
  const Vec3 legs = fork_lower - fork_upper;
  const double legs_length = length(legs);
  // Coinciding fork points fall back to straight down instead of dividing by zero.
  const Vec3 along = legs_length > 0 ? legs * (1 / legs_length) : Vec3{0, -1, 0};
  const Vec3 axis = -along;
  // The wheel is taken relative to the upper fork point and slid along the legs by the fork
  // travel.
  const Vec3 v = wheel - fork_upper + along * s.fork_position;
  const double c = std::cos(s.steering_angle), sn = std::sin(s.steering_angle);
  // Rotates v about the steering axis by the steering angle (Rodrigues' formula); an angle of 0
  // gives c = 1 and sn = 0, so steered equals v.
  const Vec3 steered = v * c + cross(axis, v) * sn + axis * (dot(axis, v) * (1 - c));
  const Vec3 local = fork_upper - frame_pos + steered;
  // The frame-relative offset is turned by the frame's rotation and added to the frame's recorded
  // position.
  for (int k = 0; k < 3; ++k)
    out[k] = s.frame_position[k] + f[k][0] * local.x + f[k][1] * local.y + f[k][2] * local.z;
}

bool history_front_wheel(const HistoryRing& ring, int step, const StateScale& scale, const BikeInfo& info,
                         double out[3]) {
  const HistoryEntry *older, *newer;
  if (!history_entries(ring, step, &older, &newer)) return false;
  StateRecord s;
  decode_state_frame(older->state.data(), scale, &s);
  // The two states are blended only when the step lies after the older entry and the entries
  // differ; otherwise the older state is used as it is.
  if (older->step < step && older->step < newer->step) {
    const StateRecord a = s;
    StateRecord b;
    decode_state_frame(newer->state.data(), scale, &b);
    blend_frames(a, b, history_fraction(*older, *newer, step), &s);
  }
  front_wheel_from_state(info, s, out);
  return true;
}

StateScale bike_state_scale(const Bike& b, double extent, double lowest_height) {
  StateScale s;
  // A zero or negative extent or travel is replaced by 1, so the scale never holds one.
  s.extent = extent > 0 ? extent : 1;
  s.lowest_height = lowest_height;
  s.swingarm_range = b.info.swingarm_travel > 0 ? b.info.swingarm_travel : 1;
  s.fork_travel = b.info.fork_travel > 0 ? b.info.fork_travel : 1;
  return s;
}

StateRecord bike_state(const Bike& b) {
  StateRecord s;
  const BikePose p = read_bike_pose(b);
  for (int i = 0; i < 3; ++i) {
    s.frame_position[i] = p.frame_position[i];
    s.rider_offset[i] = p.rider_offset[i];
  }
  for (int i = 0; i < 4; ++i) {
    s.frame_quaternion[i] = p.frame_quaternion[i];
    s.rider_quaternion[i] = p.rider_quaternion[i];
  }
  s.steering_angle = p.steering_angle;
  s.swingarm_angle = p.swingarm_angle;
  s.fork_position = p.fork_position;
  s.front_wheel_angle = p.front_wheel_angle;
  s.rear_wheel_angle = p.rear_wheel_angle;
  s.gear = b.controls.gear;
  s.dab = b.assist.dab > 0;
  s.throttle = b.controls.throttle;
  s.crashed = b.crash.timer > 0;
  s.crash_scale = s.crashed ? crash_scale_from_timer(b.crash.timer) : 0;
  // Engine speed in radians per second becomes rpm: 100π rad/s gives 3000 rpm, and negative speeds
  // become 0.
  s.engine_rpm = std::max(0.0, b.drivetrain.engine_speed * 30 / kPi);
  return s;
}

void pose_bike(Bike& b, const StateRecord& s, int version) {
  set_bike_pose(b, pose_of(s, version));
  set_rider_state(b, s);
  // The inverse of bike_state's conversion, rpm back to radians per second.
  b.drivetrain.engine_speed = std::max(0.0, s.engine_rpm) * kPi / 30;
}

void poseFromStates(Bike& b, const StateRecord& current, const StateRecord& older, const StateRecord& newer, int n,
                    int version, const Terrain& ground) {
  const double h = kStep;
  // The bike is posed at older and then at newer, so that velocities can be set from the bodies'
  // movement over n steps (at least one). It is then posed at current, which keeps those
  // velocities; with n = 4 the movement is divided by 4 × kStep.
  if (!bike_present(b)) {
    const bool was_off = b.crash.timer != 0;
    pose_bike(b, older, version);
    const BodyPlaces before = body_places(b);
    pose_bike(b, newer, version);
    set_velocities_since(b, before, std::max(n, 1) * h);
    pose_bike(b, current, version);
    // The rear tyre never sinks into the ground.
    keep_rear_tyre_out_of_ground(b, ground);
    // Feet are stored only on the step a crash begins.
    if (!was_off && b.crash.timer != 0) store_fallen_feet(b);
    // The dab rises by 8 × kStep per call, capped at 1, so from 0 it reaches 1 after an eighth of
    // a second of steps.
    if (current.crashed || current.dab) b.assist.dab = static_cast<float>(std::min(1.0, b.assist.dab + 8 * h));
    return;
  }

  // A woken remote bike: simulated, and pulled towards its states the harder
  // the more its presence has faded.
  const double presence = b.presence;
  double kp = 0, kd = 0;
  // At presence 0.5 or below, kp runs from 5000 at 0.5 to 50000 at 0, with kd at 500; presence
  // 0.25 gives q = 0.5 and kp = 27500.
  if (presence <= 0.5) {
    const double q = std::clamp(2 * (0.5 - presence), 0.0, 1.0);
    kp = 5000 + 45000 * q;
    kd = 500;
  } else if (presence <= 0.75) {
    const double q = std::clamp(4 * (0.75 - presence), 0.0, 1.0);
    kp = 5000 * q;
    kd = 500 * q;
  }
  const double time = std::max(n, 1) * h;
  // The recorded velocity is the frame's movement from older to newer, divided by the time between
  // them.
  const Vec3 recorded_velocity = (vec3_of(newer.frame_position) - vec3_of(older.frame_position)) * (1 / time);
  double target[4];
  unit_quaternion(current.frame_quaternion, target);
  pull_frame_toward(b, current.frame_position, target, recorded_velocity, kp, kd, kPullLimit);

  const double angle = steering_angle(b);
  const double rate = steering_rate(b);
  // The steering command is the angle error less the steering rate, divided by 4 and clamped to
  // ±1; an error of 2 at rate 0 gives 0.5.
  b.controls.steer = static_cast<float>(std::clamp((current.steering_angle - angle - rate) / 4, -1.0, 1.0));
  if (current.crashed) {
    if (b.crash.timer == 0) store_fallen_feet(b);
    detach_rider_mount(b);
    b.controls.throttle = 0;
    b.crash.timer = crash_timer_from_scale(current.crash_scale);
  } else {
    if (b.crash.timer != 0) reattach_rider_mount(b);
    b.crash.timer = 0;
    b.controls.gear = recorded_gear(b.info, current.gear);
    b.controls.throttle = static_cast<float>(std::clamp(current.throttle, 0.0, 1.0));
  }
  const bool off = b.crash.timer > 0;
  // Sit is 1 on a dab record and 0 when crashed.
  b.controls.sit = off ? 0 : (current.dab ? 1 : 0);
  // The rider mass springs pull the rider mass towards the received place.
  double r[12];
  quaternion_rotation(target, r);
  const Vec3 offset = vec3_of(current.rider_offset);
  // These are the frame's y and z axes, taken from the second and third columns of the 3×4
  // rotation r.
  const Vec3 y_axis{r[1], r[5], r[9]}, z_axis{r[2], r[6], r[10]};
  const double dy = dot(offset, y_axis), dz = dot(offset, z_axis);
  const Vec3 seat = info_point(b.info.rider_mass_position) - info_point(b.info.frame_position);
  // The recorded rider offset is measured against the seat. The height difference is weighted 0.5
  // standing up to 1 sitting, and the fore-aft difference is subtracted. For example, 0.2 and 0.05
  // with sit 0 give 0.1 − 0.05 = 0.05.
  const double lean = (seat.y - dy) * (0.5 + b.controls.sit / 2) - (seat.z - dz);
  b.controls.lean = off ? 0 : static_cast<float>(std::clamp(lean, -1.0, 1.0));
  b.drivetrain.engine_speed = std::max(0.0, current.engine_rpm) * kPi / 30;
}
