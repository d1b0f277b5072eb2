/*
 * Finds a point a fixed distance further along the course than a rider stands. line_point_ahead
 * takes the lines of the rider's segment and of the segment after it, and keeps the line passing
 * nearest the position. walk_along then measures kLineAheadFeet along that line from its nearest
 * place, in the ground plane only.
 */
#include "robot/line_ahead.h"

#include <cmath>

#include "robot/line_geometry.h"
#include "robot/line_segments.h"

namespace {

// Walks `feet` along the line's points (seen from above) from fractional
// index `at`, on past the end along the last step.
void walk_along(const std::vector<LinePoint>& points, double at, double feet, double out[2]) {
  const int n = static_cast<int>(points.size());
  // Clamping k to n - 2 keeps k + 1 a valid index, and it needs at least two points, which the
  // caller checks. An index at or past the last point gives t of 1 or more, so the start lies on
  // or beyond the last step.
  int k = std::min(static_cast<int>(at), n - 2);
  const double t = at - k;
  const float* a = points[k].position;
  const float* b = points[k + 1].position;
  double x = a[0] + (b[0] - a[0]) * t, z = a[2] + (b[2] - a[2]) * t;
  double left = feet;
  for (; k + 1 < n; ++k) {
    const float* next = points[k + 1].position;
    const double dx = next[0] - x, dz = next[2] - z;
    const double d = std::hypot(dx, dz);
    // Example: the walk starts half way between points 2 and 3, points are 10 ft apart, and 20 ft
    // are to go. 5 ft reach point 3 and 10 more reach point 4, so the result lies 5 ft past point
    // 4 toward point 5. Steps of no length are passed over.
    if (d >= left && d > 0) {
      out[0] = x + dx * (left / d);
      out[1] = z + dz * (left / d);
      return;
    }
    left -= d;
    x = next[0];
    z = next[2];
  }
  const float* p = points[n - 2].position;
  const float* q = points[n - 1].position;
  const double dx = q[0] - p[0], dz = q[2] - p[2];
  const double d = std::hypot(dx, dz);
  out[0] = d > 1e-6 ? x + dx * (left / d) : x;
  out[1] = d > 1e-6 ? z + dz * (left / d) : z;
}

}  // namespace

bool line_point_ahead(const LineTable& table, int gates_passed, const double position[3], double out_xz[2]) {
  if (!std::isfinite(position[0]) || !std::isfinite(position[1]) || !std::isfinite(position[2])) return false;
  const SegmentMap& map = table.map;
  const int here = fold_segment(map, rider_segment(map, gates_passed));
  const int segments[2] = {here, following_segment(map, here)};
  const Line* best = nullptr;
  PathPlace nearest;
  for (int k = 0; k < 2; ++k) {
    const int s = segments[k];
    // The following segment is skipped when it folds back onto this one, so no line is measured
    // twice.
    if (s < 0 || s >= static_cast<int>(table.segments.size()) || (k == 1 && s == here)) continue;
    for (const Line& line : table.segments[s]) {
      if (line.point_count() < 2) continue;
      const PathPlace place = nearest_on_path(line.points, 0, line.point_count() - 1, position);
      if (!best || place.distance < nearest.distance) {
        best = &line;
        nearest = place;
      }
    }
  }
  if (!best) return false;
  walk_along(best->points, nearest.index, kLineAheadFeet, out_xz);
  return std::isfinite(out_xz[0]) && std::isfinite(out_xz[1]);
}
