// The robots in the session: their lines learned from every rider through
// the gate crossings, and each robot's controls every step from the auto
// pilot, before its bike's own step.
#pragma once
#include <vector>

#include "robot/drive.h"

struct Session;

// What the auto pilot sees of a bike's frame.
struct RiderFrame;
struct Bike;
RiderFrame rider_frame(const Bike& bike);

// Points the race rules' line learning at the session's robots and lines.
void install_line_learning(Session& s);
// What the robots see of the bikes during one step's bike steps: the frame
// of every present bike, in slot order, and where each slot's is among
// them (-1: none). Read once before the bike steps, which move no frame
// and change no presence; a robot's bike stood up where it lay, or put
// back by the marshals, is read again.
struct RobotView {
  std::vector<OtherBike> present;
  std::vector<int> index_of_slot;
};
void robot_view_read(const Session& s, RobotView& view);

// The robot in the slot takes its controls for this step, seeing the
// other bikes as the view has them (read afresh when none is given).
void drive_robot(Session& s, int slot, RobotView* view = nullptr);

// One line per rider on standard error: where it is, how fast, its gates,
// its path target and controls; `part` starts the line.
void trace_riders(const Session& s, const char* part);
