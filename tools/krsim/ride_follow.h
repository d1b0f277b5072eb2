// krsim ride --follow: the robots' riding on a path of its own, so anyone
// can see how the auto pilot rides a line (a circle, a slalom, a straight
// or a line from a file) with no race around it.
#pragma once
#include <string>
#include <vector>

#include "robot/lines.h"
#include "robot/robot_state.h"

class KrsimArgs;
struct Bike;
struct Terrain;

struct RideFollow {
  std::string path;  // as given to --follow; empty: the script drives
  std::vector<LinePoint> shape;  // from a file: world points
  std::vector<RobotState> robots;  // one per bike
  LineTable no_lines;  // the path is all there is: nothing to pick
};

extern const char kRideFollowUsage[];

// When the current argument is --follow, reads it: 1 taken, -1 refused
// (the message printed), 0 not it.
int ride_follow_option(KrsimArgs& a, RideFollow& f);
// After the bikes are placed: each bike's path from where it stands.
// False after a message when the path file cannot be read.
bool ride_follow_start(RideFollow& f, const std::vector<Bike*>& bikes, const Terrain& ground);
// Each step, before the contacts: the auto pilot sets each bike's controls.
void ride_follow_controls(RideFollow& f, const std::vector<Bike*>& bikes, const Terrain& ground, long step);
bool ride_following(const RideFollow& f);
