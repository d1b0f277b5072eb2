#include "session/course_point.h"

#include <cmath>

#include "bike/body_pose.h"
#include "bike/bike.h"
#include "session/session.h"
#include "robot/line_ahead.h"

namespace {
// The realign turns only a bike that has all but stopped (ft/s); looking
// for the point for a faster bike would be wasted.
constexpr double kRealignSpeed = 5;
}  // namespace

const CoursePoint* realign_course_point(const Session& s, int slot, CoursePoint& out) {
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  const SessionSlot& r = s.slots[slot];
  const Bike* b = r.bike.get();
  if (!b || s.line_skill < 0 || !(b->setup.options & kOptionAutoAlign) || b->crash.timer > 0) return nullptr;
  const Vec3 v = body_velocity(*b, kBodyFrame);
  if (!(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) < kRealignSpeed)) return nullptr;
  const Vec3 p = body_position(*b, kBodyFrame);
  const double position[3] = {p[0], p[1], p[2]};
  double xz[2];
  if (!line_point_ahead(s.lines, r.timing.gates_passed, position, xz)) return nullptr;
  out.x = xz[0];
  out.z = xz[1];
  return &out;
}
