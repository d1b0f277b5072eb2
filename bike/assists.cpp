/*
 * Applies the rider's low-speed helpers to the ODE frame body. A cosine pulse walks the bike
 * backward and steers it. A foot-down and brake hold works when stopped. The dab assist raises or
 * lowers the dab amount and pushes a leaning frame upright. In dab_assist a crashed bike only gets
 * crash_dab_step; otherwise dab_and_push decides whether the foot is down, may hand the step to
 * realign_after_fall, and applies uprighting_push scaled by lean and steering. These functions
 * share state on Bike: controls.sit, the brakes, assist.dab and forces on the frame.
 */
#include "bike/assists.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>

#include "bike/bike.h"
#include "bike/crash.h"
#include "bike/roll.h"
#include "bike/steering.h"
#include "bike/step_motor.h"
#include "bike/terrain_contact.h"
#include "platform/units.h"
#include "track/terrain.h"

namespace {

// Scaled by the pulse, so the target runs from 0 up to 4 ft/s and back within each 128-step cycle.
constexpr double kBackUpSpeedTarget = 4;  // ft/s backward at the pulse's top
constexpr double kBackUpForce = 2000, kBackUpTurnTorque = 2000;
// Dab when stopped: the frame held still below this speed with this force.
constexpr double kHoldSpeed = 5, kHoldForce = 1000;
// The foot goes down by 8 a second (full in 1/8 s).
constexpr double kDabRate = 8;
constexpr double kSlowDabSpeed = 15;
constexpr double kPushForce = 400;
constexpr double kPushRate = kPi / 8;

double frame_speed(const Bike& bike) { return length(vec3_of(dBodyGetLinearVel(bike.body[kBodyFrame]))); }
bool crashed(const Bike& bike) { return bike.crash.timer > 0; }
bool touching(const WheelContact& w) { return w.depth > 0; }

double roll_rate(const Bike& bike) {
  dBodyID frame = bike.body[kBodyFrame];
  // The z component of the angular velocity in frame coordinates is used as the roll rate; a NaN
  // or infinite value reads as no rotation.
  const double r = unrotate(dBodyGetRotation(frame), vec3_of(dBodyGetAngularVel(frame))).z;
  return std::isfinite(r) ? r : 0;
}

void add_frame_force(Bike& bike, Vec3 f) {
  // A non-finite force is dropped rather than added to the frame body.
  if (is_finite(f)) dBodyAddForce(bike.body[kBodyFrame], f.x, f.y, f.z);
}

// Both clamp the dab amount to 0..1, so repeated calls saturate instead of running past full or
// below none.
void raise_dab(Bike& bike) { bike.assist.dab = float(std::min(1.0, bike.assist.dab + kDabRate * kStep)); }
void lower_dab(Bike& bike) { bike.assist.dab = float(std::max(0.0, bike.assist.dab - kDabRate * kStep)); }

// A sphere against the ground's triangles, without contacts.
bool sphere_touches_ground(const Terrain& ground, Vec3 centre, double radius) {
  CellRange cells;
  if (!(radius > 0) || !ground_cells(ground, centre.x, centre.z, radius, cells)) return false;
  for (int j = cells.j0; j < cells.j1; ++j) {
    for (int i = cells.i0; i < cells.i1; ++i) {
      Triangle3 tris[2];
      cell_triangles(ground, i, j, tris);
      // Each cell gives two triangles; the first one closer than the radius ends the search, and
      // contact exactly at the radius counts as not touching.
      for (const Triangle3& t : tris)
        if (length_squared(centre - closest_point_on_triangle(centre, t)) < radius * radius) return true;
    }
  }
  return false;
}

}  // namespace

bool back_up_active(const Bike& bike) { return bike.controls.back_up > 0 && frame_speed(bike) < kBackUpSpeed; }

double back_up_pulse(int step, int run_start) {
  const long since = long(step) - run_start;
  // This gate applies only to the first 128 steps from the run start: there the pulse is 0
  // whenever bit 7 or 8 of the step is set.
  if (since >= 0 && since < 128 && (step & 0x180) != 0) return 0;
  // Phase is kept in 0..127 even for negative steps; phase 0 gives 0 and phase 64 gives about 1,
  // so each cycle rises and falls once.
  const int phase = ((step % 128) + 128) % 128;
  return (1 - std::cos(2 * kPi * phase / 127)) / 2;
}

void back_up_step(Bike& bike, int step) {
  const double p = back_up_pulse(step, bike.run_start_step);
  if (!crashed(bike)) bike.controls.sit = 1;
  dBodyID frame = bike.body[kBodyFrame];
  const Vec3 backward = body_axis(dBodyGetRotation(frame), 2);
  add_frame_force(bike, velocity_hold_force(vec3_of(dBodyGetLinearVel(frame)) - backward * (kBackUpSpeedTarget * p),
                                            kBackUpForce));
  // The turn target about world y is minus the steering times the pulse times a quarter turn, so
  // at pulse 0 no turn is asked.
  frame_motor(bike, {0, 1, 0}, false, -bike.controls.steer * p * kPi / 2, kBackUpTurnTorque);
}

void dab_when_stopped(Bike& bike) {
  const BikeSetup& s = bike.setup;
  if (!(s.options & kOptionAutoDab)) return;
  const double speed = frame_speed(bike);
  if (!(speed <= s.max_dab_speed)) return;
  // Above 15 ft/s the lean that still brings the foot down grows: at 20 ft/s it is pi/4 * 5/15 =
  // pi/12, and from 30 ft/s the full pi/4.
  const double roll = std::fabs(body_roll(bike.body[kBodyFrame], bike.last_roll));
  BikeControls& c = bike.controls;
  const bool driving = c.throttle != 0 && c.clutch != 0;
  // Faster, the foot goes down only for a bike that already leans well over.
  if (speed > kSlowDabSpeed && roll < kPi / 4 * std::clamp((speed - kSlowDabSpeed) / kSlowDabSpeed, 0.0, 1.0)) return;
  // Driving at hold speed or faster, only a lean past pi/16 still puts the foot down.
  if (driving && speed >= kHoldSpeed && !(roll > kPi / 16)) return;
  // Sit never drops below what is already set; with a max dab speed of 20, a speed of 10 gives at
  // least 0.5. A crashed rider gets 0.
  c.sit = crashed(bike) ? 0 : std::max(c.sit, float(std::clamp(1 - speed / s.max_dab_speed, 0.0, 1.0)));
  if (speed < kHoldSpeed && !driving && touching(bike.wheel[0]) && touching(bike.wheel[1])) {
    c.front_brake = c.rear_brake = 1;
    Vec3 v = vec3_of(dBodyGetLinearVel(bike.body[kBodyFrame]));
    // Only horizontal velocity is held, so the hold force does not act against vertical motion.
    v.y = 0;
    add_frame_force(bike, velocity_hold_force(v, kHoldForce));
  }
}

bool rider_finds_ground(const Bike& bike, const Terrain& ground) {
  const Vec3 rider = vec3_of(dBodyGetPosition(bike.body[kBodyRider]));
  return is_finite(rider) && sphere_touches_ground(ground, rider, bike.info.rider_mass_position[1] + 1);
}

double uprighting_push(double roll, double rate) {
  const double size = std::fabs(roll);
  if (!(size > 0) || !std::isfinite(rate)) return 0;
  double wanted = roll > 0 ? -kPushRate : kPushRate;
  if (size < kPi / 16) wanted *= size / (kPi / 16);
  double g = 0;
  // The push sign is opposite the wanted rate: a roll of 0.3 rad wants -pi/8, and any rate above
  // that gives +400.
  if (wanted > 0 && rate < wanted) g = -kPushForce;
  if (wanted < 0 && rate > wanted) g = kPushForce;
  // Below pi/32 the force fades as well: a roll of 0.05 rad scales 400 to about 204.
  if (size < kPi / 32) g *= size / (kPi / 32);
  return g;
}

bool realign_after_fall(Bike& bike, const CoursePoint* point) {
  if (!point || !(bike.setup.options & kOptionAutoAlign) || bike.controls.back_up > 0) return false;
  dBodyID frame = bike.body[kBodyFrame];
  const Vec3 forward = -body_axis(dBodyGetRotation(frame), 2);
  const double flat = std::hypot(forward.x, forward.z);
  if (!(flat > 1e-6)) return false;
  const double fx = forward.x / flat, fz = forward.z / flat;
  const Vec3 p = vec3_of(dBodyGetPosition(frame));
  const double dx = point->x - p.x, dz = point->z - p.z;
  const double ahead = dx * fx + dz * fz;    // N
  const double aside = dx * -fz + dz * fx;   // G, positive to the right
  if (!std::isfinite(ahead) || !std::isfinite(aside)) return false;
  // Turning to the right is turning negatively about world y.
  const double turn = aside > 0 ? -kPi / 2 : aside < 0 ? kPi / 2 : 0;
  const double most = bike.total_mass * 320;
  // If the point is ahead, or behind but aside by at least a quarter of the distance behind, turn
  // at full torque and lift each touching wheel by the bike's weight.
  if (ahead >= 0 || -ahead < 4 * std::fabs(aside)) {
    frame_motor(bike, {0, 1, 0}, false, turn, most);
    for (const WheelContact& w : bike.wheel)
      if (touching(w) && w.body) dBodyAddForce(w.body, 0, bike.total_mass * kGravity, 0);
    return true;
  }
  // Nearly straight behind: turn with a force that grows as the point
  // comes to the side, and let the push go on.
  frame_motor(bike, {0, 1, 0}, false, turn, most * 4 * std::fabs(aside / ahead));
  return false;
}

namespace {

// The foot and the push of the dab assist; true when the foot went down.
bool dab_and_push(Bike& bike, const Terrain* ground, const CoursePoint* point) {
  const BikeControls& c = bike.controls;
  const BikeSetup& s = bike.setup;
  const double speed = frame_speed(bike);
  if (c.sit == 0) return false;
  // With the front wheel off the ground, the foot may still reach known terrain.
  if (!touching(bike.wheel[0]) && !(ground && rider_finds_ground(bike, *ground))) return false;
  if (!(speed <= s.max_dab_speed)) return false;
  const double roll = body_roll(bike.body[kBodyFrame], bike.last_roll);
  const double size = std::fabs(roll);
  const bool both_down = touching(bike.wheel[0]) && touching(bike.wheel[1]);
  bool foot_down = false;
  if (speed <= kSlowDabSpeed || (both_down && size >= 3 * kPi / 16)) {
    raise_dab(bike);
    foot_down = true;
    // In arcade mode the foot goes down, but no push or realign follows.
    if (s.options & kOptionArcade) return true;
    // A lean between 22.5 and 63 degrees below 5 ft/s lets realign_after_fall take the step
    // instead of the push.
    if (speed < 5 && size > 22.5 * kDegreesToRadians && size < 63 * kDegreesToRadians &&
        realign_after_fall(bike, point))
      return true;
  } else if (bike.crash.bump_timer > 0) {
    return false;
  }

  double g = uprighting_push(roll, roll_rate(bike));
  if (c.back_up == 0) {
    // Within the lean the speed allows, the foot pushes only when the
    // rider steers toward the lean side, asking to come up.
    const double limit = lean_limit(s, speed, 32);
    // J stays 0 until the lean passes 1.25 times the limit and reaches 1 a quarter radian beyond
    // it.
    const double J = std::clamp(4 * (size - 1.25 * limit), 0.0, 1.0);
    const double side = roll >= 0 ? 1 : -1;
    // Steering 0.75 toward the lean side gives I = 0.5, and 0.5 or less gives 0; together they
    // scale the push by J + I(1 - J).
    const double I = std::clamp((c.steer * side - 0.5) * 2, 0.0, 1.0);
    g *= J + I * (1 - J);
    if (speed >= 5) g *= bike.assist.lean_indicator;
  }
  if (g == 0 || !std::isfinite(g)) return foot_down;
  dBodyID frame = bike.body[kBodyFrame];
  // A y component of the frame's y axis of at least 0.707 means within about 45 degrees of
  // upright: the push is then sideways with an eighth added as lift; tipped further, it only
  // lifts.
  if (body_axis(dBodyGetRotation(frame), 1).y >= 0.707) {
    dBodyAddRelForceAtRelPos(frame, g, 0, 0, 0, kDabPushHeight, 0);
    dBodyAddForceAtRelPos(frame, 0, std::fabs(g) / 8, 0, 0, kDabPushHeight, 0);
  } else {
    dBodyAddForceAtRelPos(frame, 0, std::fabs(g), 0, 0, kDabPushHeight, 0);
  }
  return foot_down;
}

}  // namespace

void dab_assist(Bike& bike, const Terrain* ground, const CoursePoint* point) {
  // A fallen rider's feet go down and nothing else happens.
  if (crashed(bike)) {
    crash_dab_step(bike);
    return;
  }
  // The dab amount falls whenever the foot did not go down this step.
  if (!dab_and_push(bike, ground, point)) lower_dab(bike);
}
