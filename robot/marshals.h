// The marshals' rules for a robot that no longer gets on: whether it is
// still making its way along the course, and where on the course to set
// it down when it is not. A rider that makes progress, however slowly (in
// a queue, or picking its way round a fallen bike), is left to ride.
#pragma once
#include <vector>

#include "robot/course_path.h"

struct TimingGates;

// Progress: a rider comes nearer than ever before, by a couple of feet, to
// one of the gates it could cross next (the next one, or the two after it
// when it misses one, but none past a finish line it has not crossed), or
// it crosses a gate.
constexpr double kProgressFeet = 2;
constexpr int kProgressGates = 3;
struct ProgressWatch {
  int gates_passed = -1;
  double nearest[kProgressGates] = {};  // feet, horizontally, to each gate's centre
  int step = 0;  // of the last progress
};
// Before the gate drop every step counts as progress.
void watch_progress(ProgressWatch& watch, const TimingGates& gates, int gates_passed, double x, double z, int step,
                    int start_step);
// A rider wedged where it cannot go on: no progress for this long.
constexpr int kWedgedSteps = 10 * 128;
bool wedged(const ProgressWatch& watch, int step);

// Where a marshal sets a wedged bike down: on the course into the gate it
// has to cross next, a little past where the course passes nearest the
// bike (past whatever held it there: a marker, a bank, another bike), but
// never nearer the gate than kSetDownBeforeGate, so the rider still rides
// through it; facing along the course, at least `clearance` feet from
// every other bike. Places further back along the course and to either
// side of it (within its width) are tried in turn. False when none is
// clear.
constexpr double kSetDownBeforeGate = 12;  // feet
constexpr double kSetDownPast = 10;        // feet
struct SetDownPlace {
  double x = 0, z = 0;
  double heading = 0;  // the bike's angle: 0 faces -z
};
struct GroundPoint {
  double x = 0, z = 0;
};
bool marshal_place(const CourseStretch& course, double x, double z, const std::vector<GroundPoint>& others,
                   double clearance, SetDownPlace& out);
