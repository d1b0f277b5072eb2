/*
 * Builds and follows a robot's path of line points. follow_path runs once a step: it moves the
 * target index along the path and calls pick_line to append the next segment's line when the
 * target nears the path's end. It also reports where the bike sits on the path. pick_line weighs
 * each line by a look-ahead plan, by match_of and by how recently it was picked, and marks the
 * chosen line and the lines ending near it as picked. rejoin_path puts the target back onto the
 * path, or onto a fresh line, after the bike has left it.
 */
#include "robot/line_pick.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/units.h"
#include "robot/line_geometry.h"
#include "robot/line_plan.h"
#include "robot/line_segments.h"
#include "robot/personalities.h"

namespace {
constexpr int kLookAheadSegments = 8;
constexpr int kPickWithin = 10;       // points before the path's end
constexpr int kStuckSteps = 3 * kStepsPerSecond;
constexpr int kShortLookAhead = 3;    // target advances after a failed pick or a stall
// A path passing within this of the bike is rejoined where it passes.
constexpr double kRejoinReach = 40;  // feet

double cube(double v) { return v * v * v; }

// How well a line continues the path (up to 10 for a first line that
// starts at the bike).
double match_of(const RobotState& state, const RiderFrame& frame, const Line& line) {
  const std::vector<LinePoint>& path = state.path;
  const int n = static_cast<int>(path.size());
  if (n < 3) {
    const float* q = line.points[0].position;
    const double d = std::sqrt((frame.position[0] - q[0]) * (frame.position[0] - q[0]) +
                               (frame.position[1] - q[1]) * (frame.position[1] - q[1]) +
                               (frame.position[2] - q[2]) * (frame.position[2] - q[2]));
    // With no path to continue, nearness to the line's first point decides: 10 within 4 ft, 0 from
    // 100 ft; at 52 ft the value is 10 × 0.5³ = 1.25.
    return 10 * cube(std::clamp((100 - d) / 96, 0.0, 1.0));
  }
  const Continuation c = continuation_of(path[n - 3], path[n - 2], path[n - 1]);
  const double d0 = continuation_distance(c, line.points[0]);
  const double d1 = continuation_distance(c, line.points[1]);
  // The speed factor is 1 while the bike is at most 10 ft/s faster than the line's start, falling
  // to 0 at 15 ft/s faster. The offset factor is 1 while |c.radius − d0| ≤ 1.5 and 0 from 5. The
  // step factor is 1 while d0 and d1 differ by 1 or less and 0 from 3.
  const double speed = std::clamp((std::fabs(line.points[0].speed) + 15 - std::fabs(frame.speed)) / 5, 0.0, 1.0);
  return speed * cube(std::clamp((5 - std::fabs(c.radius - d0)) * 2 / 7, 0.0, 1.0) *
                      std::clamp((3 - std::fabs(d1 - d0)) / 2, 0.0, 1.0));
}

void advance_target(RobotState& state, const DriveInputs& in) {
  const int n = static_cast<int>(state.path.size());
  if (state.target >= n - 1) return;
  const LinePoint& t = state.path[state.target];
  const double* f = in.frame.position;
  const double horizontal = std::hypot(f[0] - t.position[0], f[2] - t.position[2]);
  // While the look-ahead is shortened, the target moves only within 30 ft instead of 60, so the
  // aim stays nearer the bike.
  if (horizontal >= (state.lookahead > 0 ? 30.0 : 60.0)) return;
  const double dy = f[1] - t.position[1];
  // Within 4 ft of the target, or at the path's first point, the target always moves on; target 0
  // has no earlier point to test.
  bool forward = horizontal * horizontal + dy * dy < 16 || state.target == 0;
  if (!forward) {
    // The step into the target must not lead back against the bike.
    const LinePoint& p = state.path[state.target - 1];
    const double sx = t.position[0] - p.position[0], sy = t.position[1] - p.position[1],
                 sz = t.position[2] - p.position[2];
    forward = sx * sx + sy * sy + sz * sz <= 1 || sx * in.frame.heading[0] + sz * in.frame.heading[2] > 0;
  }
  if (!forward) return;
  ++state.target;
  state.target_step = in.race_step;
  if (state.lookahead > 0) --state.lookahead;
}
}  // namespace

bool pick_line(LineTable& table, RobotState& state, const DriveInputs& in) {
  const SegmentMap& map = table.map;
  const int seg = fold_segment(map, state.next_segment);
  if (seg < 0 || seg >= static_cast<int>(table.segments.size())) return false;
  const int type = personality_plan_type(state.personality, in.lead_seconds);

  // The window stops at the first segment that does not fold to a valid index, so it can hold
  // fewer than 8.
  std::vector<int> window;
  for (int k = 0; k < kLookAheadSegments; ++k) {
    const int f = fold_segment(map, state.next_segment + k);
    if (f < 0) break;
    window.push_back(f);
  }
  // With no line to ride in the first segment there is nothing to pick (a
  // robot waiting on the grid asks every step).
  if (window.empty() || !segment_has_lines(table, window[0])) return false;
  WindowPlan plan;
  plan_window(table, window, type, plan);
  const int cheapest = window_best(plan, 0);
  if (cheapest < 0) return false;
  const double best_total = plan.total[0][cheapest];

  const double race_time = (in.race_step - in.start_step) * kStep;
  const LapPlan& lap = table.plans[type];
  const int lap_choice = seg < static_cast<int>(lap.chosen.size()) ? lap.chosen[seg] : 0;
  LineSlots& slots = table.segments[seg];
  int picked = -1;
  double picked_value = 0, picked_score = 0, picked_match = 0, picked_since = 0;
  for (int i = 0; i < kLineSlots; ++i) {
    const double total = plan.total[0][i];
    if (total < 0) continue;
    const Line& line = slots[i];
    // The cheapest line scores 1 and a line costing twice as much scores 0.5; a total under 1
    // scores 1.
    double score = total < 1 ? 1 : best_total / total;
    // Half way into the first minute the robots start to agree on the plan.
    if (race_time >= 40 && race_time <= 60 && line.id == lap_choice) score += (1 - score) * (race_time - 40) / 20;
    // On the first segment the plan scores are squeezed into 0.8 to 1, so match and recency weigh
    // more.
    if (state.next_segment == 0) score = 0.8 + 0.2 * score;
    const double match = match_of(state, in.frame, line);
    const double since = (static_cast<double>(in.race_step) - line.last_picked) * kStep;
    // A line picked t seconds ago has its plan score scaled by t/3, capped at 1; at 1.5 s it
    // counts half. Ties keep the lower slot.
    const double value = match + std::clamp(since / 3, 0.0, 1.0) * score;
    if (picked < 0 || value > picked_value) {
      picked = i;
      picked_value = value;
      picked_score = score;
      picked_match = match;
      picked_since = since;
    }
  }
  Line& line = slots[picked];
  if (robot_debug_level() >= 1)
    tarn_log("auto pilot: picking %d score = %f match = %f last_picked = %f\n", line.id, picked_score, picked_match,
             picked_since);
  // Lines that end where this one does count as picked too, so the next
  // robots spread over other ground.
  const LinePoint& end = line.points.back();
  for (Line& other : slots)
    if (!other.empty() && distance_squared(other.points.back(), end) <= 9) other.last_picked = in.race_step;
  line.last_picked = in.race_step;
  // Only the last four picks are kept, indexed by segment number.
  state.ridden[state.next_segment % 4] = RiddenLine{line.id, seg};
  ++state.next_segment;

  state.path.insert(state.path.end(), line.points.begin(), line.points.end());
  // Keeps at most kPathBehind points before the target, and shifts the target by the same count so
  // it still names the same point.
  const int behind = state.target - kPathBehind;
  if (behind > 0) {
    state.path.erase(state.path.begin(), state.path.begin() + behind);
    state.target -= behind;
  }
  return true;
}

PathStep follow_path(LineTable& table, RobotState& state, const DriveInputs& in) {
  PathStep out;
  advance_target(state, in);
  // A fixed path is never extended. A failed pick shortens the look-ahead, and since the target
  // stays near the end the pick is tried again on later steps.
  if (!state.fixed_path && !table.segments.empty() && state.target >= static_cast<int>(state.path.size()) - kPickWithin)
    if (!pick_line(table, state, in)) state.lookahead = kShortLookAhead;
  // Waiting at the gate is no stall.
  if (in.race_step - std::max(state.target_step, in.start_step) > kStuckSteps) {
    state.lookahead = kShortLookAhead;
    state.target_step = in.race_step;
    out.hold_controls = true;
  }
  if (state.path.empty()) return out;
  out.has_path = true;
  const PathPlace near = nearest_on_path(state.path, state.target - kPathBehind, state.target + kPathAhead, in.frame.position);
  out.position = near.index;
  out.distance = near.distance;
  return out;
}

bool rejoin_path(LineTable& table, RobotState& state, const DriveInputs& in, int gates_passed) {
  auto rejoin_at = [&](const PathPlace& near) {
    // The target goes to the point after the nearest one, clamped to the path's last point.
    state.target = std::min(static_cast<int>(near.index) + 1, static_cast<int>(state.path.size()) - 1);
    state.target_step = in.race_step;
    state.lookahead = kShortLookAhead;
  };
  if (!state.path.empty()) {
    const PathPlace near = nearest_on_path(state.path, state.target - kPathBehind,
                                           static_cast<int>(state.path.size()) - 1, in.frame.position);
    if (near.distance <= kRejoinReach) {
      rejoin_at(near);
      return true;
    }
  }
  if (table.segments.empty() || state.fixed_path) return false;
  // Working on a copy means a failed pick leaves state unchanged.
  RobotState fresh = state;
  fresh.path.clear();
  fresh.target = 0;
  fresh.next_segment = std::max(rider_segment(table.map, gates_passed), 0);
  if (!pick_line(table, fresh, in)) return false;
  // Ride on from where the line passes nearest, not from its start.
  const PathPlace near = nearest_on_path(fresh.path, 0, static_cast<int>(fresh.path.size()) - 1, in.frame.position);
  // One point before the nearest is kept, so the path still has a step leading into it. The
  // indices shift, so the nearest place is found again on the trimmed path.
  const int from = std::max(static_cast<int>(near.index) - 1, 0);
  fresh.path.erase(fresh.path.begin(), fresh.path.begin() + from);
  state = std::move(fresh);
  rejoin_at(nearest_on_path(state.path, 0, static_cast<int>(state.path.size()) - 1, in.frame.position));
  return true;
}
