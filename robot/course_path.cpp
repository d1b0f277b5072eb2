#include "robot/course_path.h"

#include <algorithm>
#include <cmath>

#include "platform/units.h"
#include "track/terrain.h"
#include "track/tileinfo.h"
#include "track/timing_gates.h"

namespace {

constexpr double kStraightOut = 30;  // feet
// A curve moved sideways eases into its offset over this (feet).
constexpr double kOffsetEaseIn = 60;
// A curve moved towards the inside of its turns goes the whole way where
// the turn over kCornerSpan samples (feet) either side is this tight
// (radius, feet), and part of the way in gentler ones.
constexpr int kCornerSpan = 25;
constexpr double kCornerFull = 80;
// No point of a path asks for less than this, so a robot standing on it
// still rides on.
constexpr double kCrawl = 6;   // ft/s
// The grip the pace's cornering is for: hard-pack's friction.
constexpr double kPaceGrip = 1.1;

// Heights along the curve are averaged over this many samples (about a
// foot each) either side, and the crest's bend measured over twice this.
constexpr int kCrestSmooth = 3;
constexpr int kCrestSpan = 4;
// The share of gravity a crest may take off the tyres: some is kept, so a
// bump on the crest does not throw the bike.
constexpr double kCrestHold = 0.8;

struct P2 {
  double x, z;
};

// The race gates' centres in the order a rider meets them.
std::vector<P2> gate_points(const TimingGates& g, int laps) {
  std::vector<P2> out;
  auto add = [&](int reference) {
    const Checkpoint& c = g.checkpoints[lap_gate(reference) % g.checkpoints.size()];
    out.push_back({c.position[0], c.position[2]});
  };
  for (int r : g.first_lap) add(r);
  for (int lap = 1; lap < laps; ++lap)
    for (int r : g.normal_lap) add(r);
  return out;
}

// One piece of a centripetal Catmull-Rom curve, from p1 to (not
// including) p2, sampled about every foot. The centripetal form keeps
// waypoints at very different spacings (a point just past the grid, then
// a gate far off) from tying the curve in a loop.
void smooth_piece(const P2& p0, const P2& p1, const P2& p2, const P2& p3, std::vector<P2>& out) {
  auto knot = [](const P2& a, const P2& b) { return std::sqrt(std::max(std::hypot(b.x - a.x, b.z - a.z), 1e-3)); };
  const double t0 = 0, t1 = t0 + knot(p0, p1), t2 = t1 + knot(p1, p2), t3 = t2 + knot(p2, p3);
  const int sub = std::max(1, static_cast<int>(std::hypot(p2.x - p1.x, p2.z - p1.z)));
  for (int q = 0; q < sub; ++q) {
    const double t = t1 + (t2 - t1) * q / sub;
    auto lerp = [](const P2& a, const P2& b, double ta, double tb, double t) {
      const double f = (t - ta) / (tb - ta);
      return P2{a.x + (b.x - a.x) * f, a.z + (b.z - a.z) * f};
    };
    const P2 a1 = lerp(p0, p1, t0, t1, t), a2 = lerp(p1, p2, t1, t2, t), a3 = lerp(p2, p3, t2, t3, t);
    const P2 b1 = lerp(a1, a2, t0, t2, t), b2 = lerp(a2, a3, t1, t3, t);
    out.push_back(lerp(b1, b2, t1, t2, t));
  }
}

// The curve through the points, sampled about every foot; past either
// end it continues straight.
std::vector<P2> smooth(const std::vector<P2>& w) {
  std::vector<P2> out;
  const int n = static_cast<int>(w.size());
  for (int k = 0; k + 1 < n; ++k) {
    const P2& p1 = w[k];
    const P2& p2 = w[k + 1];
    const P2 p0 = k > 0 ? w[k - 1] : P2{2 * p1.x - p2.x, 2 * p1.z - p2.z};
    const P2 p3 = k + 2 < n ? w[k + 2] : P2{2 * p2.x - p1.x, 2 * p2.z - p1.z};
    smooth_piece(p0, p1, p2, p3, out);
  }
  if (n > 0) out.push_back(w.back());
  return out;
}

// The signed curvature at each sample of a polyline (per foot; 0 at the
// ends and where two samples coincide): the turn between its two segments
// over their mean length.
std::vector<double> curvature_of(const std::vector<P2>& c) {
  const int n = static_cast<int>(c.size());
  std::vector<double> out(n, 0);
  for (int k = 1; k + 1 < n; ++k) {
    const double ax = c[k].x - c[k - 1].x, az = c[k].z - c[k - 1].z;
    const double bx = c[k + 1].x - c[k].x, bz = c[k + 1].z - c[k].z;
    const double la = std::hypot(ax, az), lb = std::hypot(bx, bz);
    if (la > 0 && lb > 0) out[k] = std::atan2(ax * bz - az * bx, ax * bx + az * bz) / (0.5 * (la + lb));
  }
  return out;
}

// The grip of the ground at a place relative to what the pace is for.
double grip_at(const Terrain& ground, double x, double z) {
  if (ground.heights.empty() || ground.tile_types.empty()) return 1;
  const TileType& tile = terrain_tile_type_at(ground, static_cast<float>(x), static_cast<float>(z));
  const double mu = tile.friction[0].value;
  return std::isfinite(mu) ? std::clamp(mu / kPaceGrip, 0.25, 1.0) : 1;
}

// Over a crest the ground falls away from a bike faster than gravity pulls
// it down once v^2 times the crest's curvature exceeds g: it flies, and in
// the air it can neither turn nor brake. The limit keeps the bike on the
// ground over every crest, jump lips included (jumps are rolled until
// riding them shows they can be taken faster).
void crest_limits(CourseCurve& c, const Terrain& ground) {
  const int n = c.size();
  if (ground.heights.empty() || n < 2 * kCrestSpan + 1) return;
  std::vector<double> h(n), smooth(n);
  for (int k = 0; k < n; ++k) h[k] = terrain_height_at(ground, static_cast<float>(c.x[k]), static_cast<float>(c.z[k]));
  for (int k = 0; k < n; ++k) {
    double sum = 0;
    int count = 0;
    for (int q = std::max(0, k - kCrestSmooth); q <= std::min(n - 1, k + kCrestSmooth); ++q) sum += h[q], ++count;
    smooth[k] = sum / count;
  }
  for (int k = kCrestSpan; k + kCrestSpan < n; ++k) {
    const double a = c.s[k] - c.s[k - kCrestSpan], b = c.s[k + kCrestSpan] - c.s[k];
    if (!(a > 0 && b > 0)) continue;
    // Second derivative of the height along the curve; negative over a crest.
    const double slope_in = (smooth[k] - smooth[k - kCrestSpan]) / a;
    const double slope_out = (smooth[k + kCrestSpan] - smooth[k]) / b;
    const double bend = -(slope_out - slope_in) / (0.5 * (a + b));
    if (bend > 1e-6) c.limit[k] = std::min(c.limit[k], std::sqrt(kGravity * kCrestHold / bend));
  }
}

// The curve moved `offset` feet to the left of the direction of travel
// (negative: to the right) and `corner` feet towards the inside of its
// turns (negative: the outside), eased in over the first stretch so it
// still starts where the rider stands, and never by more than half the
// radius of a turn on its inside, so it does not tie itself in a knot
// there.
std::vector<P2> shifted(const std::vector<P2>& c, double offset, double corner) {
  const int n = static_cast<int>(c.size());
  if ((offset == 0 && corner == 0) || n < 3) return c;
  const std::vector<double> turn = curvature_of(c);
  // The turn over about 50 ft around each sample, so a line swings over
  // to the inside before the turn and back out after it, not at a kink.
  std::vector<double> wide(n, 0);
  if (corner != 0) {
    double sum = 0;
    int lo = 0, hi = -1;
    for (int k = 0; k < n; ++k) {
      while (hi < std::min(n - 1, k + kCornerSpan)) sum += turn[++hi];
      while (lo < k - kCornerSpan) sum -= turn[lo++];
      wide[k] = sum / (hi - lo + 1);
    }
  }
  std::vector<P2> out(c);
  double along = 0;
  for (int k = 0; k < n; ++k) {
    if (k > 0) along += std::hypot(c[k].x - c[k - 1].x, c[k].z - c[k - 1].z);
    const P2& a = c[std::max(k - 2, 0)];
    const P2& b = c[std::min(k + 2, n - 1)];
    const double l = std::hypot(b.x - a.x, b.z - a.z);
    if (!(l > 0)) continue;
    // Left of a heading (hx, hz) seen from above with y up: (hz, -hx).
    const double lx = (b.z - a.z) / l, lz = -(b.x - a.x) / l;
    double bend = 0;
    for (int q = std::max(0, k - 8); q <= std::min(n - 1, k + 8); ++q) bend = std::max(bend, std::fabs(turn[q]));
    // A left turn has negative curvature: its inside is to the left. Full
    // from a turn of radius kCornerFull in, less for gentler ones.
    const double inside = std::clamp(-wide[k] * kCornerFull, -1.0, 1.0);
    double e = (offset + corner * inside) * std::min(1.0, along / kOffsetEaseIn);
    // Either side of a tight turn: no more than half its radius.
    if (bend > 1e-6) e = std::clamp(e, -0.5 / bend, 0.5 / bend);
    out[k] = {c[k].x + lx * e, c[k].z + lz * e};
  }
  return out;
}

// A smooth curve through the waypoints, a little past the last one, with
// the speed each sample allows.
CourseCurve curve_through(std::vector<P2> way, const Terrain& ground, const Pace& pace, double start_speed,
                          double offset = 0, double corner = 0) {
  CourseCurve out;
  // A little past the last gate, so the finish line is crossed.
  if (way.size() >= 2) {
    const P2& a = way[way.size() - 2];
    const P2& b = way.back();
    const double l = std::hypot(b.x - a.x, b.z - a.z);
    if (l > 0) way.push_back({b.x + (b.x - a.x) / l * 60, b.z + (b.z - a.z) / l * 60});
  }
  const std::vector<P2> c = shifted(smooth(way), offset, corner);
  const int n = static_cast<int>(c.size());
  if (n < 3) return out;

  out.x.resize(n);
  out.z.resize(n);
  out.s.assign(n, 0);
  for (int k = 0; k < n; ++k) out.x[k] = c[k].x, out.z[k] = c[k].z;
  for (int k = 1; k < n; ++k) out.s[k] = out.s[k - 1] + std::hypot(c[k].x - c[k - 1].x, c[k].z - c[k - 1].z);
  const std::vector<double> curvature = curvature_of(c);
  // A moving average keeps a single kink from stopping the rider.
  out.limit.assign(n, pace.top_speed);
  for (int k = 0; k < n; ++k) {
    double sum = 0;
    int count = 0;
    for (int q = std::max(0, k - 8); q <= std::min(n - 1, k + 8); ++q) sum += curvature[q], ++count;
    const double a = std::fabs(sum / count);
    if (a > 1e-6) out.limit[k] = std::min(out.limit[k], std::sqrt(pace.sideways * grip_at(ground, c[k].x, c[k].z) / a));
  }
  crest_limits(out, ground);
  out.scale.assign(n, 1.0);
  out.start_speed = start_speed;
  return out;
}

// The speed at every sample: the limits, reached and left at the pace's
// acceleration and braking.
std::vector<double> curve_speeds(const CourseCurve& c, const Pace& pace) {
  const int n = c.size();
  std::vector<double> v(n);
  for (int k = 0; k < n; ++k) v[k] = std::max(c.limit[k] * c.scale[k], kCrawl);
  v[0] = std::min(v[0], c.start_speed);
  for (int k = 1; k < n; ++k) v[k] = std::min(v[k], std::sqrt(v[k - 1] * v[k - 1] + 2 * pace.accelerate * (c.s[k] - c.s[k - 1])));
  for (int k = n - 2; k >= 0; --k) v[k] = std::min(v[k], std::sqrt(v[k + 1] * v[k + 1] + 2 * pace.brake * (c.s[k + 1] - c.s[k])));
  return v;
}

int slow_down_within(CourseCurve& c, double x, double z, double hx, double hz, double factor, double before,
                     double after, double same_place) {
  const int n = c.size();
  int passes = 0;
  for (int k = 1; k + 1 < n; ++k) {
    const double d = std::hypot(c.x[k] - x, c.z[k] - z);
    if (d > same_place) continue;
    // The nearest sample of this pass: nearer than both neighbours.
    if (d > std::hypot(c.x[k - 1] - x, c.z[k - 1] - z) || d >= std::hypot(c.x[k + 1] - x, c.z[k + 1] - z)) continue;
    const double tx = c.x[k + 1] - c.x[k - 1], tz = c.z[k + 1] - c.z[k - 1];
    if (tx * hx + tz * hz < 0) continue;  // passing the other way
    ++passes;
    for (int q = k; q >= 0 && c.s[k] - c.s[q] <= before; --q) c.scale[q] *= factor;
    for (int q = k + 1; q < n && c.s[q] - c.s[k] <= after; ++q) c.scale[q] *= factor;
  }
  return passes;
}

}  // namespace

CourseStretch course_into_gate(const TimingGates& g, int gate) {
  CourseStretch out;
  if (g.checkpoints.empty() || g.first_lap.empty() || g.normal_lap.empty() || gate < 0) return out;
  const int first = static_cast<int>(g.first_lap.size()), normal = static_cast<int>(g.normal_lap.size());
  auto checkpoint = [&](int race_gate) -> const Checkpoint& {
    const int reference = race_gate < first ? g.first_lap[race_gate] : g.normal_lap[(race_gate - first) % normal];
    return g.checkpoints[std::clamp(lap_gate(reference), 0, static_cast<int>(g.checkpoints.size()) - 1)];
  };
  auto centre = [&](int race_gate) {
    const Checkpoint& c = checkpoint(race_gate);
    return P2{c.position[0], c.position[2]};
  };
  const Checkpoint& into = checkpoint(gate);
  std::vector<P2> samples;
  double from_radius = into.radius;
  if (gate == 0) {
    // The way out of the grid: straight along the first gate's direction.
    const double l = std::hypot(into.direction[0], into.direction[2]);
    const double dx = l > 1e-6 ? into.direction[0] / l : 0, dz = l > 1e-6 ? into.direction[2] / l : -1;
    for (int k = 60; k > 0; --k) samples.push_back({into.position[0] - dx * k, into.position[2] - dz * k});
  } else {
    const P2 p1 = centre(gate - 1), p2 = centre(gate);
    const P2 p0 = gate >= 2 ? centre(gate - 2) : P2{2 * p1.x - p2.x, 2 * p1.z - p2.z};
    const P2 p3 = centre(gate + 1);
    smooth_piece(p0, p1, p2, p3, samples);
    from_radius = checkpoint(gate - 1).radius;
  }
  samples.push_back({into.position[0], into.position[2]});
  const int n = static_cast<int>(samples.size());
  for (int k = 0; k < n; ++k) {
    const P2& a = samples[std::max(k - 1, 0)];
    const P2& b = samples[std::min(k + 1, n - 1)];
    const double l = std::hypot(b.x - a.x, b.z - a.z);
    if (!(l > 1e-9)) continue;
    const double f = n > 1 ? static_cast<double>(k) / (n - 1) : 1;
    out.x.push_back(samples[k].x);
    out.z.push_back(samples[k].z);
    out.hx.push_back((b.x - a.x) / l);
    out.hz.push_back((b.z - a.z) / l);
    out.half_width.push_back(std::max(0.0, from_radius + (into.radius - from_radius) * f));
  }
  return out;
}

Pace skill_pace(int skill, double share) {
  Pace p;
  const double scale[] = {0.72, 0.86, 1.0};
  const double s = scale[std::clamp(skill, 0, 2)] * (std::isfinite(share) ? std::clamp(share, 0.5, 1.5) : 1.0);
  p.top_speed *= s;
  p.sideways *= s * s;
  p.accelerate *= s;
  return p;
}

std::vector<LinePoint> course_points(const CourseCurve& c, const Terrain& ground, const Pace& pace) {
  const int n = c.size();
  if (n < 3) return {};
  const std::vector<double> v = curve_speeds(c, pace);
  // One point every quarter second of riding at those speeds.
  std::vector<LinePoint> out;
  double t_next = 0, t = 0;
  for (int k = 0; k + 1 < n; ++k) {
    const double ds = c.s[k + 1] - c.s[k];
    const double mean = std::max(0.5 * (v[k] + v[k + 1]), 2.0);
    const double dt = ds / mean;
    while (t_next <= t + dt) {
      const double f = dt > 0 ? (t_next - t) / dt : 0;
      LinePoint p;
      const double x = c.x[k] + f * (c.x[k + 1] - c.x[k]), z = c.z[k] + f * (c.z[k + 1] - c.z[k]);
      const double speed = std::max(v[k] + f * (v[k + 1] - v[k]), kCrawl);
      p.position[0] = static_cast<float>(x);
      p.position[2] = static_cast<float>(z);
      p.position[1] = static_cast<float>(ground.heights.empty() ? 0 : terrain_height_at(ground, x, z) + 2);
      p.speed = static_cast<float>(speed);
      p.lean = 0;
      out.push_back(p);
      t_next += 0.25;
    }
    t += dt;
  }
  return out;
}

int course_slow_down(CourseCurve& c, double x, double z, double hx, double hz, double factor, double before,
                     double after) {
  // A place near the curve first; a rider who has strayed further is
  // matched to the curve within a wider reach.
  for (double reach : {12.0, 40.0}) {
    const int passes = slow_down_within(c, x, z, hx, hz, factor, before, after, reach);
    if (passes > 0) return passes;
  }
  return 0;
}

CourseCurve course_curve(const TimingGates& g, const Terrain& ground, double start_x, double start_z,
                         double start_angle, int laps, const Pace& pace, double offset, double corner) {
  if (g.checkpoints.empty() || g.first_lap.empty() || g.normal_lap.empty()) return {};
  std::vector<P2> gates = gate_points(g, std::max(laps, 1));
  std::vector<P2> way = {{start_x, start_z}};
  // Out of the gate straight ahead: a curve from the grid place to the
  // centre of the first gate, across the whole width of the start, could
  // start sideways or even backwards. The first gate is crossed where the
  // straight meets it, when that is well inside the gate.
  if (std::isfinite(start_angle)) {
    const double fx = -std::sin(start_angle), fz = -std::cos(start_angle);
    const Checkpoint& first = g.checkpoints[lap_gate(g.first_lap[0]) % g.checkpoints.size()];
    const double dx = first.direction[0], dz = first.direction[2];
    const double along = fx * dx + fz * dz;
    double t = -1;
    if (along > 0.5) t = ((first.position[0] - start_x) * dx + (first.position[2] - start_z) * dz) / along;
    const P2 cross{start_x + t * fx, start_z + t * fz};
    const bool inside = t > 0 && std::hypot(cross.x - first.position[0], cross.z - first.position[2]) < first.radius - 4;
    const P2 out{start_x + kStraightOut * fx, start_z + kStraightOut * fz};
    if (inside) {
      gates.erase(gates.begin());
      // Two waypoints a few feet apart would tie the curve in a knot.
      if (std::fabs(t - kStraightOut) < kStraightOut / 3) {
        way.push_back(cross);
      } else {
        if (t < kStraightOut) way.push_back(cross);
        way.push_back(out);
        if (t >= kStraightOut) way.push_back(cross);
      }
    } else {
      way.push_back(out);
    }
  }
  for (const P2& p : gates) way.push_back(p);
  return curve_through(way, ground, pace, 0, offset, corner);
}

std::vector<LinePoint> course_path(const TimingGates& g, const Terrain& ground, double start_x, double start_z,
                                   double start_angle, int laps, const Pace& pace) {
  return course_points(course_curve(g, ground, start_x, start_z, start_angle, laps, pace), ground, pace);
}

std::vector<LinePoint> course_path_on(const TimingGates& g, const Terrain& ground, double x, double z, double angle,
                                      double speed, int first, int count, const Pace& pace) {
  if (g.checkpoints.empty() || g.first_lap.empty() || g.normal_lap.empty() || first < 0 || count <= 0) return {};
  const int first_count = static_cast<int>(g.first_lap.size()), normal_count = static_cast<int>(g.normal_lap.size());
  const int laps = 2 + std::max(0, first + count - first_count) / normal_count;
  const std::vector<P2> all = gate_points(g, std::min(laps, 1000));
  if (first >= static_cast<int>(all.size())) return {};
  std::vector<P2> way = {{x, z}};
  if (std::isfinite(angle)) way.push_back({x - 10 * std::sin(angle), z - 10 * std::cos(angle)});
  for (int k = first; k < std::min(first + count, static_cast<int>(all.size())); ++k) way.push_back(all[k]);
  const double start = std::isfinite(speed) ? std::max(speed, kCrawl) : kCrawl;
  return course_points(curve_through(way, ground, pace, start), ground, pace);
}
