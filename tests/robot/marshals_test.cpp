// The marshals' rules: a rider that makes its way along the course, however
// slowly, is never taken for wedged; a wedged rider is set down on the
// course into the gate it has to cross next, near where it was, facing
// along the course and clear of the other bikes.
#include "robot/marshals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "track/timing_gates.h"

namespace {

// Five gates 100 ft apart along +x, crossed towards +x, radius 15; a lap
// is all five, so race gate 4 is the first finish line.
TimingGates straight_gates() {
  TimingGates g;
  for (int k = 0; k < 5; ++k) {
    Checkpoint c;
    c.position[0] = 100.0f * k;
    c.direction[0] = 1;
    c.radius = 15;
    g.checkpoints.push_back(c);
  }
  g.first_lap = g.normal_lap = {0, 1, 2, 3, 4};
  g.first_lap_real = g.normal_lap_real = 5;
  return g;
}

constexpr int kStart = 1000;

// A rider who has passed `gates` gates moving from (x, z) at (vx, vz) ft/s
// for `seconds`; the first step of progress it is wedged at, or -1.
int wedged_at(const TimingGates& g, int gates, double x, double z, double vx, double vz, double seconds) {
  ProgressWatch w;
  watch_progress(w, g, gates, x, z, kStart, kStart);
  for (int step = kStart + 1; step <= kStart + seconds * 128; ++step) {
    const double t = (step - kStart) / 128.0;
    watch_progress(w, g, gates, x + vx * t, z + vz * t, step, kStart);
    if (wedged(w, step)) return step;
  }
  return -1;
}

TEST(MarshalProgress, OnlyRidersThatGetNowhereAreWedged) {
  const TimingGates g = straight_gates();
  struct Case {
    const char* what;
    int gates;
    double x, z, vx, vz;
    bool wedged;
  };
  const Case cases[] = {
      {"standing still before its gate", 1, 20, 40, 0, 0, true},
      {"creeping toward its gate in a queue", 1, 20, 0, 0.5, 0, false},
      {"riding away from every gate ahead", 1, 20, 0, -5, 0, true},
      {"past a gate it missed, on to the next", 1, 110, 20, 5, 0, false},
      {"past an uncrossed finish line, toward the gate after it", 4, 405, 20, 5, 0, true},
      {"circling far from the course", 2, 150, 300, 0, 0, true},
  };
  for (const Case& c : cases) {
    // Circling: a slow round 30 ft across that comes no nearer.
    int at = -1;
    if (std::string(c.what).find("circling") != std::string::npos) {
      ProgressWatch w;
      for (int step = kStart; step <= kStart + 40 * 128 && at < 0; ++step) {
        const double a = (step - kStart) / 128.0;
        watch_progress(w, g, c.gates, c.x + 15 * std::cos(a), c.z + 15 * std::sin(a), step, kStart);
        if (wedged(w, step)) at = step;
      }
    } else {
      at = wedged_at(g, c.gates, c.x, c.z, c.vx, c.vz, 40);
    }
    EXPECT_EQ(at >= 0, c.wedged) << c.what;
    // Never before the time without progress has run.
    if (at >= 0) {
      EXPECT_GT(at - kStart, kWedgedSteps) << c.what;
    }
  }
}

TEST(MarshalProgress, ACrossedGateAndTheGateDropCountAsProgress) {
  const TimingGates g = straight_gates();
  ProgressWatch w;
  // Standing on the grid until the drop: never wedged.
  for (int step = 0; step <= kStart; ++step) watch_progress(w, g, 0, -50, 0, step, kStart);
  EXPECT_FALSE(wedged(w, kStart + kWedgedSteps));
  EXPECT_TRUE(wedged(w, kStart + kWedgedSteps + 1));
  // A gate crossed just before would have restarted the clock.
  watch_progress(w, g, 1, -50, 0, kStart + kWedgedSteps, kStart);
  EXPECT_FALSE(wedged(w, kStart + 2 * kWedgedSteps));
}

double distance(double ax, double az, double bx, double bz) { return std::hypot(ax - bx, az - bz); }

TEST(MarshalPlace, OnTheCourseNearTheBikeBeforeItsGateFacingAlong) {
  const TimingGates g = straight_gates();
  const CourseStretch into2 = course_into_gate(g, 2);  // from x 100 to x 200
  ASSERT_GT(into2.size(), 90);
  struct Case {
    const char* what;
    double x, z;
    double least_x, most_x;  // where along the course it goes
  };
  const Case cases[] = {
      {"wedged beside the course half way", 150, 25, 150 + kSetDownPast - 2, 150 + kSetDownPast + 2},
      {"a foot past the gate it missed, wide of it", 201, 16, 200 - kSetDownBeforeGate - 1, 200 - kSetDownBeforeGate + 1},
      {"far beyond the gate", 320, 0, 200 - kSetDownBeforeGate - 1, 200 - kSetDownBeforeGate + 1},
      {"behind the gate before", 60, 0, 100 + kSetDownPast - 2, 100 + kSetDownPast + 2},
  };
  for (const Case& c : cases) {
    SetDownPlace at;
    ASSERT_TRUE(marshal_place(into2, c.x, c.z, {}, 8, at)) << c.what;
    EXPECT_GE(at.x, c.least_x) << c.what;
    EXPECT_LE(at.x, c.most_x) << c.what;
    EXPECT_NEAR(at.z, 0, 0.5) << c.what;
    // Facing +x: an angle of -pi/2 (0 faces -z).
    EXPECT_NEAR(at.heading, -M_PI / 2, 0.05) << c.what;
  }
}

TEST(MarshalPlace, ClearOfOtherBikesAcrossTheCourseThenFurtherBack) {
  const TimingGates g = straight_gates();
  const CourseStretch into2 = course_into_gate(g, 2);
  // The place on the course is taken: the next one across it.
  std::vector<GroundPoint> others = {{150, 3}};
  SetDownPlace at;
  const double x = 150 - kSetDownPast;  // set down at x 150
  ASSERT_TRUE(marshal_place(into2, x, 25, others, 8, at));
  EXPECT_GE(distance(at.x, at.z, 150, 3), 8);
  EXPECT_NEAR(at.x, 150, 1);
  EXPECT_LE(std::fabs(at.z), 0.6 * 15 + 0.5) << "within the course";
  // The whole width taken: further back along the course.
  others = {{150, 0}, {150, 6}, {150, -6}, {150, 12}, {150, -12}};
  ASSERT_TRUE(marshal_place(into2, x, 25, others, 8, at));
  for (const GroundPoint& o : others) EXPECT_GE(distance(at.x, at.z, o.x, o.z), 8);
  EXPECT_LT(at.x, 150);
  EXPECT_GT(at.x, 100);
  // Nowhere clear: no place.
  others.clear();
  for (int k = 0; k <= 200; k += 4)
    for (int side = -12; side <= 12; side += 4) others.push_back({static_cast<double>(k), static_cast<double>(side)});
  EXPECT_FALSE(marshal_place(into2, x, 25, others, 8, at));
  // A bike whose place is not a number is not placed.
  EXPECT_FALSE(marshal_place(into2, NAN, 0, {}, 8, at));
}

TEST(MarshalPlace, TheFirstGateIsReachedStraightFromBehind) {
  const TimingGates g = straight_gates();
  const CourseStretch into0 = course_into_gate(g, 0);
  ASSERT_GT(into0.size(), 50);
  SetDownPlace at;
  ASSERT_TRUE(marshal_place(into0, 5, 30, {}, 8, at));
  EXPECT_NEAR(at.x, -kSetDownBeforeGate, 1.5);
  EXPECT_NEAR(at.z, 0, 0.5);
  EXPECT_TRUE(course_into_gate(TimingGates(), 0).size() == 0) << "no gates, no course";
}

}  // namespace
