#include "demo/history_pose.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/units.h"

namespace {

double lerp(double a, double b, double f) { return a + (b - a) * f; }

void nlerp(const double a[4], const double b[4], double f, double out[4]) {
  double dot = 0;
  for (int i = 0; i < 4; ++i) dot += a[i] * b[i];
  double sign = dot < 0 ? -1 : 1;  // q and -q are one rotation: take the shorter way
  double len2 = 0;
  for (int i = 0; i < 4; ++i) {
    out[i] = lerp(a[i], sign * b[i], f);
    len2 += out[i] * out[i];
  }
  double len = std::sqrt(len2);
  if (len < 1e-9) {
    for (int i = 0; i < 4; ++i) out[i] = a[i];
    return;
  }
  for (int i = 0; i < 4; ++i) out[i] /= len;
}

// Wheel angles wrap at +-pi: blend the shorter way round so that a wheel
// passing the wrap does not spin back for a moment.
double blend_angle(double a, double b, double f) {
  double d = std::remainder(b - a, 2 * kPi);
  double v = std::remainder(a + d * f, 2 * kPi);
  return std::clamp(v, -kPi, kPi);
}

}  // namespace

void blend_frames(const StateRecord& a, const StateRecord& b, double f, StateRecord* s) {
  const double c = std::clamp(f, 0.0, 1.0);
  for (int i = 0; i < 3; ++i) s->frame_position[i] = lerp(a.frame_position[i], b.frame_position[i], f);
  nlerp(a.frame_quaternion, b.frame_quaternion, c, s->frame_quaternion);
  s->steering_angle = lerp(a.steering_angle, b.steering_angle, c);
  s->fork_position = lerp(a.fork_position, b.fork_position, c);
}

StateRecord blend_states(const StateRecord& a, const StateRecord& b, double f) {
  double c = std::clamp(f, 0.0, 1.0);
  StateRecord s = c < 1 ? a : b;
  blend_frames(a, b, f, &s);
  for (int i = 0; i < 3; ++i) s.rider_offset[i] = lerp(a.rider_offset[i], b.rider_offset[i], f);
  nlerp(a.rider_quaternion, b.rider_quaternion, c, s.rider_quaternion);
  s.swingarm_angle = lerp(a.swingarm_angle, b.swingarm_angle, c);
  s.rider_slide = lerp(a.rider_slide, b.rider_slide, c);
  s.front_wheel_angle = blend_angle(a.front_wheel_angle, b.front_wheel_angle, c);
  s.rear_wheel_angle = blend_angle(a.rear_wheel_angle, b.rear_wheel_angle, c);
  s.throttle = lerp(a.throttle, b.throttle, c);
  s.engine_rpm = lerp(a.engine_rpm, b.engine_rpm, c);
  return s;
}

bool history_entries(const HistoryRing& ring, int step, HistoryEntry const** older_out,
                     HistoryEntry const** newer_out) {
  // One walk back from the newest entry: the newest before the step, and
  // how many entries there are when none is.
  int count = 0, before = -1;
  while (const HistoryEntry* e = history_entry_back(ring, count)) {
    if (e->step < step) {
      before = count;
      break;
    }
    ++count;
  }
  if (before < 0 && count == 0) return false;
  int older_i, newer_i;
  if (before < 0) {  // all at or after the step: the oldest two
    older_i = count - 1;
    newer_i = std::max(count - 2, 0);
  } else if (before == 0) {  // all before it: the newest two
    older_i = history_entry_back(ring, 1) ? 1 : 0;
    newer_i = 0;
  } else {
    older_i = before;
    newer_i = before - 1;
  }
  const HistoryEntry* older = history_entry_back(ring, older_i);
  const HistoryEntry* newer = history_entry_back(ring, newer_i);
  // No blend crosses a jump: on either side of it the entry on that side
  // stands alone.
  if (older != newer && newer->jump) {
    if (step < newer->step)
      newer = older;
    else
      older = newer;
  }
  *older_out = older;
  *newer_out = newer;
  return true;
}

double history_fraction(const HistoryEntry& older, const HistoryEntry& newer, int step) {
  const int64_t e = older.step, g = newer.step;
  if (!(e < step && e < g)) return 0;
  const int64_t s = std::min<int64_t>(step, g + kExtrapolationLimit);
  return static_cast<double>(s - e) / static_cast<double>(g - e);
}

bool interpolate_history(const HistoryRing& ring, int step, const StateScale& scale, int version,
                         HistoryPose* out) {
  const HistoryEntry *older, *newer;
  if (!history_entries(ring, step, &older, &newer)) return false;
  out->older = *older;
  out->newer = *newer;
  out->distance = std::max(newer->step - older->step, 1);
  StateRecord a = decode_state_record(older->state.data(), scale, version);
  if (older->step < step && older->step < newer->step) {
    StateRecord b = decode_state_record(newer->state.data(), scale, version);
    out->state = blend_states(a, b, history_fraction(*older, *newer, step));
  } else {
    out->state = a;
  }
  return true;
}
