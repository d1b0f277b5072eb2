/*
 * Lets the robot driving code steer every bike along a generated or file-read path in place of the
 * script. ride_follow_option checks the --follow text early: anything with a ':' is taken as a
 * shape, anything else as a file name. ride_follow_start turns that text into points and gives
 * each bike its own RobotState. The path is either the shape laid out from that bike's position
 * and heading, or the file's world points shared by all. Each step, ride_follow_controls builds
 * drive inputs from each bike's frame and lets follow_path and robot_ride set its controls; robots
 * is indexed by bike, so ride_follow_start must have run first with the same bikes.
 */
#include "tools/krsim/ride_follow.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "bike/bike.h"
#include "session/robots.h"
#include "platform/units.h"
#include "robot/drive.h"
#include "robot/line_pick.h"
#include "tools/krsim/krsim.h"
#include "track/terrain.h"

const char kRideFollowUsage[] =
    "  --follow PATH   the robots' riding instead of the script: every bike follows\n"
    "                  PATH from where it stands, as a robot follows its line:\n"
    "                  straight:SPEED, circle:RADIUS:SPEED (positive radius turns\n"
    "                  left), slalom:AMPLITUDE:WAVELENGTH:SPEED (feet, ft/s), or a\n"
    "                  file of lines \"X Z SPEED\" (world feet; a negative speed\n"
    "                  marks a point in the air)\n";

namespace {

// Points are a quarter second of riding apart: at 20 ft/s they are 5 ft apart.
constexpr double kPointSeconds = 0.25;
constexpr double kPathLength = 20000;  // feet of a generated path
// Added to the ground height at each point, so the path runs at about the frame's height.
constexpr double kFrameHeight = 2.5;   // above the ground, about the frame's

struct Shape {
  enum Kind { None, Straight, Circle, Slalom } kind = None;
  // For a circle a is the radius and b is unused; for a slalom a is the amplitude and b the
  // wavelength; a straight uses neither.
  double a = 0, b = 0, speed = 0;
};

// The text is split at every ':', and every part after the first must be a number. "circle:30:20"
// gives a circle of radius 30 ft at 20 ft/s, while "circle:30" and "circle:3:20" are refused. In
// every case the speed must lie above 0 and be at most 200.
bool parse_shape(const std::string& text, Shape& s) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string p; std::getline(in, p, ':');) parts.push_back(p);
  if (parts.empty()) return false;
  std::vector<double> v;
  for (size_t k = 1; k < parts.size(); ++k) {
    double x;
    if (!krsim_parse_double(parts[k], x)) return false;
    v.push_back(x);
  }
  if (parts[0] == "straight" && v.size() == 1) s = {Shape::Straight, 0, 0, v[0]};
  else if (parts[0] == "circle" && v.size() == 2 && std::fabs(v[0]) >= 5) s = {Shape::Circle, v[0], 0, v[1]};
  else if (parts[0] == "slalom" && v.size() == 3 && v[1] > 0) s = {Shape::Slalom, v[0], v[1], v[2]};
  else return false;
  return s.speed > 0 && s.speed <= 200;
}

// The shape's points from (x, z) heading `angle` (0 faces -z), a quarter
// second of riding apart.
std::vector<LinePoint> shape_points(const Shape& s, const Terrain& ground, double x, double z, double angle) {
  // For heading 0, forward is (0, -1) in x and z, and the side vector (-fz, fx) is +x.
  const double fx = -std::sin(angle), fz = -std::cos(angle);  // forward
  const double rx = -fz, rz = fx;                             // to the left of forward... see below
  std::vector<LinePoint> out;
  const double ds = s.speed * kPointSeconds;
  // d is the distance ridden along the path: at 20 ft/s, with kPathLength 20000, the loop gives
  // 4001 points.
  for (double d = 0; d <= kPathLength; d += ds) {
    double along = d, side = 0;
    if (s.kind == Shape::Circle) {
      // The circle starts tangent to the heading: theta is the arc angle ridden, and along and
      // side are the chord's components. A negative radius mirrors the circle to the other side.
      // With radius 30, after d = 47.1 ft (a quarter turn) along is 30 and side is 30.
      const double theta = d / s.a;
      along = s.a * std::sin(theta);
      side = s.a * (1 - std::cos(theta));
    } else if (s.kind == Shape::Slalom) {
      // The slalom keeps the full distance along the heading and swings sideways by the amplitude
      // once per wavelength.
      side = s.a * std::sin(2 * kPi * d / s.b);
    }
    // Positive side is to the left of a rider facing forward.
    LinePoint p;
    const double px = x + fx * along + rx * side, pz = z + fz * along + rz * side;
    p.position[0] = float(px);
    p.position[2] = float(pz);
    p.position[1] = float(terrain_height_at(ground, px, pz) + kFrameHeight);
    p.speed = float(s.speed);
    p.lean = 0;
    out.push_back(p);
  }
  return out;
}

// Each point's height comes from the ground under it. The line counter also counts blank and
// comment lines, so messages name the line as it is in the file.
bool read_path_file(const std::string& name, const Terrain& ground, std::vector<LinePoint>& out) {
  std::ifstream file(name);
  if (!file) {
    std::fprintf(stderr, "krsim ride: can't open path '%s'\n", name.c_str());
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(file, line)) {
    ++number;
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string w[3];
    if (!(words >> w[0])) continue;
    double v[3];
    std::string extra;
    // A line is refused unless it holds exactly three numbers and the speed's size is at most 200;
    // the speed's sign is kept as written.
    if (!(words >> w[1] >> w[2]) || (words >> extra) || !krsim_parse_double(w[0], v[0]) ||
        !krsim_parse_double(w[1], v[1]) || !krsim_parse_double(w[2], v[2]) || std::fabs(v[2]) > 200) {
      std::fprintf(stderr, "krsim ride: %s line %d: wants \"X Z SPEED\" (speed within 200 ft/s)\n", name.c_str(),
                   number);
      return false;
    }
    LinePoint p;
    p.position[0] = float(v[0]);
    p.position[2] = float(v[1]);
    p.position[1] = float(terrain_height_at(ground, v[0], v[1]) + kFrameHeight);
    p.speed = float(v[2]);
    p.lean = 0;
    out.push_back(p);
  }
  // A path needs at least two points, so a file holding only comments fails here.
  if (out.size() < 2) {
    std::fprintf(stderr, "krsim ride: path '%s' has fewer than two points\n", name.c_str());
    return false;
  }
  return true;
}

}  // namespace

// Only shape text is checked here. A path without ':' is taken as a file name and not opened until
// ride_follow_start, so a missing file is reported there.
int ride_follow_option(KrsimArgs& a, RideFollow& f) {
  if (!a.is("--follow")) return 0;
  if (!a.text(f.path)) return -1;
  Shape s;
  const bool looks_like_shape = f.path.find(':') != std::string::npos;
  if (looks_like_shape && !parse_shape(f.path, s)) {
    a.fail("--follow wants straight:SPEED, circle:RADIUS:SPEED, slalom:AMPLITUDE:WAVELENGTH:SPEED "
           "(speed above 0 and within 200 ft/s, radius 5 ft or more) or a file, not '%s'",
           f.path.c_str());
    return -1;
  }
  return 1;
}

// Whether the ride follows a path is decided by the path text alone.
bool ride_following(const RideFollow& f) { return !f.path.empty(); }

bool ride_follow_start(RideFollow& f, const std::vector<Bike*>& bikes, const Terrain& ground) {
  if (!ride_following(f)) return true;
  Shape s;
  // The text is parsed again here. Text with ':' that failed was already refused in
  // ride_follow_option, so only colon-free paths are read as files.
  const bool shape = parse_shape(f.path, s);
  if (!shape && !read_path_file(f.path, ground, f.shape)) return false;
  f.robots.assign(bikes.size(), RobotState());
  for (size_t k = 0; k < bikes.size(); ++k) {
    RobotState& st = f.robots[k];
    robot_state_reset(st, 1);
    const RiderFrame fr = rider_frame(*bikes[k]);
    // The bike's heading becomes an angle in the same convention shape_points uses, with 0 facing
    // -z.
    const double angle = std::atan2(-fr.heading[0], -fr.heading[2]);
    // Shapes are laid out from each bike's own start, so bikes placed side by side get parallel
    // paths; a file's points are copied unchanged to every bike.
    st.path = shape ? shape_points(s, ground, fr.position[0], fr.position[2], angle) : f.shape;
    st.target = 0;
  }
  return true;
}

void ride_follow_controls(RideFollow& f, const std::vector<Bike*>& bikes, const Terrain& ground, long step) {
  // With an empty list of other bikes, each robot rides as if alone.
  const std::vector<OtherBike> none;
  for (size_t k = 0; k < bikes.size(); ++k) {
    Bike& bike = *bikes[k];
    RobotState& st = f.robots[k];
    DriveInputs in;
    in.frame = rider_frame(bike);
    in.race_step = int(step);
    in.start_step = 0;
    const PathStep p = follow_path(f.no_lines, st, in);
    // When the path step holds the controls or finds no path, robot_ride is skipped and the bike
    // keeps the controls it had.
    if (p.hold_controls || !p.has_path) continue;
    DriveContext ctx;
    ctx.race_step = int(step);
    ctx.start_step = 0;
    ctx.countdown_steps = 0;
    ctx.ground = &ground;
    ctx.others = &none;
    robot_ride(bike, st, p.position, ctx);
  }
}
