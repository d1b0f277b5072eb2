// The rider's limbs and head. The simulation knows the rider as one body;
// his feet are placed every step (on the pegs, on the ground while he
// dabs, flying loose after a crash), and for a drawing his arms and legs
// are solved between that body and the bike, his head turned toward where
// he goes, and the nine bones of the skinned rider model worked out.
//
// Everything but updateRiderPose works on a copy of the bike's pose
// (BikeDrawPose): a drawing never moves the physics bodies, so a race looks
// the same whether or not it is drawn.
#pragma once
#include "bike/body_pose.h"
#include "bike/vec3.h"

struct Terrain;

struct RiderFeet {
  Vec3 point[2];             // left, right (world)
  double weight[2] = {0, 0};  // how much each foot stands on the ground, 0..1
};

// Where the feet are: the footpegs, moved out and up while the rider is
// thrown off; on the ground below the hips while he dabs (the low side's
// foot only when the bike leans); at the free foot points right after a
// crash, returning to the pegs as the crash timer runs down. `ground` may
// be null (no dab then).
RiderFeet riderFootPoints(const BikeInfo& info, const BikeDrawPose& pose, const Terrain* ground);

// Once a step, after the bike's own step, for every bike (absent ones
// too). On the bike the free foot points follow the feet with the rider
// body's velocity there; off it they fly on their own: falling, stopping
// 0.25 ft above the ground, held within the legs' reach of the hips and
// at least 1 ft below them. An absent bike's dab amount, which nothing
// else lowers, falls by 4 a second.
void updateRiderPose(Bike& bike, const Terrain* ground);

// The middle joint (elbow or knee) of a limb of two bones from root toward
// end, bent toward hint. The distance is limited to 0.95 of the full reach
// and, below, to the difference of the lengths (the joint folded flat), so
// the joint always lies `first` from the root and `second` from the point
// at the limited distance along the line to the end.
Vec3 solveLimb(Vec3 root, Vec3 end, double first, double second, Vec3 hint);

// Leaning back: a rider whose shoulder comes closer than 1.25 ft to the
// bars is turned back for the drawing about his hips. The rider mass
// body's pose as drawn.
BodyPose rider_drawn_pose(const BikeInfo& info, const BikeDrawPose& pose);

// One drawing's skeleton: the limb joints (left, right) and, for the
// skinned rider model, each bone's world translation and rotation (bone b
// moves a bind-pose point p to R_b (p - c_b) + t_b; rotations row-major,
// their columns the images of the model's axes).
struct RiderSkeleton {
  BodyPose rider;  // the rider mass body as drawn
  Vec3 shoulder[2], elbow[2], grip[2], hip[2], knee[2], foot[2];
  float translations[kSkeletonBones * 3] = {};
  float rotations[kSkeletonBones * 9] = {};
};
RiderSkeleton rider_bones(const BikeInfo& info, const BikeDrawPose& pose, const RiderFeet& feet);

// The head: at the head point of the rider body, looking along the body
// at rest and toward the direction of travel as the speed grows, within a
// cone around the rest direction three times narrower up and down than
// sideways. `rider` is the rider body as drawn.
struct HeadPose {
  Vec3 position;
  double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row-major, columns the head's axes
};
HeadPose rider_head_pose(const BikeInfo& info, const BodyPose& rider);
