/*
 * Keeps camera keys sorted by step and plays them back. Keys are inserted in step order and
 * deleted by nearest step. camera_path_at relies on that order to blend the two neighbouring keys
 * linearly in position, field of view and rotation quaternion. camera_key_axes turns a key's
 * quaternion into view axes.
 */
#include "camera/camera_keys.h"

#include <algorithm>
#include <cmath>

// The turn by yaw about the y axis composed with pitch about the x axis (pitch applied first),
// stored x, y, z, w.
void yaw_pitch_quaternion(double yaw, double pitch, double q[4]) {
  const double ca = std::cos(yaw / 2), sa = std::sin(yaw / 2);
  const double cb = std::cos(pitch / 2), sb = std::sin(pitch / 2);
  q[0] = ca * sb;
  q[1] = sa * cb;
  q[2] = -sa * sb;
  q[3] = ca * cb;
}

void add_camera_key(CameraKeys& k, const CameraKey& key) {
  // upper_bound places the new key after any keys with the same step, so equal steps keep their
  // insertion order.
  auto at = std::upper_bound(k.keys.begin(), k.keys.end(), key.step,
                             [](int step, const CameraKey& other) { return step < other.step; });
  k.keys.insert(at, key);
}

void delete_camera_key(CameraKeys& k, int step) {
  std::vector<CameraKey>& keys = k.keys;
  // With fewer than two keys, whatever is there is cleared, whatever the step.
  if (keys.size() < 2) {
    keys.clear();
    return;
  }
  size_t doomed;
  if (step < keys.front().step) {
    doomed = 0;
  } else if (step >= keys.back().step) {
    doomed = keys.size() - 1;
  } else {
    // The first key past the step, and the one before it.
    size_t next = 0;
    while (keys[next].step <= step) ++next;
    // The gaps are taken in long so that far-apart int steps cannot overflow. Keys at 10 and 20
    // with step 16 give before 6 and after 4, deleting 20; a tie at step 15 deletes 10.
    const long before = static_cast<long>(step) - keys[next - 1].step;
    const long after = static_cast<long>(keys[next].step) - step;
    doomed = after < before ? next : next - 1;
  }
  keys.erase(keys.begin() + static_cast<long>(doomed));
}

bool camera_path_at(const CameraKeys& k, int step, CameraKey* out) {
  const std::vector<CameraKey>& keys = k.keys;
  if (keys.empty()) return false;
  size_t next = 0;
  while (next < keys.size() && keys[next].step <= step) ++next;
  // Before the first key, or at or after the last, the end key is returned unchanged, with its own
  // step.
  if (next == 0 || next == keys.size()) {
    *out = keys[next == 0 ? 0 : keys.size() - 1];
    return true;
  }
  const CameraKey& a = keys[next - 1];
  const CameraKey& b = keys[next];
  const double span = static_cast<double>(b.step) - a.step;
  const double u = span > 0 ? std::clamp((static_cast<double>(step) - a.step) / span, 0.0, 1.0) : 0.0;
  CameraKey c = a;
  c.step = step;
  for (int i = 0; i < 3; ++i) c.position[i] = a.position[i] + (b.position[i] - a.position[i]) * u;
  c.fov = a.fov + (b.fov - a.fov) * u;
  double qa[4];
  double dot = 0;
  for (int i = 0; i < 4; ++i) dot += a.rotation[i] * b.rotation[i];
  // q and -q are the same turn; flipping a when the dot is negative blends the shorter way round.
  for (int i = 0; i < 4; ++i) qa[i] = dot < 0 ? -a.rotation[i] : a.rotation[i];
  double length = 0;
  for (int i = 0; i < 4; ++i) {
    c.rotation[i] = qa[i] + (b.rotation[i] - qa[i]) * u;
    length += c.rotation[i] * c.rotation[i];
  }
  length = std::sqrt(length);
  // Two opposite keys blended half way cancel: keep the earlier one's turn.
  if (length > 1e-12) {
    for (double& r : c.rotation) r /= length;
  } else {
    for (int i = 0; i < 4; ++i) c.rotation[i] = a.rotation[i];
  }
  *out = c;
  return true;
}

void camera_key_axes(const CameraKey& key, double axes[3][3]) {
  double x = key.rotation[0], y = key.rotation[1], z = key.rotation[2], w = key.rotation[3];
  const double n = std::sqrt(x * x + y * y + z * z + w * w);
  // A zero quaternion is read as no turn.
  if (n > 1e-12) {
    x /= n, y /= n, z /= n, w /= n;
  } else {
    x = y = z = 0, w = 1;
  }
  const double m[3][3] = {
      {1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
      {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
      {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)},
  };
  // The half turn about the vertical negates the first and third rows; the
  // view's axes are the columns of what is left.
  const double flip[3] = {-1, 1, -1};
  for (int axis = 0; axis < 3; ++axis)
    for (int i = 0; i < 3; ++i) axes[axis][i] = flip[i] * m[i][axis];
}
