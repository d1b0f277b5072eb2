// Where a rider's course goes on from where he stands: a point a little
// way along the nearest line of the stretch he rides, for turning a fallen
// bike back toward the course.
#pragma once
#include "robot/lines.h"

// How far along the line the point lies from the line's place nearest the
// rider (feet, along the ground).
constexpr double kLineAheadFeet = 20;

// Among the lines of the rider's segment (by the gates he has passed) and
// of the segment after it, the one passing nearest `position`; the point
// kLineAheadFeet along it from its place nearest the rider, carried on
// along the line's last step past its end. False (out untouched) when
// those segments hold no line of two points or more.
bool line_point_ahead(const LineTable& table, int gates_passed, const double position[3], double out_xz[2]);
