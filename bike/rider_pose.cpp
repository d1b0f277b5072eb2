#include "bike/rider_pose.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>

#include "platform/units.h"
#include "track/terrain.h"

namespace {

Vec3 v3(const double* p) { return {p[0], p[1], p[2]}; }
Vec3 v3(const float* p) { return {p[0], p[1], p[2]}; }
void put(Vec3 a, double* out) {
  out[0] = a.x;
  out[1] = a.y;
  out[2] = a.z;
}

// A point of the body's own coordinates (its BikeInfo position is the
// origin) in the world, and a direction.
Vec3 to_world(const BodyPose& b, Vec3 local) {
  const double l[3] = {local.x, local.y, local.z};
  double w[3];
  body_point_to_world(b, l, w);
  return v3(w);
}
Vec3 turn(const BodyPose& b, Vec3 d) {
  const double* r = b.rotation;
  return {r[0] * d.x + r[1] * d.y + r[2] * d.z, r[3] * d.x + r[4] * d.y + r[5] * d.z,
          r[6] * d.x + r[7] * d.y + r[8] * d.z};
}
Vec3 axis(const BodyPose& b, int j) { return {b.rotation[j], b.rotation[3 + j], b.rotation[6 + j]}; }

// A unit vector along v, or `fallback` when v has no length to speak of.
Vec3 unit_or(Vec3 v, Vec3 fallback) {
  const double l = length(v);
  return l > 1e-12 && std::isfinite(l) ? v * (1 / l) : fallback;
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

double ground_height(const Terrain* ground, Vec3 p) {
  return ground ? terrain_height_at(*ground, static_cast<float>(p.x), static_cast<float>(p.z)) : -1e9;
}

// The velocity of a body at a world point, from its motion.
Vec3 point_velocity(dBodyID body, Vec3 p) {
  dVector3 v;
  dBodyGetPointVel(body, p.x, p.y, p.z, v);
  return vec3_of(v);
}

// Writes a rotation with columns x, y, z (row-major) as floats.
void put_columns(Vec3 x, Vec3 y, Vec3 z, float* r) {
  const Vec3 c[3] = {x, y, z};
  for (int j = 0; j < 3; ++j) {
    r[j] = static_cast<float>(c[j].x);
    r[3 + j] = static_cast<float>(c[j].y);
    r[6 + j] = static_cast<float>(c[j].z);
  }
}

}  // namespace

RiderFeet riderFootPoints(const BikeInfo& info, const BikeDrawPose& pose, const Terrain* ground) {
  const RiderGeometry& g = info.rider;
  const BodyPose& frame = pose.body[kBodyFrame];
  const BodyPose& rider = pose.body[kBodyRider];
  const int T = pose.crash_timer;
  RiderFeet feet;
  Vec3 peg[2] = {v3(g.left_footpeg), v3(g.right_footpeg)};
  if (T > 0) {
    // Thrown off: the feet leave the pegs outward, up and back.
    const double f = std::clamp(T, 1, 128) / 128.0;
    const double a = clamp01(2 * (f - 0.5)) / 2, b = clamp01(2 * f), c = clamp01(4 * f / 3);
    peg[0] = peg[0] + Vec3{-a, 1.75 * b, c};
    peg[1] = peg[1] + Vec3{a, 1.75 * b, c};
  }
  for (int k = 0; k < 2; ++k) feet.point[k] = to_world(frame, peg[k]);

  const double d = pose.dab;
  if (d != 0 && T <= 127) {
    const Vec3 hip[2] = {to_world(rider, v3(g.left_hip)), to_world(rider, v3(g.right_hip))};
    const Vec3 forward = -axis(frame, 2);
    const double s = clamp01(dot(v3(frame.velocity), forward) / 15);
    const double r = std::isfinite(pose.roll) ? pose.roll : 0;
    const double k = clamp01(std::fabs(r) * 4 / kPi);
    const double e = (1.25 * s - 0.25) * k * 2.5;
    // Both feet go down when the bike is upright, the low side's alone when
    // it leans.
    const bool down[2] = {r > -0.1, r < 0.1};
    const double w[2] = {1 - clamp01((r + 0.5) * 2.5) * (1 - d), 1 - clamp01((0.5 - r) * 2.5) * (1 - d)};
    for (int f = 0; f < 2; ++f) {
      if (!down[f]) continue;
      Vec3 spot = hip[f] + (hip[1 - f] - hip[f]) * (k / 2 - 0.5) + forward * e;
      spot.y = ground_height(ground, spot) + 0.125;
      if (!ground) spot = feet.point[f];
      feet.point[f] = feet.point[f] + (spot - feet.point[f]) * w[f];
      feet.weight[f] = w[f];
    }
  }

  if (T > 0) {
    // Right after the fall the feet are where they flew; they come back to
    // the pegs as the timer runs down to 64.
    const double gain = std::clamp(2 * T - 128, 1, 128) / 128.0;
    for (int f = 0; f < 2; ++f) {
      feet.point[f] = feet.point[f] + (v3(pose.free_feet[f]) - feet.point[f]) * gain;
      feet.weight[f] = 1;
    }
  }
  return feet;
}

void updateRiderPose(Bike& bike, const Terrain* ground) {
  if (!bike.body[kBodyFrame] || !bike.body[kBodyRider]) return;
  if (bike.presence <= 0.25f) bike.assist.dab = std::max(0.0f, bike.assist.dab - float(4 * kStep));
  dBodyID rider = bike.body[kBodyRider];
  CrashState& c = bike.crash;
  if (c.timer < 1) {
    const RiderFeet feet = riderFootPoints(bike.info, bike_draw_pose(bike), ground);
    for (int f = 0; f < 2; ++f) {
      if (!is_finite(feet.point[f])) continue;
      put(feet.point[f], c.feet[f]);
      put(point_velocity(rider, feet.point[f]), c.foot_velocities[f]);
    }
    return;
  }
  const RiderGeometry& g = bike.info.rider;
  const BodyPose body = body_pose(bike, kBodyRider);
  const Vec3 hip[2] = {to_world(body, v3(g.left_hip)), to_world(body, v3(g.right_hip))};
  const Vec3 down = turn(body, {0, -1, 0});
  const Vec3 plane = hip[0] + down;
  const double reach = g.thigh_length + g.shin_length;
  for (int f = 0; f < 2; ++f) {
    Vec3 p = v3(c.feet[f]), v = v3(c.foot_velocities[f]);
    p = p + v * kStep;
    v.y -= kGravity * kStep;
    const double floor = ground_height(ground, p) + 0.25;
    if (p.y < floor) {
      p.y = floor;
      v = {};
    }
    v = v * 0.9375;
    // The leg holds the foot within its reach of the hip.
    const Vec3 out = p - hip[f];
    const double l = length(out);
    if (l > reach && std::isfinite(l)) {
      const Vec3 n = out * (1 / l);
      p = hip[f] + n * reach;
      v = v + n * (dot(point_velocity(rider, hip[f]), n) - dot(v, n));
    }
    // And below the hips.
    const double above = dot(down, p - plane);
    if (above < 0) {
      p = p - down * above;
      v = v + down * (dot(point_velocity(rider, p), down) - dot(v, down));
    }
    // Moving onto the plane can carry the foot back out of the leg's
    // reach: then it is drawn in across the plane (toward the point below
    // the hip), keeping both.
    const Vec3 from_hip = p - hip[f];
    if (length(from_hip) > reach) {
      const double a = std::min(dot(from_hip, down), reach);
      const Vec3 across = from_hip - down * dot(from_hip, down);
      const double al = length(across), room = std::sqrt(std::max(0.0, reach * reach - a * a));
      p = hip[f] + down * a + (al > room && al > 0 ? across * (room / al) : across);
    }
    if (!is_finite(p) || !is_finite(v)) continue;
    put(p, c.feet[f]);
    put(v, c.foot_velocities[f]);
  }
}

Vec3 solveLimb(Vec3 root, Vec3 end, double first, double second, Vec3 hint) {
  const Vec3 to_end = end - root;
  const double full = length(to_end);
  // With the end on the root the direction is the hint's.
  const Vec3 n = unit_or(to_end, unit_or(hint - root, {0, -1, 0}));
  const double folded = std::fabs(first - second);
  double s = std::min(std::isfinite(full) ? full : 0.0, 0.95 * (first + second));
  s = std::max(s, std::max(folded, 1e-9));
  const double a = (s * s + first * first - second * second) / (2 * s);
  const double q = std::sqrt(std::max(0.0, first * first - a * a));
  Vec3 m = hint - root;
  m = m - n * dot(m, n);
  // A hint on the line gives no side: any perpendicular will do.
  const Vec3 any = std::fabs(n.x) < 0.9 ? cross(n, {1, 0, 0}) : cross(n, {0, 1, 0});
  m = unit_or(m, unit_or(any, {0, 0, 1}));
  return root + n * a + m * q;
}

BodyPose rider_drawn_pose(const BikeInfo& info, const BikeDrawPose& pose) {
  const RiderGeometry& g = info.rider;
  BodyPose rider = pose.body[kBodyRider];
  const Vec3 shoulder = to_world(rider, {0, g.left_shoulder[1], g.left_shoulder[2]});
  const Vec3 grip = to_world(pose.body[kBodyForkUpper], {0, g.left_grip[1], g.left_grip[2]});
  const double h = clamp01(1.25 - length(shoulder - grip));
  if (!(h > 0)) return rider;
  const Vec3 hip = to_world(rider, v3(g.left_hip));
  const Vec3 x = axis(rider, 0);
  Vec3 y = unit_or(axis(rider, 1) + axis(rider, 2) * (0.375 * h), axis(rider, 1));
  const Vec3 z = unit_or(cross(x, y), axis(rider, 2));
  y = cross(z, x);
  const Vec3 cols[3] = {x, y, z};
  for (int j = 0; j < 3; ++j) {
    rider.rotation[j] = cols[j].x;
    rider.rotation[3 + j] = cols[j].y;
    rider.rotation[6 + j] = cols[j].z;
  }
  // The left hip keeps its place.
  const Vec3 moved = to_world(rider, v3(g.left_hip));
  put(v3(rider.position) + (hip - moved), rider.position);
  return rider;
}

RiderSkeleton rider_bones(const BikeInfo& info, const BikeDrawPose& pose, const RiderFeet& feet) {
  const RiderGeometry& g = info.rider;
  RiderSkeleton s;
  s.rider = rider_drawn_pose(info, pose);
  const BodyPose& rider = s.rider;
  const BodyPose& fork = pose.body[kBodyForkUpper];
  const Vec3 shoulder_local[2] = {v3(g.left_shoulder), v3(g.right_shoulder)};
  const Vec3 hip_local[2] = {v3(g.left_hip), v3(g.right_hip)};
  for (int k = 0; k < 2; ++k) {
    s.shoulder[k] = to_world(rider, shoulder_local[k]);
    s.hip[k] = to_world(rider, hip_local[k]);
    s.foot[k] = feet.point[k];
  }
  s.grip[0] = to_world(fork, v3(g.left_grip));
  s.grip[1] = to_world(fork, v3(g.right_grip));

  // Elbows point back, out and down (the right one lower as the throttle
  // opens, either one lower when its shoulder is the lower one); knees
  // point forward and out.
  const double delta = s.shoulder[1].y - s.shoulder[0].y;
  const Vec3 G = s.grip[1] - s.grip[0];
  const Vec3 ls = shoulder_local[0], rs = shoulder_local[1];
  const Vec3 arm_hint[2] = {
      to_world(rider, {ls.x - 0.5, ls.y - 1 - 1.5 * std::max(delta, 0.0), ls.z + 2}) - G,
      to_world(rider, {rs.x + 0.5, rs.y - 0.9 - 0.125 * pose.throttle - 1.5 * std::max(-delta, 0.0), rs.z + 2}) + G};
  const Vec3 leg_hint[2] = {to_world(rider, hip_local[0] + Vec3{-0.5, 0, -2}),
                            to_world(rider, hip_local[1] + Vec3{0.5, 0, -2})};
  for (int k = 0; k < 2; ++k) {
    s.elbow[k] = solveLimb(s.shoulder[k], s.grip[k], g.upper_arm_length, g.forearm_length, arm_hint[k]);
    s.knee[k] = solveLimb(s.hip[k], s.foot[k], g.thigh_length, g.shin_length, leg_hint[k]);
  }

  const Vec3 torso = turn(rider, {0, g.left_shoulder[1] - g.left_hip[1], g.left_shoulder[2] - g.left_hip[2]});
  const Vec3 H = s.hip[1] - s.hip[0];
  const Vec3 bx = axis(rider, 0), by = axis(rider, 1), bz = axis(rider, 2);
  auto set = [&](int bone, Vec3 t, Vec3 x, Vec3 y, Vec3 z) {
    s.translations[3 * bone] = static_cast<float>(t.x);
    s.translations[3 * bone + 1] = static_cast<float>(t.y);
    s.translations[3 * bone + 2] = static_cast<float>(t.z);
    put_columns(x, y, z, s.rotations + 9 * bone);
  };
  // Arms: x along the bone; the forearm rolls with the bars, the upper arm
  // with the torso.
  for (int k = 0; k < 2; ++k) {
    const double side = k == 0 ? -1 : 1;
    const Vec3 across = (s.grip[k] - s.grip[1 - k]);
    Vec3 x = unit_or((s.grip[k] - s.elbow[k]) * side, bx);
    Vec3 y = unit_or(cross(across, x), by);
    set(k, s.elbow[k], x, y, cross(x, y));
    x = unit_or((s.elbow[k] - s.shoulder[k]) * side, bx);
    Vec3 z = unit_or(cross(x, torso), bz);
    set(2 + k, s.shoulder[k], x, cross(z, x), z);
  }
  // Legs: y up the bone; the shin turns toward the plane of the bent leg as
  // the foot takes weight.
  for (int k = 0; k < 2; ++k) {
    const Vec3 y = unit_or(s.knee[k] - s.foot[k], by);
    const Vec3 N = cross(s.hip[k] - s.knee[k], s.foot[k] - s.knee[k]);
    const Vec3 reference = length_squared(N) >= 0.001 ? H + (N - H) * feet.weight[k] : H;
    Vec3 z = unit_or(cross(reference, y), bz);
    set(4 + k, s.knee[k], cross(y, z), y, z);
    const Vec3 ty = unit_or(s.hip[k] - s.knee[k], by);
    z = unit_or(cross(H, ty), bz);
    set(6 + k, s.hip[k], cross(ty, z), ty, z);
  }
  // Pelvis: from the middle of the hips toward the middle of the shoulders.
  const Vec3 base = to_world(rider, {0, g.left_hip[1], g.left_hip[2]});
  const Vec3 top = to_world(rider, {0, g.left_shoulder[1], g.left_shoulder[2]});
  const Vec3 py = unit_or(top - base, by);
  set(8, base, bx, py, cross(bx, py));
  return s;
}

HeadPose rider_head_pose(const BikeInfo& info, const BodyPose& rider) {
  HeadPose head;
  head.position = to_world(rider, v3(info.rider.head));
  const Vec3 Y = axis(rider, 1), Z = axis(rider, 2);
  Vec3 v = v3(rider.velocity);
  if (!is_finite(v)) v = {};
  // Riding backward the head still looks ahead along the body.
  if (dot(v, Z) >= 0) v = v - Z * dot(v, Z);
  Vec3 w = Z - v;
  const double wl = length(w);
  if (wl < 32) w = Z + (w - Z) * (wl / 32);
  const double L = std::hypot(w.x, w.z);
  Vec3 b = unit_or({w.x, std::max(0.0, L * (60 - L) * 7 / 1200) + L / 4, w.z}, Z);
  const double root = std::sqrt(3.25);
  const Vec3 U = (Y * 1.5 - Z) * (1 / root), B = (Y * 1.5 + Z) * (1 / root);
  // The up target: U turned toward the world's up by at most 0.5.
  Vec3 P;
  const Vec3 lift = Vec3{0, 1, 0} - U;
  const double ll = length(lift);
  P = ll > 0.5 ? U + lift * (0.5 / ll) : Vec3{0, 1, 0};
  // The cone: up and down count three times.
  b = b + U * (2 * dot(b, U));
  const Vec3 off = b - B;
  const double ol = length(off);
  if (ol > 0.75) b = B + off * (0.75 / ol);
  b = b - U * (dot(b, U) * 2 / 3);
  const Vec3 z = unit_or(b, Z);
  const Vec3 x = unit_or(cross(P, z), axis(rider, 0));
  const Vec3 y = unit_or(cross(z, x), Y);
  const Vec3 cols[3] = {x, y, z};
  for (int j = 0; j < 3; ++j) {
    head.rotation[j] = cols[j].x;
    head.rotation[3 + j] = cols[j].y;
    head.rotation[6 + j] = cols[j].z;
  }
  return head;
}
