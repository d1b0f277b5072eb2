// A path round a track made from its timing gates alone: a smooth curve
// through the gates in race order, with the speed a rider of a given pace
// would hold along it. The line maker rides it to record the first lines
// of a track that has none, and slows it down where riding it showed it
// too fast; robots with no line to ride follow it too.
#pragma once
#include <vector>

#include "robot/lines.h"

struct Terrain;
struct TimingGates;

struct Pace {
  double top_speed = 60;    // ft/s on the straights
  double sideways = 20;     // ft/s^2 of cornering on the grippiest ground
  double accelerate = 10;   // ft/s^2
  double brake = 16;        // ft/s^2
};
// The pace of a robot skill: 0 novice, 1 amateur, 2 expert; `share` of it
// (1: the skill's own) for a rider that goes a little easier.
Pace skill_pace(int skill, double share = 1);

// The curve sampled about every foot: where it runs, the fastest speed
// each sample allows at the pace (its turn and the grip of the ground
// there), and the slow-downs riding it has taught (1: none).
struct CourseCurve {
  std::vector<double> x, z;
  std::vector<double> s;      // arc length from the start, feet
  std::vector<double> limit;  // ft/s
  std::vector<double> scale;  // multiplies limit
  double start_speed = 0;
  int size() const { return static_cast<int>(x.size()); }
};

// From (start_x, start_z), first straight on along the grid's heading
// (start_angle; 0 faces -z) as riders leave the gate, then through race
// gate 0 and on for `laps` laps; `offset` feet to the left of the gates'
// centres (negative: to the right), and `corner` feet towards the inside
// of its turns (negative: the outside; the whole way in turns of 80 ft
// radius or tighter), both reached after the first stretch.
// Empty when the track has no gates.
CourseCurve course_curve(const TimingGates& gates, const Terrain& ground, double start_x, double start_z,
                         double start_angle, int laps, const Pace& pace, double offset = 0, double corner = 0);

// The curve's points a quarter second of riding apart, at the speeds its
// limits and slow-downs allow with the pace's acceleration and braking.
std::vector<LinePoint> course_points(const CourseCurve& curve, const Terrain& ground, const Pace& pace);

// Slows the curve down over the stretch from `before` feet ahead of the
// sample nearest (x, z) to `after` feet past it, and over the same stretch
// of every other pass by that place in the same direction (later laps), by
// `factor`. Returns how many passes it slowed.
int course_slow_down(CourseCurve& curve, double x, double z, double heading_x, double heading_z, double factor,
                     double before, double after);

// course_curve's points at its own speeds.
std::vector<LinePoint> course_path(const TimingGates& gates, const Terrain& ground, double start_x, double start_z,
                                   double start_angle, int laps, const Pace& pace);

// The course into race gate `gate` (the first lap's sequence, then the
// normal laps'), sampled about every foot: the smooth curve from the gate
// before it to its centre, or for the first gate the straight way into it
// along its direction, 60 ft long. Each sample has the direction of
// travel and the course's half width there, from the two gates' radii.
// Empty when the track has no gates.
struct CourseStretch {
  std::vector<double> x, z;
  std::vector<double> hx, hz;  // unit direction of travel
  std::vector<double> half_width;
  int size() const { return static_cast<int>(x.size()); }
};
CourseStretch course_into_gate(const TimingGates& gates, int gate);

// The path on from a moving bike at (x, z) heading `angle` (0 faces -z)
// through the next `count` race gates from race gate `first` (the gate
// sequence of the first lap and then the normal laps), for a robot that
// has no line to ride there. Its first point is the bike's place.
std::vector<LinePoint> course_path_on(const TimingGates& gates, const Terrain& ground, double x, double z,
                                      double angle, double speed, int first, int count, const Pace& pace);
