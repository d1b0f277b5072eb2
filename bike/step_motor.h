// An angular motor that holds one turning rate of a bike's frame for the
// next world step only: it lives in the contact group, which the world step
// empties.
#pragma once
#include "bike/vec3.h"

struct Bike;

// Drives the frame's angular velocity along the unit axis (world
// coordinates; with `frame_axis` the axis is in the frame's own coordinates
// and turns with it) toward `speed` rad/s with at most `max_torque` ft*lbf.
// Nothing for a value that is not a number or a bike without a world.
void frame_motor(Bike& bike, Vec3 axis, bool frame_axis, double speed, double max_torque);

// The rule that pushes the frame toward a target velocity: with d the
// difference between its velocity and the target, nothing while |d| is
// under 0.25 ft/s, else a force against d growing by 0.8 of the largest
// force for each ft/s beyond that, up to the largest. Only its horizontal
// part (x and z) is returned.
Vec3 velocity_hold_force(Vec3 difference, double largest);
