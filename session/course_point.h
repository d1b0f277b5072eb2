// The point of the course a fallen rider's bike is turned toward: the
// player's rider realigns toward the robots' lines of the stretch he
// rides, when the session has lines loaded.
#pragma once
#include "bike/assists.h"

struct Session;

// For the slot's bike when the realign could act this step (the option
// on, the rider on the bike and the bike slower than the realign works
// at) and the session has lines: the point, stored in `out`, else none.
const CoursePoint* realign_course_point(const Session& s, int slot, CoursePoint& out);
