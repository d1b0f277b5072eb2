/*
 * Builds a single-axis angular motor between the bike frame and the static world, placed in the
 * world's contacts joint group, and computes a horizontal push toward a target velocity.
 * frame_motor reads the frame's current rotation to turn a frame-relative axis into world
 * coordinates.
 */
#include "bike/step_motor.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>

#include "bike/bike.h"

void frame_motor(Bike& bike, Vec3 axis, bool frame_axis, double speed, double max_torque) {
  if (!bike.world || !bike.world->world || !is_finite(axis) || !std::isfinite(speed) || !std::isfinite(max_torque))
    return;
  // Attaching to a null second body ties the frame to the static world, so the motor drives the
  // frame's absolute angular velocity.
  dJointID motor = dJointCreateAMotor(bike.world->world, bike.world->contacts);
  dJointAttach(motor, bike.body[kBodyFrame], nullptr);
  dJointSetAMotorNumAxes(motor, 1);
  // The library takes the axis in world coordinates even for one that
  // turns with a body (it converts it itself).
  const Vec3 world = frame_axis ? rotate(dBodyGetRotation(bike.body[kBodyFrame]), axis) : axis;
  dJointSetAMotorAxis(motor, 0, frame_axis ? 1 : 0, world.x, world.y, world.z);
  dJointSetAMotorParam(motor, dParamVel, speed);
  dJointSetAMotorParam(motor, dParamFMax, std::max(0.0, max_torque));
}

Vec3 velocity_hold_force(Vec3 d, double largest) {
  const double size = length(d);
  if (!(size >= 0.25) || !std::isfinite(size)) return {};
  // Dividing by size makes d a unit direction: at |d| 1.5 the ramp is 1.0, giving the full largest
  // force; at |d| 0.5 it gives 0.2 of it.
  const double force = std::clamp((size - 0.25) * 0.8, 0.0, 1.0) * largest / size;
  return {-d.x * force, 0, -d.z * force};
}
