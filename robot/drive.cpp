#include "robot/drive.h"

#include <algorithm>
#include <cmath>

#include "bike/body_pose.h"
#include "bike/bike.h"
#include "bike/roll.h"
#include "bike/terrain_contact.h"
#include "bike/vec3.h"
#include "platform/units.h"
#include "robot/personalities.h"
#include "track/terrain.h"
#include "track/tileinfo.h"

namespace {

constexpr double kPointSeconds = 0.25;  // path points are a quarter second apart
// Below this (ft/s) the rider starts to put a foot down; it is fully down
// 4 ft/s slower. The rider could keep both feet up at every speed, but a
// bike pulling away from a stop, or slowed right down behind another, then
// topples over: upright lean targets cannot hold up a bike that hardly
// rolls.
constexpr double kFootDownSpeed = 8;
// The aim point runs this far ahead along the path: the distance covered in
// a time that is longer where the path runs straight, but never nearer
// than kAimLeast, and never past where the path has turned by kAimTurn.
// Not two or three path points ahead (half or three quarters of a
// second): a lean takes a good part of a second to build, so an aim that
// near makes the bike weave about the path.
constexpr double kAimTimeBending = 1.25;  // seconds
constexpr double kAimTimeStraight = 2.0;
constexpr double kAimLeast = 25;          // feet
constexpr double kAimTurn = 0.8;          // radians
constexpr double kAimTurnAfter = 10;      // feet before the turn limit applies
// The lean is always steered toward the wanted lean with at least this
// share of the full rate, also on a straight. The share falls to nothing
// where 20 points ahead run straight, and a bike left without any lean
// correction there drifts over at low speed.
constexpr double kLeanShareLeast = 0.5;
// Roll-rate errors within this (rad/s) are left alone. A band of 1/8 rad/s
// lets the lean wander by 7 degrees a second unchecked, and on a straight
// the bike rocks from side to side.
constexpr double kRollRateDeadBand = 0.03;
// A robot rides at its own pace from this long after the gate drop, fully
// this much later.
constexpr double kPaceFrom = 50;  // s
constexpr double kPaceRamp = 20;  // s
constexpr double kHugeRadius = 1e6;
constexpr double kNoTakeOff = 1e6;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// A uniform number in 0..1 from the session's generator.
double uniform(std::mt19937& random) { return (random() & 0x7FFFFFFFu) / 2147483648.0; }
int seconds_to_steps(double s) { return static_cast<int>(std::lround(s * kStepsPerSecond)); }

Vec3 frame_axis(const Bike& b, int column) {
  const double* r = body_rotation(b, kBodyFrame);
  return {r[column], r[4 + column], r[8 + column]};
}

Vec3 angular_in_frame(const Bike& b) {
  const Vec3 w = body_angular_velocity(b, kBodyFrame);
  const double* r = body_rotation(b, kBodyFrame);
  return unrotate(r, w);
}

bool touching(const WheelContact& w) { return w.depth > 0; }

// The gear the robots wait in: second, or first on a bike without it.
int waiting_gear(const BikeInfo& info) { return info.gear_ratios[1] > 0 ? 1 : 0; }

void hold(Bike& b, double throttle) {
  BikeControls& c = b.controls;
  const bool off = b.crash.timer > 0;
  c.sit = off ? 0 : 1;
  c.front_brake = c.rear_brake = 1;
  c.steer = 0;
  c.clutch = 0;
  c.gear = waiting_gear(b.info);
  c.throttle = off ? 0 : static_cast<float>(throttle);
  c.back_up = 0;
}

// A point along the path at a fractional index, clamped to its ends.
Vec3 path_at(const std::vector<LinePoint>& path, double index) {
  const int last = static_cast<int>(path.size()) - 1;
  index = std::clamp(index, 0.0, static_cast<double>(last));
  const int i = std::min(static_cast<int>(index), std::max(last - 1, 0));
  const double f = last > 0 ? index - i : 0;
  const LinePoint& a = path[i];
  const LinePoint& c = path[std::min(i + 1, last)];
  return {a.position[0] + f * (c.position[0] - a.position[0]), a.position[1] + f * (c.position[1] - a.position[1]),
          a.position[2] + f * (c.position[2] - a.position[2])};
}

// The point `distance` feet further along the path (horizontally) from
// the fractional index, or its end; nearer when the path turns by more
// than `max_turn` radians from its direction at the start (but at least
// `least` feet on), so the aim does not cut across a hairpin.
Vec3 path_ahead(const std::vector<LinePoint>& path, double index, double distance, double max_turn, double least) {
  const int last = static_cast<int>(path.size()) - 1;
  index = std::clamp(index, 0.0, static_cast<double>(last));
  Vec3 at = path_at(path, index);
  double hx = 0, hz = 0, travelled = 0;
  for (int k = static_cast<int>(index) + 1; k <= last; ++k) {
    const Vec3 next = path_at(path, k);
    const double step = std::hypot(next.x - at.x, next.z - at.z);
    if (step <= 0) continue;
    const double dx = (next.x - at.x) / step, dz = (next.z - at.z) / step;
    if (hx == 0 && hz == 0) {
      hx = dx, hz = dz;
    } else if (travelled >= least && std::acos(std::clamp(dx * hx + dz * hz, -1.0, 1.0)) > max_turn) {
      return at;
    }
    if (step >= distance) return at + (next - at) * (distance / step);
    distance -= step;
    travelled += step;
    at = next;
  }
  return at;
}

double speed_at(const std::vector<LinePoint>& path, int i) {
  const int last = static_cast<int>(path.size()) - 1;
  return std::fabs(path[std::clamp(i, 0, last)].speed);
}

bool segments_cross(double ax, double az, double bx, double bz, double cx, double cz, double dx, double dz) {
  auto side = [](double px, double pz, double qx, double qz, double rx, double rz) {
    return (qx - px) * (rz - pz) - (qz - pz) * (rx - px);
  };
  const double d1 = side(cx, cz, dx, dz, ax, az), d2 = side(cx, cz, dx, dz, bx, bz);
  const double d3 = side(ax, az, bx, bz, cx, cz), d4 = side(ax, az, bx, bz, dx, dz);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// The unit direction of travel on the ground; the way the bike faces
// along the course when it is all but stopped (the velocity of a bike at
// rest points anywhere).
void travel_direction(const double v[3], const double facing[2], double& hx, double& hz) {
  const double l = std::hypot(v[0], v[2]);
  const double f = std::hypot(facing[0], facing[1]);
  if (l > kRestSpeed || (!(f > 1e-6) && l > 1e-6)) {
    hx = v[0] / l;
    hz = v[2] / l;
  } else if (f > 1e-6) {
    hx = facing[0] / f;
    hz = facing[1] / f;
  } else {
    hx = 1;
    hz = 0;
  }
}

struct Rectangle {
  double x[4], z[4];
};
Rectangle probe(const OtherBike& b) {
  Rectangle r;
  if (b.probed) {
    for (int k = 0; k < 4; ++k) r.x[k] = b.probe_x[k], r.z[k] = b.probe_z[k];
    return r;
  }
  double hx, hz;
  travel_direction(b.velocity, b.facing, hx, hz);
  const double speed = std::sqrt(b.velocity[0] * b.velocity[0] + b.velocity[1] * b.velocity[1] +
                                 b.velocity[2] * b.velocity[2]);
  const double back = -4, ahead = 4 + speed, side = 2;
  const double rx = -hz, rz = hx;
  const double along[4] = {back, ahead, ahead, back}, across[4] = {-side, -side, side, side};
  for (int k = 0; k < 4; ++k) {
    r.x[k] = b.position[0] + hx * along[k] + rx * across[k];
    r.z[k] = b.position[2] + hz * along[k] + rz * across[k];
  }
  return r;
}

// Whether the two rectangles lie apart along the direction of one of their
// sides, by a margin far above the rounding of their corners: then no side
// of one crosses a side of the other.
bool rectangles_apart(const Rectangle& ra, const Rectangle& rb) {
  constexpr double kMargin = 1e-6;  // ft
  for (const Rectangle* r : {&ra, &rb})
    for (int side = 0; side < 2; ++side) {
      const double ax = r->x[side + 1] - r->x[side], az = r->z[side + 1] - r->z[side];
      double a_low = INFINITY, a_high = -INFINITY, b_low = INFINITY, b_high = -INFINITY;
      for (int k = 0; k < 4; ++k) {
        const double pa = ra.x[k] * ax + ra.z[k] * az, pb = rb.x[k] * ax + rb.z[k] * az;
        a_low = std::min(a_low, pa), a_high = std::max(a_high, pa);
        b_low = std::min(b_low, pb), b_high = std::max(b_high, pb);
      }
      const double gap = kMargin * std::sqrt(ax * ax + az * az);
      if (a_high + gap < b_low || b_high + gap < a_low) return true;
    }
  return false;
}

bool rectangles_cross(const Rectangle& ra, const Rectangle& rb) {
  // Most rectangles that come near each other still lie apart.
  if (rectangles_apart(ra, rb)) return false;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (segments_cross(ra.x[i], ra.z[i], ra.x[(i + 1) % 4], ra.z[(i + 1) % 4], rb.x[j], rb.z[j], rb.x[(j + 1) % 4],
                         rb.z[(j + 1) % 4]))
        return true;
  return false;
}

// The target speed after the bikes ahead: slow to ride behind the nearest
// one whose probe crosses ours. `facing` is the way along the robot's path,
// its direction of travel while it is all but stopped.
double slow_for_others(RobotState& st, const Bike& b, const DriveContext& ctx, double S, double lean, double G,
                       const double facing[2]) {
  if (!ctx.others || ctx.others->size() <= (ctx.self >= 0 ? 1u : 0u)) return S;
  OtherBike me;
  const Vec3 p = body_position(b, kBodyFrame);
  const Vec3 v = body_velocity(b, kBodyFrame);
  for (int i = 0; i < 3; ++i) me.position[i] = p[i], me.velocity[i] = v[i];
  me.facing[0] = facing[0];
  me.facing[1] = facing[1];
  double hx, hz;
  travel_direction(me.velocity, me.facing, hx, hz);
  const double speed = length(v);
  const Rectangle mine = probe(me);
  const double my_reach = probe_reach(me);
  const OtherBike* nearest = nullptr;
  double nearest_distance = 1e30;
  for (int k = 0; k < static_cast<int>(ctx.others->size()); ++k) {
    if (k == ctx.self) continue;
    const OtherBike& o = (*ctx.others)[k];
    const double dx = o.position[0] - me.position[0], dz = o.position[2] - me.position[2];
    // Most bikes are too far off for the probes to meet.
    const double reach = my_reach + probe_reach(o);
    if (dx * dx + dz * dz > reach * reach) continue;
    double ox = o.heading[0], oz = o.heading[1];
    if (!o.probed) travel_direction(o.velocity, o.facing, ox, oz);
    if (!(dx * hx + dz * hz > -dx * ox - dz * oz)) continue;  // not ahead of us as we are of it
    if (!rectangles_cross(mine, probe(o))) continue;
    const double d = std::hypot(dx, dz);
    if (d < nearest_distance) nearest_distance = d, nearest = &o;
  }
  if (!nearest) return S;

  const double t = std::min((ctx.race_step - ctx.start_step) * kStep, 100.0);
  const double k = clamp01((t - 3) / 2) * clamp01((120 - t) / 100);
  // The other bike's speed along our way: about the centre we turn round
  // at our lean, or straight ahead when we are upright.
  double s_o;
  const double tan_lean = std::tan(lean);
  const Vec3 ov = vec3_of(nearest->velocity);
  if (std::fabs(tan_lean) < 1e-6) {
    s_o = std::max(0.0, ov.x * hx + ov.z * hz);
  } else {
    const double rho = -speed * speed / (32 * G * tan_lean);
    const Vec3 right = frame_axis(b, 0);
    const Vec3 centre = p + right * rho;
    Vec3 radial = vec3_of(nearest->position) - centre;
    const double rl = length(radial);
    Vec3 along = ov;
    if (rl > 1e-9) along = ov - radial * (dot(ov, radial) / (rl * rl));
    const double forward = along.x * hx + along.z * hz;
    s_o = forward > 0 ? length(along) : 0;
  }
  const Vec3 gap = vec3_of(nearest->position) - p;
  const double d = length(gap);
  const double room = 8 * k + 12;
  if (d >= room) {
    if (s_o < S) {
      const double x = (speed - s_o) / 5;
      const double g = (speed * x - 2.5 * x * x) - (s_o * x + d);
      if (g > -room) {
        S += (s_o - S) * clamp01((g + room) / 3);
        robot_forget_lines(st);
      }
    }
  } else {
    // Closer than the room it wants: a share of the other's speed. (Keeping
    // a gap instead, closing at 1 ft/s per foot short, let full fields ride
    // closer and fall more often, and more riders got held up for half a
    // minute: 40 riders, 3 laps, Rabbit Hill at Novice, seed 1, the bike
    // set down 0.21 -> 0.68 times per rider-lap after lying, crashes 0.050
    // -> 0.058, riders more than 30 s without a gate 1 -> 4, the longest
    // 33 -> 47 s. Keeping the other's speed down to a gap of 8 ft plus half
    // a second of its travel, and a share off only closer, flowed better on
    // the same lines: Rabbit Hill Novice seed 1 put-backs 0.092 -> 0.033
    // and crashes 0.042 -> 0.025 per rider-lap, Gully Run Expert seed 77
    // 0.083 -> 0.017 and 0.017 -> 0.008, riders over 30 s 5 -> 1; but on
    // the lines it makes itself a 6-rider Rabbit Hill Amateur race left a
    // rider 36 s without a gate, and used only from 30 s after the drop
    // it made Gully Run Expert seed 77 worse: put-backs 0.108, crashes
    // 0.092. Going round a slower bike on a straight: 0.133 and 0.125.)
    S = std::min(S, s_o * (1 - k / 4));
  }
  return S;
}

// How far the bike may lean either way on the ground at a point: the bank
// of the ground across the bike, plus or minus what its grip allows.
void grip_range(const Terrain& ground, const Vec3& at, const Vec3& right, double& low, double& high) {
  float n[3];
  terrain_triangle_normal(ground, static_cast<float>(at.x), static_cast<float>(at.z), n);
  const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(nl > 0)) return;
  const double across = (n[0] * right.x + n[2] * right.z) / nl;
  const double up = n[1] / nl;
  // Ground that rises to the right lets the bike lean further left.
  const double bank = std::atan2(-across, up);
  const TileType& tile = terrain_tile_type_at(ground, static_cast<float>(at.x), static_cast<float>(at.z));
  const double grip = std::min(std::atan(std::max(0.0, static_cast<double>(tile.friction[0].value))), 3 * kPi / 8);
  low = std::max(low, bank - grip);
  high = std::min(high, bank + grip);
}

}  // namespace

double turning_radius(double hx, double hz, double px, double pz) {
  const double rx = -hz, rz = hx;  // the right of the heading
  const double sideways = px * rx + pz * rz, ahead = px * hx + pz * hz;
  if (ahead < 0) return sideways >= 0 ? 10 : -10;
  if (std::fabs(sideways) < 1e-9) return kHugeRadius;
  const double r = (px * px + pz * pz) / (2 * sideways);
  return std::clamp(r, -kHugeRadius, kHugeRadius);
}

bool probes_overlap(const OtherBike& a, const OtherBike& b) { return rectangles_cross(probe(a), probe(b)); }

void other_bike_probe(OtherBike& b) {
  b.probed = false;
  travel_direction(b.velocity, b.facing, b.heading[0], b.heading[1]);
  b.reach = probe_reach(b);
  const Rectangle r = probe(b);
  for (int k = 0; k < 4; ++k) b.probe_x[k] = r.x[k], b.probe_z[k] = r.z[k];
  b.probed = true;
}

double probe_reach(const OtherBike& b) {
  if (b.probed) return b.reach;
  // The far corners lie 4 + speed ahead and 2 to the side; the margin is
  // far beyond the rounding of the corners.
  const double speed = std::sqrt(b.velocity[0] * b.velocity[0] + b.velocity[1] * b.velocity[1] +
                                 b.velocity[2] * b.velocity[2]);
  return std::sqrt((4 + speed) * (4 + speed) + 4) * (1 + 1e-9) + 1e-6;
}

void robot_assists(Bike& b, bool auto_shift) {
  unsigned& o = b.setup.options;
  o |= kOptionStopWheeliesThrottle | kOptionStopWheeliesBrake | kOptionFrontAntilock | kOptionRearAntilock;
  if (auto_shift) o |= kOptionAutoShift;
  else o &= ~kOptionAutoShift;
}

void robot_start_reset(RobotState& st) { st.start = RobotStart(); }

bool robot_start_step(Bike& b, RobotState& st, const DriveContext& ctx) {
  RobotStart& s = st.start;
  const int step = ctx.race_step;
  if (step >= ctx.start_step + 5 * kStepsPerSecond) return false;
  std::mt19937& random = *ctx.random;
  if (!s.prepared) {
    s.prepared = true;
    s.blip_open = false;
    s.blip_until = seconds_to_steps(2 * uniform(random));
    s.hold_until = seconds_to_steps(5.125 + 0.375 * uniform(random));
    s.release = s.hold_until;
    if (s.hold_until < ctx.start_step) {
      const Personality& p = kPersonalities[std::clamp(st.personality, 0, kPersonalityCount - 1)];
      s.release = ctx.start_step + seconds_to_steps(p.reaction_min + (p.reaction_max - p.reaction_min) * uniform(random));
    }
  }
  if (step < ctx.countdown_steps) {
    // Blipping while the gate is still far off, never past the countdown.
    while (step >= s.blip_until) {
      s.blip_open = !s.blip_open;
      s.blip_until += seconds_to_steps(s.blip_open ? 0.25 + 0.5 * uniform(random) : 2 + 0.5 * uniform(random));
    }
    hold(b, s.blip_open ? 1 : 0);
    robot_assists(b, false);
    return true;
  }
  if (step < s.release) {
    hold(b, step < s.hold_until ? 0 : 1);
    robot_assists(b, false);
    return true;
  }
  const double since = (step - s.release) * kStep;
  if (since >= 2) return false;
  BikeControls& c = b.controls;
  const bool off = b.crash.timer > 0;
  const double engaged = clamp01(4 * since);
  c.throttle = off ? 0 : 1;
  c.front_brake = c.rear_brake = 0;
  c.steer = 0;
  c.clutch = static_cast<float>(engaged);
  c.sit = off ? 0 : static_cast<float>(1 - engaged);
  if (engaged < 0.75) c.gear = waiting_gear(b.info);
  robot_assists(b, engaged >= 0.75);
  st.riding.throttle = c.throttle;
  return true;
}

void robot_ride(Bike& b, RobotState& st, double p, const DriveContext& ctx) {
  BikeControls& c = b.controls;
  const std::vector<LinePoint>& path = st.path;
  if (path.size() < 2) return;
  robot_assists(b, true);
  const bool off = b.crash.timer > 0;
  const Vec3 position = body_position(b, kBodyFrame);
  const Vec3 velocity = body_velocity(b, kBodyFrame);
  const double v = length(velocity);
  const double* rotation = body_rotation(b, kBodyFrame);
  const double lean = roll_from_rotation(rotation, b.last_roll);
  const Vec3 right = frame_axis(b, 0);
  const Vec3 forward = frame_axis(b, 2) * -1.0;
  double hx = forward.x, hz = forward.z;
  const double hl = std::hypot(hx, hz);
  if (hl > 1e-9) hx /= hl, hz /= hl;
  else hx = 0, hz = -1;

  // A foot down when all but stopped, so a bike pulling away, or slowed
  // right down, is held up by the rider's leg rather than falling over.
  c.sit = off ? 0 : static_cast<float>(clamp01((kFootDownSpeed - v) / 4));
  const int last = static_cast<int>(path.size()) - 1;
  p = std::clamp(p, 0.0, static_cast<double>(last));
  const int w = std::min(static_cast<int>(p), last);
  const double path_speed = speed_at(path, w) + (p - w) * (speed_at(path, w + 1) - speed_at(path, w));
  double S = path_speed;

  // A take-off ahead: two airborne points in a row.
  double T = kNoTakeOff;
  int takeoff = -1;
  for (int i = w; i < std::min(w + 20, last); ++i) {
    if (path[i].speed < 0 && path[i + 1].speed < 0) {
      takeoff = i;
      break;
    }
  }
  if (takeoff >= 0) {
    const double dist = length(path_at(path, w) - position);
    T = (v > 0.5 ? dist / v : kNoTakeOff / 2) + (takeoff - w) * kPointSeconds;
  }

  const double mass = b.total_mass > 0 ? b.total_mass : 1;
  const double G = std::max((tyre_load(b.wheel[0]) + tyre_load(b.wheel[1])) / (mass * 32) - 1, 1.0);

  // The way along the path here: the robot's direction of travel while
  // it is all but stopped.
  double facing[2] = {hx, hz};
  {
    const Vec3 a = path_at(path, p), c = path_at(path, p + 1);
    const double l = std::hypot(c.x - a.x, c.z - a.z);
    if (l > 1e-6) facing[0] = (c.x - a.x) / l, facing[1] = (c.z - a.z) / l;
  }
  S = slow_for_others(st, b, ctx, S, lean, G, facing);

  // How straight the path ahead runs.
  int straight = 0;
  for (int j = w + 1; j <= std::min(w + 20, last); ++j) {
    const Vec3 d = path_at(path, j) - position;
    const double ahead = d.x * hx + d.z * hz, sideways = d.x * -hz + d.z * hx;
    if (ahead > 0 && std::fabs(sideways) <= ahead / 8) ++straight;
  }
  // The rider's own pace, a share of the speeds its lines were ridden at,
  // once the field has spread out after the start (a crowd of riders at
  // different paces only runs into itself), and not where the ground's
  // bank held the lean within the last second (a berm ridden slower than
  // its line holds the bike up less, and it falls in).
  {
    const double since_drop = (ctx.race_step - ctx.start_step) * kStep;
    const bool banked = ctx.race_step - st.riding.grip_limited_step <= kStepsPerSecond;
    const double share = banked ? 0 : clamp01((since_drop - kPaceFrom) / kPaceRamp);
    S = std::min(S, path_speed * (1 - (1 - st.pace) * share));
  }
  Vec3 aim;
  if (takeoff >= 0 && T < 2) {
    const double weight = clamp01((2 - T) * 2);
    const Vec3 ramp = path_at(path, takeoff + 3) - path_at(path, takeoff);
    aim = path_at(path, w + 3) + ((position + ramp) - path_at(path, w + 3)) * weight;
  } else if (straight < 5 || std::fabs(lean) > kPi / 8) {
    aim = path_ahead(path, p, std::max(kAimLeast, v * kAimTimeBending), kAimTurn, kAimTurnAfter);
  } else {
    aim = path_ahead(path, p, std::max(kAimLeast, v * kAimTimeStraight), kAimTurn, kAimTurnAfter);
  }
  // Out of the gate and on to the first gate: four points ahead.
  if (ctx.before_first_gate) aim = path_at(path, p + 4);

  const double r = turning_radius(hx, hz, aim.x - position.x, aim.z - position.z);
  double L = std::atan2(-v * v / r, 32 * G);

  // The ground's grip limits the lean: at the next path points and where
  // the front wheel will be in a quarter second.
  if (ctx.ground && !ctx.ground->heights.empty()) {
    double low = -kPi, high = kPi;
    for (int j = w + 1; j <= std::min(w + 5, last); ++j) grip_range(*ctx.ground, path_at(path, j), right, low, high);
    const Vec3 wheel = body_position(b, kBodyFrontWheel) +
                       body_velocity(b, kBodyFrontWheel) * 0.25;
    grip_range(*ctx.ground, wheel, right, low, high);
    if (low <= high && (L < low || L > high)) {
      L = std::clamp(L, low, high);
      S = std::min(S, std::sqrt(std::fabs(std::tan(L)) * G * 32 * std::fabs(r)));
      st.riding.grip_limited_step = ctx.race_step;
    }
  }

  double throttle_factor = 1;
  if (v < 10) {
    const double weight = v < 7.5 ? 0 : (v - 7.5) * 0.4;
    L *= weight;
    throttle_factor = 1 + (throttle_factor - 1) * weight;
  }

  const double n = straight;
  const double cc = std::max(clamp01((20 - n) / 17), kLeanShareLeast);
  double rate_limit = cc * kPi / G;
  if (L * lean < 0) rate_limit *= 2;  // leaning the other way
  if (takeoff >= 0 && T < 3) {
    const double weight = clamp01((3 - T) / 2);
    throttle_factor += (1 - throttle_factor) * weight;
    S += (std::max(speed_at(path, w) + 2, v) - S) * weight;
    const double most = kPi / 2 - 1.3744 * weight;
    L = std::clamp(L, -most, most);
    rate_limit += (kPi / 8 - rate_limit) * clamp01((3 - T) / 3);
  }
  const double wanted_rate = std::clamp(4 * cc * (L - lean), -rate_limit, rate_limit);

  // Steering: the front wheel follows its own motion, and on the ground the
  // bars bring the lean rate about. The angle between the wheel's plane and
  // its motion is measured in the fork's own axes, which turn with the
  // bars: it is already the angle the bars must turn through, so the
  // hinge angle is not taken from it again (that would count the bars'
  // turn twice).
  const double hinge_rate = steering_rate(b);
  double slip = 0;
  {
    const Vec3 fv = body_velocity(b, kBodyFrontWheel);
    if (length(fv) >= 1) {
      const Vec3 a = vec3_of(b.info.fork_upper_position) - vec3_of(b.info.fork_lower_position);
      const Vec3 local = unrotate(body_rotation(b, kBodyForkUpper), fv);
      const double q = local.y * -a.z + local.z * a.y;
      slip = -std::atan2(local.x, -q);
    }
  }
  const double e = slip;  // the target less the hinge angle, in the fork's axes
  double raw;
  if (e < -0.25) {
    raw = -1.75 - hinge_rate;
  } else {
    const double el = std::min(e, 0.25);
    if (el > 1.0 / 32) raw = 8 * (el - 1.0 / 32) - hinge_rate;
    else if (el < -1.0 / 32) raw = 8 * (el + 1.0 / 32) - hinge_rate;
    else raw = -hinge_rate;
  }
  raw = raw > 1.0 / 2400 ? raw - 1.0 / 2400 : raw < -1.0 / 2400 ? raw + 1.0 / 2400 : 0;
  double steer = std::clamp(raw / 2, -2.0 / 3, 2.0 / 3);
  if (touching(b.wheel[0])) {
    const double roll_rate = angular_in_frame(b).z;
    const double d = roll_rate - wanted_rate;
    const double db = kRollRateDeadBand;
    const double correction = d > db ? 4 * (d - db) : d < -db ? 4 * (d + db) : 0;
    const double slide = length(b.wheel[0].velocity);
    const double weight = clamp01((4 - slide) / 4);
    steer += (correction - steer) * weight;
  }
  c.steer = static_cast<float>(std::clamp(steer, -1.0, 1.0));

  double throttle = 0;
  if (touching(b.wheel[1])) {
    if (v < S - 1) {
      throttle = 1;
      c.front_brake = c.rear_brake = 0;
    } else if (v < S) {
      throttle = S - v;
      c.front_brake = c.rear_brake = 0;
    } else {
      throttle = 0;
      c.front_brake = c.rear_brake = static_cast<float>(clamp01(v - S));
    }
    c.clutch = 1;
  } else {
    const double pitch_rate = angular_in_frame(b).x;
    c.front_brake = c.rear_brake = 0;
    const double front_y = body_position(b, kBodyFrontWheel).y;
    const double rear_y = body_position(b, kBodyRearWheel).y;
    if ((rear_y > front_y && pitch_rate < 0) || pitch_rate < -kPi / 4) {
      throttle = 1;
      c.clutch = 0.125f;
    } else {
      throttle = 0;
      if (front_y > rear_y + 1 && pitch_rate >= -kPi / 8) {
        c.clutch = 0;
        c.rear_brake = 1;
      } else {
        c.clutch = 0.125f;
      }
    }
  }

  // The throttle comes off slowly, except just after the grip ran out,
  // when it goes on slowly instead.
  double wanted = throttle * throttle_factor;
  double& t = st.riding.throttle;
  const bool grip_event = ctx.race_step - st.riding.grip_limited_step <= kStepsPerSecond / 8;
  if (grip_event) t = std::min(wanted, t + 1.0 / 32);
  else t = std::max(wanted, t - 1.0 / 32);
  if (off) t = 0;
  c.throttle = static_cast<float>(clamp01(t));

  // The steering lock settings follow the wanted lean rate.
  b.setup.full_lock_speed = 1;
  b.setup.restricted_lock_speed = 50;
  b.setup.restricted_lock =
      static_cast<float>(std::clamp((1 + 4 * clamp01(std::fabs(wanted_rate) / kPi)) * kDegreesToRadians, 0.0, kPi / 4));
}
