// The ride scripts of rides/ run by 'krsim ride' on flat ground with three
// setups: the player's (arcade physics, Stability 100, automatic shifting,
// dab when stopped), the same with arcade physics off, and the robots'
// built-in values. Each script is run with the command its own header
// gives, and the CSV shows what the rider sees: straight and upright
// through the gears, a steady circle, a weave, a stop on both brakes, a
// bike held up at a standstill, and where a setup cannot do it (a bike with
// nobody balancing it), the fall that happens instead. Also bad setup files
// and setup options refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/units.h"
#include "tests/support/test_env.h"
#include "tests/tools/krsim_support.h"

namespace {

using Row = std::map<std::string, double>;

struct Ride {
  int status = -1;
  std::string err;
  std::vector<Row> rows;
};

std::string rides_path(const std::string& name) { return std::string(KR_SOURCE_DIR) + "/" + name; }

// The arguments after "krsim ride" on the script's "# run:" line, with its
// rides/ files found in the source tree.
std::string header_arguments(const std::string& script) {
  std::ifstream in(rides_path("rides/" + script));
  std::string line;
  const std::string mark = "# run: krsim ride ";
  while (std::getline(in, line))
    if (line.compare(0, mark.size(), mark) == 0) return line.substr(mark.size());
  ADD_FAILURE() << script << " has no '" << mark << "' line";
  return "";
}

std::string with_rides_paths(const std::string& args) {
  std::istringstream words(args);
  std::string out, word;
  while (words >> word) {
    if (word.compare(0, 6, "rides/") == 0) word = "'" + rides_path(word) + "'";
    out += (out.empty() ? "" : " ") + word;
  }
  return out;
}

Ride ride(const std::string& args) {
  TempDir dir;
  const CommandResult r = run_command(
      "KR_HOME='" + std::string(KR_GAME_DIR) + "' '" + krsim_path() + "' ride " + with_rides_paths(args), dir.path);
  Ride out;
  out.status = r.status;
  out.err = r.err;
  std::istringstream lines(r.out);
  std::string header, line;
  std::getline(lines, header);
  std::vector<std::string> names;
  std::istringstream cells(header);
  for (std::string cell; std::getline(cells, cell, ',');) names.push_back(cell);
  while (std::getline(lines, line)) {
    Row row;
    std::istringstream values(line);
    std::string cell;
    for (size_t k = 0; k < names.size() && std::getline(values, cell, ','); ++k) row[names[k]] = std::stod(cell);
    out.rows.push_back(row);
  }
  return out;
}

// The step of the script's first line that sets `control=value` (the value
// as written), or -1.
long step_setting(const std::string& script, const std::string& setting) {
  std::ifstream in(rides_path("rides/" + script));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    long step;
    std::string word;
    if (!(words >> step)) continue;
    while (words >> word)
      if (word == setting) return step;
  }
  return -1;
}

// A circle through points (x, z) by least squares on x^2 + z^2 + D x + E z
// + F = 0; also the largest distance of a point from it.
struct Circle {
  double cx = 0, cz = 0, radius = 0, worst = 0;
};

Circle fit_circle(const std::vector<Row>& rows, size_t from, size_t to) {
  // Centred on the mean for a well-conditioned sum.
  double mx = 0, mz = 0;
  for (size_t k = from; k < to; ++k) mx += rows[k].at("x"), mz += rows[k].at("z");
  const double n = double(to - from);
  mx /= n, mz /= n;
  double a[3][4] = {};
  for (size_t k = from; k < to; ++k) {
    const double x = rows[k].at("x") - mx, z = rows[k].at("z") - mz;
    const double v[3] = {x, z, 1}, rhs = -(x * x + z * z);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) a[i][j] += v[i] * v[j];
      a[i][3] += v[i] * rhs;
    }
  }
  for (int i = 0; i < 3; ++i) {  // Gauss-Jordan; the sums are positive definite
    for (int r = 0; r < 3; ++r) {
      if (r == i) continue;
      const double f = a[r][i] / a[i][i];
      for (int c = 0; c < 4; ++c) a[r][c] -= f * a[i][c];
    }
  }
  const double D = a[0][3] / a[0][0], E = a[1][3] / a[1][1], F = a[2][3] / a[2][2];
  Circle c;
  c.cx = mx - D / 2;
  c.cz = mz - E / 2;
  c.radius = std::sqrt(D * D / 4 + E * E / 4 - F);
  for (size_t k = from; k < to; ++k)
    c.worst = std::max(c.worst, std::fabs(std::hypot(rows[k].at("x") - c.cx, rows[k].at("z") - c.cz) - c.radius));
  return c;
}

// Row indices where each full turn of the heading after `from` ends.
std::vector<size_t> lap_ends(const std::vector<Row>& rows, size_t from) {
  std::vector<size_t> ends;
  double turned = 0;
  for (size_t k = from + 1; k < rows.size(); ++k) {
    double d = rows[k].at("heading") - rows[k - 1].at("heading");
    if (d > kPi) d -= 2 * kPi;
    if (d < -kPi) d += 2 * kPi;
    turned += d;
    if (std::fabs(turned) >= 2 * kPi * double(ends.size() + 1)) ends.push_back(k);
  }
  return ends;
}

size_t row_at_step(const Ride& r, long step) {
  for (size_t k = 0; k < r.rows.size(); ++k)
    if (r.rows[k].at("step") >= step) return k;
  return r.rows.size() - 1;
}

double most_roll(const Ride& r, size_t from, size_t to) {
  double most = 0;
  for (size_t k = from; k < to; ++k) most = std::max(most, std::fabs(r.rows[k].at("roll")));
  return most;
}

void expect_never_thrown(const Ride& r) {
  for (const Row& row : r.rows) ASSERT_EQ(row.at("crash"), 0) << "at step " << row.at("step");
  EXPECT_EQ(r.err.find("crashed"), std::string::npos) << r.err;
}

// What the ride should show.
enum class Outcome {
  ThroughTheGears,  // straight, upright, one gear up at a time to fifth
  FirstGearOnly,    // straight, upright, on the limiter in first
  SteadyCircle,     // radius and lean the same over the last laps
  FallsOver,        // the held steering lays the bike down within 10 s
  Weaves,           // leans to each side in turn, then rides on upright
  StopsUpright,     // from about 50 mph to rest, straight and upright
  StaysUp,          // held up and still at a standstill
  Topples,          // at a standstill, falls onto its side
};

struct Case {
  const char* name;  // for the test's name
  const char* script;
  const char* setup;
  Outcome outcome;
};

// Test listings show the case's name rather than its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const char kArcadeOff[] = "--setup rides/arcade_off.setup";
const char kRobot[] = "--robot-setup";
// The robots' built-in values with the gearbox automated, for rides that
// need more than first gear's 45 mph.
const char kRobotShifting[] = "--robot-setup --auto-shift";

// Where a setup cannot ride a script, the table says what happens instead.
// With arcade physics off, the lean model reads a held steer above the max
// dab speed as a lean of steer x 2 pi: 0.3 asks for 108 degrees, and the
// bike goes down (0.05 asks for a lean a circle can carry). The robots'
// values steer by a plain torque on the bars with leveling 20, which does
// not hold a lean: under a held torque the lean grows until the bike lies
// down (and a lean left over from a push grows too, slowly), unless someone
// balances it; the robots' driver closes that loop on the roll rate. Without dab when stopped nothing holds a
// stopped bike up.
const Case kCases[] = {
    {"StraightPlayer", "straight.txt", "", Outcome::ThroughTheGears},
    {"StraightArcadeOff", "straight.txt", kArcadeOff, Outcome::ThroughTheGears},
    {"StraightRobot", "straight.txt", kRobot, Outcome::FirstGearOnly},
    {"StraightRobotShifting", "straight.txt", kRobotShifting, Outcome::ThroughTheGears},
    {"CirclePlayer", "circle.txt", "", Outcome::SteadyCircle},
    {"CircleArcadeOff", "circle.txt", kArcadeOff, Outcome::FallsOver},
    {"CircleRobot", "circle.txt", kRobot, Outcome::FallsOver},
    {"LeanCircleArcadeOff", "lean_circle.txt", kArcadeOff, Outcome::SteadyCircle},
    {"LeanCircleRobot", "lean_circle.txt", kRobot, Outcome::FallsOver},
    {"SlalomPlayer", "slalom.txt", "", Outcome::Weaves},
    {"SlalomArcadeOff", "slalom.txt", kArcadeOff, Outcome::Weaves},
    {"SlalomRobot", "slalom.txt", kRobot, Outcome::Weaves},
    {"BrakePlayer", "brake.txt", "", Outcome::StopsUpright},
    {"BrakeArcadeOff", "brake.txt", kArcadeOff, Outcome::StopsUpright},
    {"BrakeRobotShifting", "brake.txt", kRobotShifting, Outcome::StopsUpright},
    {"StandPlayer", "stand.txt", "", Outcome::StaysUp},
    {"StandArcadeOff", "stand.txt", kArcadeOff, Outcome::StaysUp},
    {"StandRobot", "stand.txt", kRobot, Outcome::Topples},
};

class RideScript : public testing::TestWithParam<Case> {};

void straight_and_upright(const Ride& r) {
  const Row& first = r.rows.front();
  for (const Row& row : r.rows) {
    ASSERT_LT(std::fabs(row.at("roll")), 0.01) << "at step " << row.at("step");
    ASSERT_LT(std::fabs(row.at("heading")), 0.01) << "at step " << row.at("step");
    ASSERT_LT(std::fabs(row.at("x") - first.at("x")), 0.5) << "at step " << row.at("step");
  }
}

void check_gears(const Ride& r, bool shifting) {
  straight_and_upright(r);
  expect_never_thrown(r);
  int top = 1;
  for (size_t k = 1; k < r.rows.size(); ++k) {
    const int gear = int(r.rows[k].at("gear")), before = int(r.rows[k - 1].at("gear"));
    EXPECT_TRUE(gear == before || gear == before + 1) << "one gear up at a time, at step " << r.rows[k].at("step");
    top = std::max(top, gear);
  }
  const Row& last = r.rows.back();
  if (shifting) {
    EXPECT_EQ(top, 5);
    EXPECT_GT(last.at("mph"), 80);
  } else {
    EXPECT_EQ(top, 1);
    // First gear on the rev limiter, the speed steady at its top.
    EXPECT_NEAR(last.at("rpm"), 12000, 100);
    EXPECT_NEAR(last.at("speed"), r.rows[r.rows.size() - 64].at("speed"), 0.05);
  }
  std::printf("  top gear %d, %.1f mph after %.0f s, %.0f ft along\n", top, last.at("mph"), last.at("t"),
              std::fabs(last.at("z") - r.rows.front().at("z")));
}

void check_circle(const Ride& r, long steer_step) {
  expect_never_thrown(r);
  const size_t start = row_at_step(r, steer_step);
  const std::vector<size_t> ends = lap_ends(r.rows, start);
  ASSERT_GE(ends.size(), 3u) << "three laps at least";
  const size_t n = ends.size();
  // The last two laps: the same circle, the bike on it all the way round.
  const Circle a = fit_circle(r.rows, ends[n - 3], ends[n - 2]);
  const Circle b = fit_circle(r.rows, ends[n - 2], ends[n - 1]);
  EXPECT_NEAR(a.radius, b.radius, 0.01 * b.radius) << "radius steady lap to lap";
  EXPECT_LT(std::hypot(a.cx - b.cx, a.cz - b.cz), 0.02 * b.radius) << "the circle does not wander";
  EXPECT_LT(a.worst, 0.02 * a.radius) << "round";
  EXPECT_LT(b.worst, 0.02 * b.radius) << "round";
  double low = 1e9, high = -1e9, slow = 1e9, fast = 0;
  for (size_t k = ends[n - 3]; k < ends[n - 1]; ++k) {
    low = std::min(low, r.rows[k].at("roll"));
    high = std::max(high, r.rows[k].at("roll"));
    slow = std::min(slow, r.rows[k].at("mph"));
    fast = std::max(fast, r.rows[k].at("mph"));
  }
  EXPECT_LT(high - low, 0.005) << "the lean steady";
  EXPECT_LT(high, -0.05) << "leaning into the right-hand turn";
  EXPECT_LT(fast - slow, 0.5) << "the speed steady";
  EXPECT_GT(slow, 25);
  EXPECT_LT(fast, 35);
  const double lap_seconds = (r.rows[ends[n - 1]].at("t") - r.rows[ends[n - 2]].at("t"));
  std::printf("  radius %.1f ft (lap before %.1f), lean %.3f rad (%.1f deg), %.1f mph, lap %.1f s, %zu laps\n",
              b.radius, a.radius, (low + high) / 2, (low + high) / 2 / kDegreesToRadians, (slow + fast) / 2,
              lap_seconds, n);
}

void check_falls(const Ride& r, long steer_step) {
  const size_t start = row_at_step(r, steer_step);
  const size_t soon = row_at_step(r, steer_step + 10 * kStepsPerSecond);
  double fallen_at = -1;
  for (size_t k = start; k < soon && fallen_at < 0; ++k)
    if (std::fabs(r.rows[k].at("roll")) > 1.2) fallen_at = r.rows[k].at("t") - r.rows[start].at("t");
  EXPECT_GE(fallen_at, 0) << "past 1.2 rad of lean within 10 s";
  EXPECT_LT(r.rows.back().at("mph"), 10) << "no longer riding at 30 mph";
  std::printf("  lean past 1.2 rad %.2f s after the steering; at the end %.1f mph, lean %.3f rad, crash %g\n",
              fallen_at, r.rows.back().at("mph"), r.rows.back().at("roll"), r.rows.back().at("crash"));
}

void check_weave(const Ride& r, long weave_start, long weave_end) {
  expect_never_thrown(r);
  const size_t from = row_at_step(r, weave_start), to = row_at_step(r, weave_end);
  // Each swing of the bars between its steps: the lean follows to that side.
  int left = 0, right = 0;
  for (size_t k = from; k < to; ++k) {
    const double roll = r.rows[k].at("roll");
    if (roll > 0.05) left++;
    if (roll < -0.05) right++;
  }
  EXPECT_GT(left, int(to - from) / 5) << "leans left";
  EXPECT_GT(right, int(to - from) / 5) << "leans right";
  const double most = most_roll(r, from, r.rows.size());
  EXPECT_LT(most, 0.6) << "never near a fall";
  // Two seconds after the bars are let go it rides on upright (within the
  // lean model's dead band of 0.05 rad), still about as fast.
  const size_t after = row_at_step(r, weave_end + 2 * kStepsPerSecond);
  const double settled = most_roll(r, after, r.rows.size());
  EXPECT_LT(settled, 0.06);
  EXPECT_GT(r.rows.back().at("mph"), 25);
  std::printf("  lean up to %.3f rad in the weave, %.3f rad when let go; %.0f ft sideways of the start\n", most,
              settled, r.rows.back().at("x") - r.rows.front().at("x"));
}

void check_stop(const Ride& r, long brake_step) {
  expect_never_thrown(r);
  straight_and_upright(r);
  const size_t onset = row_at_step(r, brake_step);
  const double mph = r.rows[onset].at("mph");
  EXPECT_GT(mph, 45);
  EXPECT_LT(mph, 56);
  double stopped_at = -1, distance = 0;
  for (size_t k = onset; k < r.rows.size(); ++k) {
    const Row& row = r.rows[k];
    EXPECT_LT(std::fabs(row.at("pitch")), 0.3) << "no stoppie, at step " << row.at("step");
    EXPECT_GT(row.at("front_load") + row.at("rear_load"), 0) << "on the ground, at step " << row.at("step");
    if (stopped_at < 0 && row.at("speed") < 0.5) {
      stopped_at = row.at("t") - r.rows[onset].at("t");
      distance = std::fabs(row.at("z") - r.rows[onset].at("z"));
    }
  }
  ASSERT_GE(stopped_at, 0);
  // No harder than the tyres' grip allows (about 1 g), no softer than half
  // of it, and then it stands.
  const double v = r.rows[onset].at("speed");
  EXPECT_LT(stopped_at, v / (0.5 * 32));
  EXPECT_GT(distance, v * v / (2 * 1.2 * 32));
  EXPECT_LT(distance, v * v / (2 * 0.5 * 32));
  EXPECT_LT(r.rows.back().at("speed"), 0.05);
  std::printf("  from %.1f mph: stopped in %.2f s and %.1f ft (%.2f g)\n", mph, stopped_at, distance,
              v * v / (2 * distance) / 32);
}

void check_standstill(const Ride& r, bool stays_up) {
  const size_t quiet = row_at_step(r, r.rows.back().at("step") - 5 * kStepsPerSecond);
  const Row& last = r.rows.back();
  for (size_t k = quiet; k < r.rows.size(); ++k) {
    const Row& row = r.rows[k];
    EXPECT_LT(row.at("speed"), 0.05) << "at step " << row.at("step");
    EXPECT_NEAR(row.at("x"), last.at("x"), 0.05);
    EXPECT_NEAR(row.at("z"), last.at("z"), 0.05);
  }
  const double lean_at_stop = r.rows[row_at_step(r, 2 * kStepsPerSecond)].at("roll");
  if (stays_up) {
    expect_never_thrown(r);
    EXPECT_LT(most_roll(r, quiet, r.rows.size()), 0.05) << "held up";
    EXPECT_GT(last.at("front_load"), 100) << "on both wheels";
    EXPECT_GT(last.at("rear_load"), 100) << "on both wheels";
  } else {
    EXPECT_GT(std::fabs(last.at("roll")), 1.0) << "on its side";
  }
  std::printf("  lean %.3f rad 2 s in, %.3f rad at the end; loads %.0f/%.0f lbf\n", lean_at_stop, last.at("roll"),
              last.at("front_load"), last.at("rear_load"));
}

TEST_P(RideScript, ShowsWhatItsHeaderSays) {
  const Case& c = GetParam();
  const std::string args = header_arguments(c.script) + " " + c.setup;
  std::printf("%s: krsim ride %s\n", c.name, args.c_str());
  const Ride r = ride(args);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_GT(r.rows.size(), 100u);
  EXPECT_NE(r.err.find("ODE messages: 0\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("not applied"), std::string::npos) << r.err;
  switch (c.outcome) {
    case Outcome::ThroughTheGears:
      check_gears(r, true);
      break;
    case Outcome::FirstGearOnly:
      check_gears(r, false);
      break;
    case Outcome::SteadyCircle:
      check_circle(r, step_setting(c.script, "throttle=0.22"));
      break;
    case Outcome::FallsOver:
      check_falls(r, step_setting(c.script, "throttle=0.22"));
      break;
    case Outcome::Weaves:
      check_weave(r, step_setting(c.script, "steer=0.3"), step_setting(c.script, "steer=0"));
      break;
    case Outcome::StopsUpright:
      check_stop(r, step_setting(c.script, "front_brake=1"));
      break;
    case Outcome::StaysUp:
      check_standstill(r, true);
      break;
    case Outcome::Topples:
      check_standstill(r, false);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Rides, RideScript, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The arcade-off setup file is taken whole: a run with it differs from the
// player's defaults only where arcade physics acts.
TEST(RideSetupFiles, TheArcadeOffFileIsTakenAndChangesTheRide) {
  const Ride player = ride("--flat --steps 640 --every 640 --script rides/circle.txt");
  const Ride off = ride("--flat --steps 640 --every 640 --script rides/circle.txt " + std::string(kArcadeOff));
  ASSERT_EQ(player.status, 0) << player.err;
  ASSERT_EQ(off.status, 0) << off.err;
  EXPECT_EQ(off.err.find("clamped"), std::string::npos) << off.err;
  ASSERT_EQ(player.rows.size(), 2u);
  ASSERT_EQ(off.rows.size(), 2u);
  EXPECT_NE(player.rows[1].at("roll"), off.rows[1].at("roll"));
}

TEST(RideSetupFiles, BadSetupFilesAndOptionsGetAMessageAndNoRide) {
  TempDir dir;
  struct Case {
    std::string args, message;
  };
  const Case cases[] = {
      {"--setup " + dir.write("typo", "arcade=No\nroll_dampng=40\n"), "typo:2: unknown key 'roll_dampng'"},
      {"--setup " + dir.write("choice", "arcade=Maybe\n"), "choice:1: bad value 'Maybe' for arcade"},
      {"--setup " + dir.write("number", "roll_damping=lots\n"), "number:1: bad value 'lots' for roll_damping"},
      {"--setup " + dir.write("nan", "leveling=nan\n"), "nan:1: bad value 'nan' for leveling"},
      {"--setup " + dir.write("bare", "stability\n"), "bare:1: not a key=value line"},
      {"--setup " + dir.file("missing"), "can't read"},
      {"--setup " + dir.write("either", "arcade=No\n") + " --robot-setup", "exclude each other"},
      {"--setup", "--setup needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Ride r = ride("--flat --steps 16 " + c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.rows.empty());
  }
  // A file refused for one line says so and applies none of its others.
  const Ride r = ride("--flat --steps 16 --setup " + dir.file("typo"));
  EXPECT_NE(r.err.find("not applied"), std::string::npos) << r.err;
}

TEST(RideSetupFiles, ValuesOutOfRangeAreClampedReportedAndTheRideGoesOn) {
  TempDir dir;
  const std::string file = dir.write("wide", "# far out\nroll_damping=300\nmax_dab_speed=-4\narcade=No\n");
  const Ride r = ride("--flat --steps 256 --every 256 --setup " + file);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("wide:2: roll_damping 300 clamped to 100"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("wide:3: max_dab_speed -4 clamped to 5"), std::string::npos) << r.err;
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_LT(std::fabs(r.rows[1].at("roll")), 0.01);
}

// Random bytes as a setup file: refused with a message, never a run on
// garbage or a crash.
TEST(RideSetupFiles, RandomBytesAsASetupFileAreRefused) {
  std::mt19937 rng(23);
  TempDir dir;
  for (int trial = 0; trial < 6; ++trial) {
    std::string bytes(48 + trial * 64, '\0');
    for (char& b : bytes) b = char(rng() & 0xff);
    bytes[0] = 'x';  // never a comment line
    const std::string file = dir.write("noise" + std::to_string(trial), bytes);
    const Ride r = ride("--flat --steps 4 --setup " + file);
    EXPECT_EQ(r.status, 1) << trial;
    EXPECT_NE(r.err.find("not applied"), std::string::npos) << r.err;
    EXPECT_TRUE(r.rows.empty());
  }
}

}  // namespace

namespace {

// A bike started moving (--speed) gets its setup too: the mechanic works
// on it while it still stands, before it is set going, so that setups can
// be compared at speed. Sprockets two teeth lower in front and two higher
// at the back turn the engine faster at the same road speed.
TEST(RideSetupFiles, ABikeStartedMovingRidesWithItsSetup) {
  TempDir dir;
  const std::string gearing = dir.write("low", "front_sprocket_adjustment=-2\nrear_sprocket_adjustment=2\n");
  const Ride plain = ride("--flat --speed 40 --steps 0 --every 1 --setup " + dir.write("none", "# nothing\n"));
  const Ride geared = ride("--flat --speed 40 --steps 0 --every 1 --setup " + gearing);
  for (const Ride* r : {&plain, &geared}) {
    ASSERT_EQ(r->status, 0) << r->err;
    EXPECT_EQ(r->err.find("not applied"), std::string::npos) << r->err;
    ASSERT_EQ(r->rows.size(), 1u);
    EXPECT_NEAR(r->rows[0].at("speed"), 40, 0.01);
  }
  EXPECT_GT(geared.rows[0].at("rpm"), 1.15 * plain.rows[0].at("rpm"));
}

}  // namespace
