// Where a bike's body is, for those who only look at it (cameras, the
// renderer, the sound's listener): read from the physics library here, so
// that they never reach into it.
#pragma once
#include "bike/bike.h"

struct BodyPose {
  double position[3] = {0, 0, 0};
  // Body to world, row by row: column j is the body's axis j in the world.
  double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double velocity[3] = {0, 0, 0};
};

// The pose of one of the bike's bodies (BikeBodyIndex); the identity at the
// origin for a body index out of range or a body that does not exist.
BodyPose body_pose(const Bike& bike, int body);

// A point given in the body's frame, in world coordinates.
void body_point_to_world(const BodyPose& pose, const double local[3], double world[3]);
