/*
 * Writes the CSV header and one row per bike per step, deriving position, speed in ft/s and mph,
 * pitch, heading and roll from the body frame's rotation, and engine rpm from the drivetrain.
 */
#include "tools/krsim/slot_rows.h"

#include <cmath>
#include <cstdio>

#include "bike/body_pose.h"
#include "bike/bike.h"
#include "bike/roll.h"
#include "bike/vec3.h"
#include "platform/units.h"

void print_slot_row_header() {
  std::printf("slot,step,t,x,y,z,speed,mph,roll,pitch,heading,fork,swingarm,front_load,rear_load,rpm,gear,clutch,"
              "crash,gates\n");
}

void print_slot_row(int slot, long step, const Bike& bike, int gates) {
  const Vec3 p = body_position(bike, kBodyFrame);
  const double speed = length(body_velocity(bike, kBodyFrame));
  const double* r = body_rotation(bike, kBodyFrame);
  // The negated third column of the rotation, read in rows of four (indices 2, 6, 10).
  const Vec3 forward{-r[2], -r[6], -r[10]};
  // The clamp keeps rounding just past ±1 from making asin return NaN.
  const double pitch = std::asin(std::fmax(-1.0, std::fmin(1.0, forward.y)));
  const double heading = std::atan2(-forward.x, -forward.z);
  const double roll = roll_from_rotation(r, bike.last_roll);
  const double fork = -fork_slider_position(bike);
  const double swingarm = swingarm_angle(bike);
  // Radians per second to revolutions per minute: 100π rad/s gives 3000 rpm.
  const double rpm = bike.drivetrain.engine_speed * 60 / (2 * kPi);
  std::printf("%d,%ld,%.4f,%.6f,%.6f,%.6f,%.4f,%.3f,%.4f,%.4f,%.4f,%.4f,%.4f,%.2f,%.2f,%.0f,%d,%.3f,%d,%d\n", slot, step,
              step * kStep, p.x, p.y, p.z, speed, speed / kMphToFeetPerSecond, roll, pitch, heading, fork, swingarm,
              0.0, 0.0, rpm, bike.controls.gear, bike.controls.clutch, bike.crash.timer, gates);
}
