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
