// Where a bike's body is, for those who only look at it (cameras, the
// renderer, the sound's listener): read from the physics library here, so
// that they never reach into it.
#pragma once
#include "bike/bike.h"
#include "bike/vec3.h"

struct BodyPose {
  double position[3] = {0, 0, 0};
  // Body to world, row by row: column j is the body's axis j in the world.
  double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double velocity[3] = {0, 0, 0};
};

// The pose of one of the bike's bodies (BikeBodyIndex); the identity at the
// origin for a body index out of range or a body that does not exist.
BodyPose body_pose(const Bike& bike, int body);

// Straight reads of a body and the joints, for the libraries above this one
// (the session, robots, demos, krsim): only this library calls the physics
// library. `body` is a BikeBodyIndex of a bike whose bodies exist.
Vec3 body_position(const Bike& bike, int body);
Vec3 body_velocity(const Bike& bike, int body);
Vec3 body_angular_velocity(const Bike& bike, int body);
// Body to world as the physics keeps it: three rows of four, the fourth of
// each unused (what rotate, unrotate, body_axis and roll_from_rotation take).
const double* body_rotation(const Bike& bike, int body);
// The body's orientation as a unit quaternion (w, x, y, z).
void body_quaternion(const Bike& bike, int body, double out[4]);
void set_body_velocity(Bike& bike, int body, Vec3 velocity);
void set_body_angular_velocity(Bike& bike, int body, Vec3 velocity);
// Moves or turns one body as it is (joints are not kept: set every body, as
// a test that places a whole bike by hand does).
void set_body_position(Bike& bike, int body, Vec3 position);
void set_body_rotation(Bike& bike, int body, const double rotation[12]);
// False while the physics library leaves the body out of its steps (a
// faded-out bike's bodies).
bool body_enabled(const Bike& bike, int body);

// The steering hinge's angle and its rate, the fork slider's position (its
// compression is the negative) and the swingarm's angle about its pivot.
double steering_angle(const Bike& bike);
double steering_rate(const Bike& bike);
double fork_slider_position(const Bike& bike);
double swingarm_angle(const Bike& bike);

// A point given in the body's frame, in world coordinates.
void body_point_to_world(const BodyPose& pose, const double local[3], double world[3]);

// A copy of everything a drawing of the bike and its rider needs: the
// seven bodies, the crash and dab state, the throttle, the frame's roll and
// the fallen rider's free foot points. Drawing from the copy never touches
// the physics bodies.
struct BikeDrawPose {
  BodyPose body[kBikeBodies];
  int crash_timer = 0;
  double dab = 0;       // 0..1
  double throttle = 0;  // 0..1
  double roll = 0;      // of the frame, positive leaning left
  double free_feet[2][3] = {};
};
BikeDrawPose bike_draw_pose(const Bike& bike);
