// A robot's path: picking the next line onto it and moving the target
// along it as the bike rides.
#pragma once

#include "robot/lines.h"
#include "robot/robot_state.h"

// What a robot's step knows when it picks and follows.
struct DriveInputs {
  RiderFrame frame;
  int race_step = 0;
  int start_step = 0;
  // The robot's lead over the second rider at the last gate both passed,
  // in seconds (0 or less when it is not leading).
  double lead_seconds = 0;
};

// Picks the line for segment state.next_segment and appends it to the
// path: each line of the segment scores by the look-ahead plan over 8
// segments, how well it continues the path (or, with no path yet, how near
// it starts), and how long ago a robot last picked it. False when the
// segment has no line; the path is then left as it is.
bool pick_line(LineTable& table, RobotState& state, const DriveInputs& in);

// One step along the path: the target moves on by at most one point, the
// next line is picked when the target comes within 10 points of the path's
// end (a failed pick shortens the look-ahead for 3 advances). A target that
// has not moved for 3 s of race time shortens the look-ahead, and the
// controls are to be left as they are for that step.
struct PathStep {
  bool hold_controls = false;
  bool has_path = false;
  double position = 0;  // fractional index of the path point nearest the frame
  double distance = 0;  // from the frame to that point, feet
};
PathStep follow_path(LineTable& table, RobotState& state, const DriveInputs& in);

// Back onto a path after a fall, or when the bike has strayed far from it:
// onto the path where it passes nearest the bike from a little behind the
// target on, when that is within reach; else onto a fresh line of the
// segment the rider is in (`gates_passed`), from the line's point nearest
// the bike. The look-ahead is short for a few points, so the bike turns
// onto the path before it runs on. False when there is no path near and no
// line to pick: the path is then left as it is.
bool rejoin_path(LineTable& table, RobotState& state, const DriveInputs& in, int gates_passed);
