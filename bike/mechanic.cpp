/*
 * Applies a rider's setup values to a bike. bike_set_setup clamps each plain setting into its
 * range and keeps the old value when the input is not finite. It recomputes the final drive from
 * the sprocket adjustments and sets or clears the option bits. It scales the damping from the
 * catalogue bases and places springs and preloads within catalogue ranges. It then updates the
 * rider mount and mass distribution. apply_setup calls it only while the frame is slow enough, and
 * logs each refusal.
 */
#include "bike/mechanic.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>

#include "bike/bike.h"
#include "bike/suspension.h"
#include "platform/log.h"
#include "platform/messages.h"

const char kMechanicMessage[] = "Settings not applied.  Mechanic can't keep up error.";

namespace {

// One clamping setter: a value that is not a number leaves the setting.
void set(float& field, double value, double lowest, double highest) {
  // For example, 150 with a range of 0..100 stores 100.
  if (std::isfinite(value)) field = static_cast<float>(std::clamp(value, lowest, highest));
}

// Only `bit` changes; the other option bits are kept.
void set_option(unsigned& options, unsigned bit, bool on) { options = on ? options | bit : options & ~bit; }

// A point t (0..1) along a catalogue range.
float along(const float range[2], double t) {
  // A t that is not finite takes the middle of the range. With the range {10, 20} and t = 0.25,
  // the result is 12.5.
  t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.5;
  return static_cast<float>(range[0] + t * (range[1] - range[0]));
}

float damping(double factor, float base) {
  // The rider's factor is held to 0.5..2 times the catalogue base, and a factor that is not finite
  // leaves the base as it is. A factor of 3 on a base of 40 gives 80.
  factor = std::isfinite(factor) ? std::clamp(factor, 0.5, 2.0) : 1.0;
  return static_cast<float>(factor * base);
}

// Rear teeth over countershaft teeth, each with its adjustment (-2..2),
// rounded down and at least 3.
float final_drive(const BikeInfo& info, double front_adjustment, double rear_adjustment) {
  // With a base of 13 and an adjustment of 0.5, floor(13.5) gives 13. The floor of 3 also keeps
  // the divisor away from zero.
  auto teeth = [](float base, double adjustment) {
    adjustment = std::isfinite(adjustment) ? std::clamp(adjustment, -2.0, 2.0) : 0.0;
    return std::max(3.0, std::floor(base + adjustment));
  };
  return static_cast<float>(teeth(info.rear_sprocket_teeth, rear_adjustment) /
                            teeth(info.countershaft_teeth, front_adjustment));
}

}  // namespace

void bike_set_setup(Bike& bike, const SetupValues& v) {
  BikeSetup& s = bike.setup;
  set(s.leveling, v.leveling, 0, 100);
  set(s.roll_damping, v.roll_damping, 0, 100);
  set(s.roll_limit_angle, v.roll_limit_angle, 0, kPi);
  set(s.roll_limit_factor, v.roll_limit_factor, 0, 64);
  set(s.steering_damping, v.steering_damping, 0, 100);
  set(s.steering_strength, v.steering_strength, 0, 100);
  set(s.max_steering_force, v.max_steering_force, 0, 1000);
  set(s.direct_steering, v.direct_steering, 0, 1);
  set(s.slow_damping_speed, v.slow_damping_speed, 0, 100);
  set(s.slow_damping_factor, v.slow_damping_factor, 1, 10);
  set(s.land_damping_falloff, v.land_damping_falloff, 0, 0.5);
  set(s.land_damping_factor, v.land_damping_factor, 1, 3);
  set(s.full_lock_speed, v.full_lock_speed, 1, 100);
  set(s.restricted_lock_speed, v.restricted_lock_speed, 1, 100);
  set(s.restricted_lock, v.restricted_lock, 0, kPi / 4);
  set(s.max_dab_speed, v.max_dab_speed, 7, 100);
  set(s.auto_clutch_rpms, v.auto_clutch_rpms, 0, 5000);
  set(s.front_brake_torque, v.brake_torque, 0, 500);
  set(s.rear_brake_torque, v.rear_brake_torque, 0, 500);
  // The final drive is always overwritten, since final_drive never yields a non-number.
  s.final_drive = final_drive(bike.info, v.front_sprocket_adjustment, v.rear_sprocket_adjustment);

  set_option(s.options, kOptionArcade, v.arcade);
  set_option(s.options, kOptionFrontAntilock, v.front_antilock);
  set_option(s.options, kOptionRearAntilock, v.rear_antilock);
  set_option(s.options, kOptionStopWheeliesThrottle, v.stop_wheelies_throttle);
  set_option(s.options, kOptionStopWheeliesBrake, v.stop_wheelies_brake);
  set_option(s.options, kOptionAutoShift, v.auto_shift);
  set_option(s.options, kOptionAutoDab, v.auto_dab);
  set_option(s.options, kOptionAutoAlign, v.auto_align);

  const BikeInfo& info = bike.info;
  s.fork_compression = damping(v.fork_compression, info.fork_compression_damping);
  s.fork_rebound = damping(v.fork_rebound, info.fork_rebound_damping);
  s.fork_spring_rate = along(info.fork_spring_rate, v.fork_spring_rate);
  s.fork_preload = along(info.fork_preload, v.fork_preload);
  s.fork_air_gap = along(info.fork_air_gap, v.fork_oil_level);
  s.shock_compression = damping(v.shock_compression, info.shock_compression_damping);
  s.shock_rebound = damping(v.shock_rebound, info.shock_rebound_damping);
  s.shock_spring_rate = along(info.shock_spring_rate, v.shock_spring_rate);
  s.shock_preload = along(info.shock_preload, v.shock_preload);
  set(s.rider_vertical_spring, v.rider_yspring, 0, 1);
  set(s.rider_vertical_damping, v.rider_ydamping, 0, 1);
  set(s.rider_forward_spring, v.rider_zspring, 0, 1);
  set(s.rider_forward_damping, v.rider_zdamping, 0, 1);
  rider_mount_damping(bike);
  // A distribution that is not finite leaves the rider's mass as it was.
  if (std::isfinite(v.rider_mass_distribution))
    bike_set_rider_mass_distribution(bike, static_cast<float>(v.rider_mass_distribution));
  // Copies the already clamped factor. If the input was not finite, it copies the previous
  // setting.
  bike.assist.landing_damping = s.land_damping_factor;
}

bool apply_setup(Bike& bike, const SetupValues& values, int clock_step, Mechanic& mechanic) {
  const dReal* v = dBodyGetLinearVel(bike.body[kBodyFrame]);
  const double speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Written as a negation so that a speed that is not a number is refused too.
  if (!(speed <= kMechanicSpeed)) {
    tarn_log("Setup not applied to the bike in slot %d: it moves at %.2f ft/s\n", bike.slot, speed);
    // Measured in whole steps, so a clock far from the last refusal
    // cannot overflow.
    const long since = long(clock_step) - mechanic.last_refusal_step;
    // The message appears only on a refusal that comes within kMechanicPatience steps of the
    // previous one. With a patience above 30, refusals at steps 100 and 130 show it on the second.
    if (since >= 0 && since < kMechanicPatience) show_message("%s", kMechanicMessage);
    // Each refusal restarts the window, so repeated attempts keep showing the message.
    mechanic.last_refusal_step = clock_step;
    return false;
  }
  // The setup is applied whole or not at all.
  bike_set_setup(bike, values);
  return true;
}
