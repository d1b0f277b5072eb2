#include "bike/steering.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>

#include "bike/bike.h"
#include "bike/roll.h"
#include "bike/step_motor.h"
#include "platform/units.h"
#include "track/terrain.h"

namespace {

constexpr double kFullLock = kPi / 4;
// The lowest grip the lock limit divides by.
constexpr double kLeastGrip = 0.125;
// Below this front wheel rate (rad/s) the bike is too slow to steer by
// leaning: the bars only return to centre.
constexpr double kSteerableWheelRate = kPi / 4;
// The bars return to centre by this much per radian with the front light.
constexpr double kCentring = 50;
// Every steering torque is this much stronger than the sum that asks for it.
constexpr double kTorqueGain = 1.5;
// A bump timer this high takes every stability torque away.
constexpr double kBumpSteps = 192;
constexpr double kBumpStability = 200;
// The lean model: the speed below which the lean is held to the roll limit
// angle, and the roll rates it may ask for.
constexpr double kKneeSpeed = 15;
constexpr double kRateTowardUpright = 25 * kPi / 8, kRateAway = 5 * kPi / 4;
// The lean indicator's ramp is never narrower than this (radians of slip):
// with no lock at all it would otherwise divide 0 by 0.
constexpr double kLeastIndicatorRamp = 1.0 / 64;
// Arcade physics: the largest lean the steering asks for, and the motor.
constexpr double kArcadeLean = kPi / 4;
constexpr double kArcadeRollTorque = 1000;
// The arcade tail: a drag at a point this far behind the frame.
constexpr double kTailArm = 20, kTailDrag = 0.25;

// x moved toward 0 by `by`, 0 within it.
double shrink(double x, double by) { return x > by ? x - by : x < -by ? x + by : 0; }

double finite_or(double x, double fallback) { return std::isfinite(x) ? x : fallback; }

// The steering axis in world coordinates, unit length.
Vec3 steering_axis(const Bike& bike) {
  const Vec3 a = vec3_of(bike.info.fork_upper_position) - vec3_of(bike.info.fork_lower_position);
  const double len = length(a);
  const Vec3 unit = len > 0 ? a * (1 / len) : Vec3{0, 1, 0};
  return rotate(dBodyGetRotation(bike.body[kBodyFrame]), unit);
}

// The front tyre's slip angle: how far its motion points away from the
// plane of the wheel, measured in the fork's coordinates.
double front_slip(const Bike& bike) {
  Vec3 a = vec3_of(bike.info.fork_upper_position) - vec3_of(bike.info.fork_lower_position);
  const double len = std::hypot(a.y, a.z);
  if (!(len > 0)) return 0;
  a = a * (1 / len);
  const Vec3 v = unrotate(dBodyGetRotation(bike.body[kBodyForkUpper]),
                          vec3_of(dBodyGetLinearVel(bike.body[kBodyFrontWheel])));
  const double q = v.y * -a.z + v.z * a.y;  // along the fork plane's forward (0, -a.z, a.y)
  const double p = v.x;
  if (!(p * p + q * q > 1)) return 0;
  // A wheel that does not move forward in its plane (falling straight
  // down, rolling backward) has no slip angle to speak of: the angle would
  // lie near +-pi with its sign left to the last digit of p.
  if (!(-q > 0)) return 0;
  return finite_or(-std::atan2(p, -q), 0);
}

}  // namespace

double tile_grip(const TileType& tile) {
  const double grip = tile.friction[0].value;
  return std::isfinite(grip) ? std::max(grip, kLeastGrip) : kLeastGrip;
}

double lock_limit(const BikeSetup& s, double front_speed, double grip) {
  const double full = std::max(1.0, double(s.full_lock_speed));
  const double R = std::max(full + 1, double(s.restricted_lock_speed));
  const double factor =
      std::clamp((1 / std::max(1.0, finite_or(front_speed, 1)) - 1 / R) / (1 / full - 1 / R), 0.0, 1.0);
  const double g = std::isfinite(grip) ? std::max(grip, kLeastGrip) : kLeastGrip;
  const double restricted = std::clamp(s.restricted_lock / g, 0.0, kFullLock);
  return restricted + (kFullLock - restricted) * factor;
}

double lean_limit(const BikeSetup& s, double speed, int exponent) {
  const double v = std::fabs(finite_or(speed, 0));
  const double d = std::max(double(s.max_dab_speed), 1.0);
  const double angle = s.roll_limit_angle;
  if (v >= d) return 2 * kPi;
  // The knee, where the first rise reaches the roll limit angle and the
  // rise in v^2 to a full turn begins: 15 ft/s, or for a max dab speed
  // below 21.2 ft/s the square root of half its square, so that the second
  // part always has room and the limit never jumps.
  const double knee2 = std::min(kKneeSpeed * kKneeSpeed, d * d / 2);
  const double v2 = v * v;
  if (v2 < knee2) return (1 - std::pow(1 - v2 / knee2, exponent)) * angle;
  return angle + (2 * kPi - angle) * (v2 - knee2) / (d * d - knee2);
}

double lean_indicator(double front_speed, double lock, double slip, double steering_angle, double roll) {
  const double f = std::clamp((front_speed - 5) / 10, 0.0, 1.0);
  const double a1 = 0.25 * f * lock;
  const double b1 = (0.625 * f + 0.125) * lock;
  const double ramp = std::max(b1 - a1, kLeastIndicatorRamp);
  // On the side the bike leans to.
  const double side = roll >= 0 ? 1 : -1;
  const double u = std::clamp((-slip * side - a1) / ramp, 0.0, 1.0);
  const double w = std::clamp((steering_angle * side - kPi / 12) * 12 / kPi, 0.0, 1.0);
  return finite_or(std::max(u, w), 0);
}

SteeringTorque normal_steering(const BikeSetup& s, const SteeringMeasure& m, float& landing_damping) {
  SteeringTorque out;
  out.lock = lock_limit(s, m.front_speed, m.grip);
  const double L = out.lock;
  double lower = -s.max_steering_force, upper = s.max_steering_force;

  // Past the lock the torque that would turn the bars further fades to
  // nothing and then pushes back with a quarter of its strength.
  if (m.front_speed > 1 && m.front_gap < 0.5) {
    const double L2 = L + (kFullLock - L) * std::clamp(2 * m.front_gap, 0.0, 1.0);
    const double v = 1.125 * L2 + 0.015;  // L2 - v is never above -0.015
    if (m.slip > L2) {
      const double u = std::clamp((m.slip - v) / (L2 - v), 0.0, 1.0);
      lower *= 1.25 * u - 0.25;
    } else if (m.slip < -L2) {
      const double u = std::clamp((m.slip + v) / (v - L2), 0.0, 1.0);
      upper *= 1.25 * u - 0.25;
    }
  }
  out.lower = lower;
  out.upper = upper;

  double D = s.steering_strength * m.steer * s.direct_steering;
  double S;
  if (!m.front_touching || m.wheel_rate < kSteerableWheelRate) {
    landing_damping = s.land_damping_factor;
    S = -kCentring * m.steering_angle;
    D = 0;
  } else {
    const double r = m.roll_rate;
    double S1 = r * s.roll_damping * landing_damping;
    double S2 = m.roll * s.leveling;
    if (landing_damping > 1 && s.land_damping_falloff != 0)
      landing_damping = float(std::max(
          1.0, landing_damping - (s.land_damping_factor - 1) * kStep / s.land_damping_falloff));
    if (m.speed < s.slow_damping_speed) {
      const double k = s.slow_damping_factor + (1 - s.slow_damping_factor) * (m.speed / s.slow_damping_speed);
      S1 *= k;
      S2 *= k;
    }
    // Rolling further over beyond the roll limit is damped ever harder.
    if (r * m.roll > 0 && std::fabs(m.roll) > s.roll_limit_angle)
      S1 *= 1 + (std::fabs(m.roll) - s.roll_limit_angle) * s.roll_limit_factor;
    S = S1 + S2;

    if (s.direct_steering < 1) {
      // The lean model: the bars turn to give the roll rate that brings
      // the bike to the lean the input asks for.
      const double target = -m.steer * lean_limit(s, m.speed, 4);
      double w = 2.5 * (target - m.roll);
      const double l = w * m.roll < 0 ? kRateTowardUpright : kRateAway;
      w = std::clamp(w, -l, l);
      const double E =
          s.steering_strength * std::clamp(4 * (r - w + std::clamp(w - r, -0.125, 0.125)), -1.0, 1.0);
      D = (D - E) * s.direct_steering + E;
    }
    // A bike that has just rammed another loses its stability torque.
    if (m.bump_timer > 0) {
      const double most = kBumpStability * std::clamp((kBumpSteps - m.bump_timer) / kBumpSteps, 0.0, 1.0);
      S = std::clamp(S, -most, most);
    }
  }
  out.stability = S;
  out.demand = D;
  const double torque = kTorqueGain * (S + D);
  out.torque = std::isfinite(torque) ? std::clamp(torque, lower, upper) : 0;
  out.indicator = lean_indicator(m.front_speed, L, m.slip, m.steering_angle, m.roll);
  return out;
}

SteeringMeasure measure_steering(Bike& bike, const Terrain* ground) {
  SteeringMeasure m;
  const WheelContact& front = bike.wheel[0];
  const double outer = front.ring_radius + front.tube_radius;
  m.wheel_rate = finite_or(dJointGetHingeAngleRate(bike.joint[kJointFrontAxle]), 0);
  m.front_speed = m.wheel_rate * outer;
  m.slip = front_slip(bike);
  m.front_touching = front.depth > 0;
  const Vec3 centre = vec3_of(dBodyGetPosition(bike.body[kBodyFrontWheel]));
  if (ground && ground->size > 1) {
    m.front_gap = finite_or(centre.y - terrain_height_at(*ground, float(centre.x), float(centre.z)) - outer, 1);
    m.grip = tile_grip(terrain_tile_type_at(*ground, float(centre.x), float(centre.z)));
  }
  dBodyID frame = bike.body[kBodyFrame];
  bike.last_roll = body_roll(frame, bike.last_roll);
  m.roll = bike.last_roll;
  m.roll_rate = finite_or(unrotate(dBodyGetRotation(frame), vec3_of(dBodyGetAngularVel(frame))).z, 0);
  m.speed = finite_or(length(vec3_of(dBodyGetLinearVel(frame))), 0);
  m.steering_angle = finite_or(dJointGetHingeAngle(bike.joint[kJointSteering]), 0);
  m.steer = bike.controls.steer;
  m.bump_timer = bike.crash.bump_timer;
  return m;
}

double arcade_bars_torque(const BikeSetup& s, double slip, double steer, double steering_angle,
                          double steering_rate) {
  const double e = shrink(std::clamp(slip - steer / 2 - steering_angle, -0.25, 0.25), 1.0 / 32);
  const double d = shrink(8 * e - steering_rate, 1.0 / 2400);
  return finite_or(std::clamp(0.5 * d, -2.0 / 3, 2.0 / 3) * s.steering_strength, 0);
}

double arcade_roll_speed(const BikeSetup& s, double roll, double steer) {
  const double target = -steer * kArcadeLean;
  const double k = std::clamp((s.roll_damping - 40) / 40.0, 0.0, 1.0);
  const double speed = (1.5 - 0.5 * k) * 16 * std::min(std::fabs(roll - target), 1.0 / 16);
  return target >= roll ? speed : -speed;
}

void apply_steering_torque(Bike& bike, double torque) {
  const Vec3 t = steering_axis(bike) * torque;
  if (!is_finite(t)) return;
  dBodyAddTorque(bike.body[kBodyFrontWheel], t.x, t.y, t.z);
  dBodyAddTorque(bike.body[kBodyFrame], -t.x, -t.y, -t.z);
}

void steering_step(Bike& bike, const Terrain* ground) {
  const SteeringMeasure m = measure_steering(bike, ground);
  const BikeSetup& s = bike.setup;
  if ((s.options & kOptionArcade) && bike.crash.timer <= 0) {
    // The lean is held by a motor; the bars follow the tyre's travel.
    frame_motor(bike, {0, 0, 1}, true, arcade_roll_speed(s, m.roll, m.steer), kArcadeRollTorque);
    const double rate = finite_or(dJointGetHingeAngleRate(bike.joint[kJointSteering]), 0);
    apply_steering_torque(bike, arcade_bars_torque(s, m.slip, m.steer, m.steering_angle, rate));
    dBodyID frame = bike.body[kBodyFrame];
    dVector3 v;
    dBodyGetRelPointVel(frame, 0, 0, kTailArm, v);
    const Vec3 drag = vec3_of(v) * -kTailDrag;
    if (is_finite(drag)) dBodyAddForceAtRelPos(frame, drag.x, drag.y, drag.z, 0, 0, kTailArm);
    // The indicator still tells how near the front is to its grip.
    bike.assist.lean_indicator =
        float(lean_indicator(m.front_speed, lock_limit(s, m.front_speed, m.grip), m.slip, m.steering_angle, m.roll));
    return;
  }
  const SteeringTorque t = normal_steering(s, m, bike.assist.landing_damping);
  apply_steering_torque(bike, t.torque);
  bike.assist.lean_indicator = float(t.indicator);
}

void front_wheel_damping(Bike& bike) {
  dBodyID wheel = bike.body[kBodyFrontWheel];
  const Vec3 w = vec3_of(dBodyGetAngularVel(wheel));
  const Vec3 a = rotate(dBodyGetRotation(wheel), bike.wheel[0].axle);
  const Vec3 t = (a * dot(w, a) - w) * double(bike.setup.steering_damping);
  if (!is_finite(t)) return;
  dBodyAddTorque(wheel, t.x, t.y, t.z);
  dBodyAddTorque(bike.body[kBodyFrame], -t.x, -t.y, -t.z);
}
