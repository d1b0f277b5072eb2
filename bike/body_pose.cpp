/*
 * Turns the physics library's body and joint state into plain values. body_pose copies a body's
 * position, velocity and rotation, packing the library's rows of four into a 3x3 matrix, and
 * body_point_to_world uses that packed form. bike_draw_pose runs body_pose over every body and
 * adds crash, control and roll state. Only body_pose and bike_draw_pose check the body; the
 * one-line accessors need a valid index and an existing body.
 */
#include "bike/body_pose.h"

#include <ode/ode.h>

#include "bike/roll.h"

BodyPose body_pose(const Bike& bike, int body) {
  BodyPose p;
  // A bad index or a null body returns the default pose: the origin, the identity rotation and no
  // velocity.
  if (body < 0 || body >= kBikeBodies || !bike.body[body]) return p;
  const dBodyID b = bike.body[body];
  const dReal* position = dBodyGetPosition(b);
  const dReal* rotation = dBodyGetRotation(b);
  const dReal* velocity = dBodyGetLinearVel(b);
  // For row i = 1, rotation[4..6] go to p.rotation[3..5], and rotation[7], the padding, is
  // skipped.
  for (int i = 0; i < 3; ++i) {
    p.position[i] = position[i];
    p.velocity[i] = velocity[i];
    // ODE keeps rows of four.
    for (int j = 0; j < 3; ++j) p.rotation[3 * i + j] = rotation[4 * i + j];
  }
  return p;
}

Vec3 body_position(const Bike& bike, int body) { return vec3_of(dBodyGetPosition(bike.body[body])); }
Vec3 body_velocity(const Bike& bike, int body) { return vec3_of(dBodyGetLinearVel(bike.body[body])); }
Vec3 body_angular_velocity(const Bike& bike, int body) { return vec3_of(dBodyGetAngularVel(bike.body[body])); }
// Points at the library's own twelve numbers, not a copy.
const double* body_rotation(const Bike& bike, int body) { return dBodyGetRotation(bike.body[body]); }
void set_body_velocity(Bike& bike, int body, Vec3 v) { dBodySetLinearVel(bike.body[body], v.x, v.y, v.z); }
void body_quaternion(const Bike& bike, int body, double out[4]) {
  const dReal* q = dBodyGetQuaternion(bike.body[body]);
  for (int i = 0; i < 4; ++i) out[i] = q[i];
}

void set_body_position(Bike& bike, int body, Vec3 p) { dBodySetPosition(bike.body[body], p.x, p.y, p.z); }

void set_body_rotation(Bike& bike, int body, const double rotation[12]) { dBodySetRotation(bike.body[body], rotation); }

bool body_enabled(const Bike& bike, int body) { return dBodyIsEnabled(bike.body[body]) != 0; }

void set_body_angular_velocity(Bike& bike, int body, Vec3 v) { dBodySetAngularVel(bike.body[body], v.x, v.y, v.z); }

double steering_angle(const Bike& bike) { return dJointGetHingeAngle(bike.joint[kJointSteering]); }
double steering_rate(const Bike& bike) { return dJointGetHingeAngleRate(bike.joint[kJointSteering]); }
double fork_slider_position(const Bike& bike) { return dJointGetSliderPosition(bike.joint[kJointForkSlider]); }
double swingarm_angle(const Bike& bike) { return dJointGetHingeAngle(bike.joint[kJointSwingarmPivot]); }

// world = position + R·local with R row by row. With position (1,2,3), the identity and local
// (1,0,0), the result is (2,2,3).
void body_point_to_world(const BodyPose& pose, const double local[3], double world[3]) {
  for (int i = 0; i < 3; ++i) {
    const double* r = pose.rotation + 3 * i;
    world[i] = pose.position[i] + r[0] * local[0] + r[1] * local[1] + r[2] * local[2];
  }
}

BikeDrawPose bike_draw_pose(const Bike& bike) {
  BikeDrawPose p;
  // Missing bodies come out as identity poses at the origin.
  for (int b = 0; b < kBikeBodies; ++b) p.body[b] = body_pose(bike, b);
  p.crash_timer = bike.crash.timer;
  p.dab = bike.assist.dab;
  p.throttle = bike.controls.throttle;
  // A bike without a frame body gets roll 0, so body_roll is never called with a null body.
  p.roll = bike.body[kBodyFrame] ? body_roll(bike.body[kBodyFrame], bike.last_roll) : 0;
  for (int f = 0; f < 2; ++f)
    for (int k = 0; k < 3; ++k) p.free_feet[f][k] = bike.crash.feet[f][k];
  return p;
}
