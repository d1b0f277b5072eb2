// Posing a bike instead of simulating it: where a recorded or received
// state puts the bodies, and the steps a ring-driven bike (demo ghost,
// remote rider) takes each step: the velocities of its motion from one
// pose to the next, the rear tyre kept out of the ground, the pull of a
// woken bike toward its states, the rider mount let go and taken back.
#pragma once
#include "bike/bike.h"
#include "bike/vec3.h"

struct Terrain;

// Where the bodies stand: the frame's place and turn, the joints, and the
// rider mass (relative to the frame, world axes, with its own turn, or,
// from the oldest records, by where he sits along his slide range).
struct BikePose {
  double frame_position[3] = {0, 0, 0};
  double frame_quaternion[4] = {1, 0, 0, 0};
  double steering_angle = 0;
  double swingarm_angle = 0;
  double fork_position = 0;
  double rider_offset[3] = {0, 0, 0};
  double rider_quaternion[4] = {1, 0, 0, 0};
  bool rider_by_slide = false;
  double rider_slide = 0;  // 0..1
  double front_wheel_angle = 0;
  double rear_wheel_angle = 0;
};

// The pose as the bodies stand (the rider by offset and turn).
BikePose read_bike_pose(const Bike& bike);
// Puts every body where the pose says; velocities are left as they are.
void set_bike_pose(Bike& bike, const BikePose& pose);

// q divided by its length; the identity for a zero or non-finite one (a
// record cannot hold one, but a hand-made state might).
void unit_quaternion(const double q[4], double out[4]);
// The rotation of a quaternion, in the library's 3x4 row layout.
void quaternion_rotation(const double q[4], double out[12]);

// The bodies' places and turns at a moment.
struct BodyPlaces {
  Vec3 position[kBikeBodies];
  double quaternion[kBikeBodies][4];
};
BodyPlaces body_places(const Bike& bike);
// Every body gets the linear and angular velocity that moved it from
// `before` to where it stands in `seconds` (> 0).
void set_velocities_since(Bike& bike, const BodyPlaces& before, double seconds);

// Lifts the whole bike so that the bottom of its rear tyre (below the
// wheel along the frame's down) is not under the ground.
void keep_rear_tyre_out_of_ground(Bike& bike, const Terrain& ground);

// A force and torque on the frame, each limited to `limit`, pulling it
// toward a place and turn: kp times the distance (the turn as axis times
// angle) less kd times the difference from the target velocity (zero
// target spin).
void pull_frame_toward(Bike& bike, const double position[3], const double quaternion[4], Vec3 velocity, double kp,
                       double kd, double limit);

// The rider mount let go (a fallen rider) and taken back: the mount is
// attached with the rider mass at its seat, then the rider mass goes back
// where it was.
void detach_rider_mount(Bike& bike);
void reattach_rider_mount(Bike& bike);

// The foot points of a fallen rider: his footpegs where they stand, with
// the rider mass body's velocity there.
void store_fallen_feet(Bike& bike);
