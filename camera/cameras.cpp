/*
 * Moves and aims the cameras once per step and gives the eye and view axes a frame is drawn from.
 * track_camera_step picks a track camera or the free camera, aims it through aim_camera and flies
 * the free one, while orbit_camera_step changes the orbit that orbit_camera_view reads together
 * with the bike's pose. smoothed_ground_height keeps the free camera and the orbit eye above the
 * field, and look_at turns each eye and target into right, up and backward axes.
 */
#include "camera/cameras.h"

#include <algorithm>
#include <cmath>

#include "platform/units.h"
#include "race/laps.h"
#include "track/track.h"

namespace {

constexpr double kTwoPi = 2 * kPi;

// Maps any angle into [-pi, pi), and a NaN or infinite one to 0. For example, 3pi/2 gives
// fmod(5pi/2, 2pi) = pi/2, and less pi that is -pi/2. The sign fix is needed because fmod keeps
// the sign of its first argument.
double wrap(double a) {
  if (!std::isfinite(a)) return 0;
  a = std::fmod(a + kPi, kTwoPi);
  if (a < 0) a += kTwoPi;
  return a - kPi;
}

bool same_sign(double a, double b) { return a * b > 0; }

// Moves value towards wanted by at most limit.
double approach(double value, double wanted, double limit) {
  return value + std::clamp(wanted - value, -limit, limit);
}

double length3(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The throttle adds 80 per second and the front brake takes 80, capped at 100 either way. Drag of
// 60 per second then pulls the speed toward zero without crossing it, so a held throttle nets 20
// per second. Yaw 0 and pitch 0 fly along +z. A near-zero speed returns before the move, which
// also skips the lift to 2 above the ground.
void fly_free_camera(Cameras& c, const Terrain& ground, const double sums[kActionCount]) {
  double& s = c.free_speed;
  if (sums[ThrottleAction] > 0.5) s = std::min(s + 80 * kStep, 100.0);
  if (sums[FrontBrakeAction] > 0.5) s = std::max(s - 80 * kStep, -100.0);
  s = s > 0 ? std::max(s - 60 * kStep, 0.0) : std::min(s + 60 * kStep, 0.0);
  if (std::fabs(s) <= 0.0001) return;
  CameraRecord& f = c.free_camera;
  const double v = s * kStep;
  f.position[0] += std::sin(f.yaw) * std::cos(f.pitch) * v;
  f.position[1] += std::sin(f.pitch) * v;
  f.position[2] += std::cos(f.yaw) * std::cos(f.pitch) * v;
  if (!ground.heights.empty()) {
    f.position[1] = std::max(f.position[1], smoothed_ground_height(ground, f.position[0], f.position[2], 10) + 2);
  }
}

}  // namespace

// Rates start at zero, and framing comes from each camera's autofovsize. A current index past the
// new list goes to the first camera, or to the free camera (-1) when the track has none; -1 itself
// stays.
void cameras_use_track(Cameras& c, const Track& track) {
  c.track.clear();
  for (const TracksideCamera& t : track.cameras.cameras) {
    CameraRecord r;
    for (int i = 0; i < 3; ++i) r.position[i] = t.position[i];
    r.yaw = t.yaw;
    r.pitch = t.pitch;
    r.fov = t.fov;
    r.framing = t.autofovsize;
    c.track.push_back(r);
  }
  if (c.current >= static_cast<int>(c.track.size())) c.current = c.track.empty() ? -1 : 0;
}

void place_free_camera_above(Cameras& c, const double bike_position[3]) {
  for (int i = 0; i < 3; ++i) c.free_camera.position[i] = bike_position[i];
  c.free_camera.position[1] += kFreeCameraLift;
}

// A steer sum of 1 turns the orbit pi/512 per step. The throttle draws it in 1/64 per step down to
// 0.25, the front brake pushes it out with no limit, and the shift sum moves the height one unit
// per second.
void orbit_camera_step(OrbitState& orbit, const double sums[kActionCount]) {
  orbit.angle = wrap(orbit.angle + sums[SteerAction] * kPi / 512);
  if (sums[ThrottleAction] > 0.5) orbit.distance = std::max(orbit.distance - 1.0 / 64, 0.25);
  if (sums[FrontBrakeAction] > 0.5) orbit.distance += 1.0 / 64;
  orbit.height += kStep * sums[ShiftAction];
}

// With the auto camera, y0 and p0 point straight at the target, and the line of sight's rate comes
// from where the target will be one step later. That rate is added to the error only when both
// turn the same way, so a rate that would slow the closing of the error is dropped. The yaw error
// is wrapped and held to ±pi/2, and a cut makes the error zero.
void aim_camera(CameraRecord& cam, const double target[3], const double velocity[3], bool auto_camera, bool cut,
                const double sums[kActionCount]) {
  const double dt = kStep;
  double wanted_yaw_rate, wanted_pitch_rate;
  double y0 = cam.yaw, p0 = cam.pitch;
  if (auto_camera) {
    const double dx = target[0] - cam.position[0], dy = target[1] - cam.position[1], dz = target[2] - cam.position[2];
    const double mx = dx + velocity[0] * dt, my = dy + velocity[1] * dt, mz = dz + velocity[2] * dt;
    y0 = std::atan2(dx, dz);
    const double yaw_rate = std::clamp(wrap(std::atan2(mx, mz) - y0) / dt, -kTwoPi, kTwoPi);
    const double d = std::clamp(wrap(y0 - (cut ? y0 : cam.yaw)), -kPi / 2, kPi / 2);
    wanted_yaw_rate = same_sign(yaw_rate, d) ? d + yaw_rate : d;

    const double h = std::hypot(dx, dz);
    p0 = std::atan2(dy, h);
    const double pitch_rate = std::clamp(wrap(std::atan2(my, std::hypot(mx, mz)) - p0) / dt, -kTwoPi, kTwoPi);
    const double e = p0 - (cut ? p0 : cam.pitch);
    wanted_pitch_rate = e * kPi / 4 + (same_sign(pitch_rate, e) ? pitch_rate : 0);

    if (cam.framing > 0) {
      const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
      // At the camera itself any zoom is as good as another.
      if (distance > 0) {
        // For example, framing 10 at distance 10 gives 2·atan(1) = 90 degrees. Without a cut, the
        // fov closes on it at (2·gap + 1) degrees per second, which is fast for big gaps and still
        // finishes small ones.
        const double wanted = 2 * std::atan(cam.framing / distance) / kDegreesToRadians;
        cam.fov = cut ? wanted : approach(cam.fov, wanted, dt * (2 * std::fabs(wanted - cam.fov) + 1));
      }
    }
  } else {
    wanted_yaw_rate = sums[SteerAction] * 3 * kPi / 8;
    wanted_pitch_rate = sums[ShiftAction] * kPi / 4;
  }
  // A cut jumps straight to the wanted rates and to y0 and p0. Otherwise each rate changes by at
  // most pi radians per second each second, which smooths the turn.
  if (cut) {
    cam.yaw_rate = wanted_yaw_rate;
    cam.pitch_rate = wanted_pitch_rate;
  } else {
    cam.yaw_rate = approach(cam.yaw_rate, wanted_yaw_rate, dt * kPi);
    cam.pitch_rate = approach(cam.pitch_rate, wanted_pitch_rate, dt * kPi);
  }
  cam.yaw = wrap((cut ? y0 : cam.yaw) + dt * cam.yaw_rate);
  cam.pitch = std::clamp((cut ? p0 : cam.pitch) + dt * cam.pitch_rate, -kPi / 2, kPi / 2);
}

// The Sit/Dab toggle fires only on the step its sum rises past 0.5. The auto camera cuts only from
// one track camera to another, so it never moves the free camera (-1) onto a track camera. The
// free camera is aimed before it flies, and its fov is then reset to field_of_view.
void track_camera_step(Cameras& c, const Track& track, const CameraTarget& target, bool paused,
                       const double sums[kActionCount], double field_of_view) {
  const double sit = sums[SitDabAction];
  if (c.previous_sit <= 0.5 && sit > 0.5) c.auto_camera = !c.auto_camera;
  c.previous_sit = sit;

  bool cut = false;
  if (c.auto_camera) {
    int checkpoint = race_gate_checkpoint_index(track.gates, target.gates_passed);
    int camera = checkpoint >= 0 && checkpoint < kCameraGateMap ? track.cameras.gate_camera[checkpoint] : -1;
    if (camera >= static_cast<int>(c.track.size())) camera = -1;
    if (camera != -1 && c.current != -1 && camera != c.current) {
      c.current = camera;
      cut = true;
    }
  }
  if (c.current >= static_cast<int>(c.track.size())) c.current = -1;
  const double still[3] = {0, 0, 0};
  CameraRecord& cam = c.current < 0 ? c.free_camera : c.track[c.current];
  aim_camera(cam, target.position, paused ? still : target.velocity, c.auto_camera, cut, sums);
  if (c.current < 0) {
    fly_free_camera(c, track.terrain, sums);
    c.free_camera.fov = field_of_view;
  }
}

// Sample (i, j) sits at world (i·spacing, j·spacing) and is stored at j·size + i. Samples within r
// weigh 1, and beyond r the weight falls linearly to 0 over one spacing: with spacing 2 and r 10,
// a sample 11 away weighs (12 - 11) / 2 = 0.5. Indices clamp to the grid, so a point off the field
// reads the border, and with no weight at all the corner sample (i0, j0) is returned.
double smoothed_ground_height(const Terrain& t, double x, double z, double r) {
  if (t.heights.empty() || !(t.spacing > 0)) return 0;
  const double d = t.spacing;
  const int last = t.size - 1;
  auto index = [last](double v) {
    if (!(v > 0)) return 0;  // also NaN
    return v >= last ? last : static_cast<int>(v);
  };
  // A radius beyond the field would only repeat the border samples.
  r = std::clamp(std::isfinite(r) ? r : 0.0, 0.0, static_cast<double>(t.world_size));
  const int i0 = index(std::floor((x - r) / d)), i1 = index(std::ceil((x + r) / d));
  const int j0 = index(std::floor((z - r) / d)), j1 = index(std::ceil((z + r) / d));
  double sum = 0, weight = 0;
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      const double e = std::hypot(i * d - x, j * d - z);
      double w = e < r ? 1 : e < r + d ? (r + d - e) / d : 0;
      if (w <= 0) continue;
      sum += w * t.heights[static_cast<size_t>(j) * t.size + i];
      weight += w;
    }
  if (weight <= 0) return t.heights[static_cast<size_t>(j0) * t.size + i0];
  return sum / weight;
}

CameraView look_at(const double eye[3], const double target[3]) {
  CameraView v;
  double back[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
  double len = length3(back);
  if (!(len > 0)) back[0] = 0, back[1] = 0, back[2] = 1, len = 1;
  for (double& b : back) b /= len;
  // right = up x back, with the world's up; straight down keeps the last
  // sensible right.
  double right[3] = {back[2], 0, -back[0]};
  double rl = std::hypot(right[0], right[2]);
  // Looking straight up or down, the horizontal right vanishes and world +x is used instead. up =
  // back × right then completes the set, with right × up = back.
  if (rl < 1e-9) right[0] = 1, right[2] = 0, rl = 1;
  right[0] /= rl;
  right[2] /= rl;
  const double up[3] = {back[1] * right[2] - back[2] * right[1], back[2] * right[0] - back[0] * right[2],
                        back[0] * right[1] - back[1] * right[0]};
  for (int i = 0; i < 3; ++i) {
    v.eye[i] = eye[i];
    v.axes[0][i] = right[i];
    v.axes[1][i] = up[i];
    v.axes[2][i] = back[i];
  }
  return v;
}

CameraView orbit_camera_view(const OrbitState& orbit, const CameraTarget& b, const Terrain& ground,
                             const OrbitViewSettings& settings) {
  const double* R = b.rotation;
  const double* cc = orbit.chase_centre;
  double target[3];
  for (int i = 0; i < 3; ++i) target[i] = b.position[i] + R[3 * i] * cc[0] + R[3 * i + 1] * cc[1] + R[3 * i + 2] * cc[2];

  double eye[3], height;
  // In live mode, the eye trails the target along its horizontal heading, and a vertical body
  // falls back to -z. Unless rigid, the heading blends toward the horizontal velocity by p, which
  // is 0 up to speed 10 and 1 from 30: speed 20 gives p = 0.5. If heading and velocity cancel
  // there, the heading is kept.
  if (settings.live) {
    // The body's forward axis is its -z.
    double hx = -R[2], hz = -R[8];
    double hl = std::hypot(hx, hz);
    if (hl < 1e-9) hx = 0, hz = -1, hl = 1;
    hx /= hl;
    hz /= hl;
    double dx = hx, dz = hz;
    const double speed = std::hypot(b.velocity[0], b.velocity[2]);
    if (!settings.rigid && speed > 0) {
      const double vx = b.velocity[0] / speed, vz = b.velocity[2] / speed;
      const double p = speed >= 30 ? 1 : std::clamp((speed - 10) * 0.05, 0.0, 1.0);
      dx = hx + (vx - hx) * p;
      dz = hz + (vz - hz) * p;
      const double dl = std::hypot(dx, dz);
      if (dl < 1e-9) dx = hx, dz = hz;
      else dx /= dl, dz /= dl;
    }
    eye[0] = target[0] - dx * settings.distance;
    eye[2] = target[2] - dz * settings.distance;
    height = settings.height;
  } else {
    eye[0] = target[0] + std::sin(orbit.angle) * orbit.distance;
    eye[2] = target[2] + std::cos(orbit.angle) * orbit.distance;
    height = orbit.height;
  }
  // The eye sits height above the target, but never less than 5 above the ground smoothed over
  // radius 10.
  eye[1] = std::max(smoothed_ground_height(ground, eye[0], eye[2], 10) + 5, target[1] + height);
  return look_at(eye, target);
}
