// The robots' look-ahead probes: which bikes ahead a robot slows for, and
// the reach beyond which two probes cannot meet (the robots leave the
// bikes further off out without building their probes).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "robot/drive.h"

namespace {

OtherBike bike_at(double x, double z, double vx, double vz) {
  OtherBike b;
  b.position[0] = x;
  b.position[2] = z;
  b.velocity[0] = vx;
  b.velocity[2] = vz;
  return b;
}

OtherBike facing(OtherBike b, double fx, double fz) {
  b.facing[0] = fx;
  b.facing[1] = fz;
  return b;
}

TEST(Probes, BikesInLineMeetAndBikesAbreastFarApartDoNot) {
  struct Case {
    OtherBike a, b;
    bool meet;
  };
  const Case cases[] = {
      // 20 ft behind a slower bike, at 30 ft/s: 34 ft of probe ahead.
      {bike_at(0, 20, 0, -30), bike_at(0, 0, 0, -10), true},
      // The same, 60 ft behind: the probes' ends are far apart.
      {bike_at(0, 60, 0, -30), bike_at(0, 0, 0, -10), false},
      // Side by side, 10 ft apart: 4 ft of probe width between them.
      {bike_at(0, 0, 0, -30), bike_at(10, 0, 0, -30), false},
      // Crossing paths: one along z, one along x, over the same point.
      {bike_at(0, 10, 0, -20), bike_at(-10, 0, 20, 0), true},
      // Stopped side by side 5 ft apart, both facing -z along the course:
      // probes along the way they face, which do not meet (probes along
      // the world's x would lie one over the other).
      {facing(bike_at(0, 0, 0.3, 0.2), 0, -1), facing(bike_at(5, 0, -0.2, 0.1), 0, -1), false},
      // Stopped one behind the other along the course: they meet.
      {facing(bike_at(0, 6, 0, 0), 0, -1), facing(bike_at(0, 0, 0.5, 0), 0, -1), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(probes_overlap(c.a, c.b), c.meet);
    EXPECT_EQ(probes_overlap(c.b, c.a), c.meet);
  }
}

// The probe's corners as the rule reads them, and whether any side of one
// probe crosses a side of the other, every pair of sides tried.
struct Corners {
  double x[4], z[4];
};
Corners corners_of(const OtherBike& b) {
  // At rest, the way the bike faces.
  double hx = b.facing[0], hz = b.facing[1];
  const double l = std::hypot(b.velocity[0], b.velocity[2]);
  if (l > kRestSpeed) hx = b.velocity[0] / l, hz = b.velocity[2] / l;
  const double speed =
      std::sqrt(b.velocity[0] * b.velocity[0] + b.velocity[1] * b.velocity[1] + b.velocity[2] * b.velocity[2]);
  const double along[4] = {-4, 4 + speed, 4 + speed, -4}, across[4] = {-2, -2, 2, 2};
  Corners c;
  for (int k = 0; k < 4; ++k) {
    c.x[k] = b.position[0] + hx * along[k] - hz * across[k];
    c.z[k] = b.position[2] + hz * along[k] + hx * across[k];
  }
  return c;
}
bool sides_cross(const Corners& a, const Corners& b) {
  auto side = [](double px, double pz, double qx, double qz, double rx, double rz) {
    return (qx - px) * (rz - pz) - (qz - pz) * (rx - px);
  };
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const int i1 = (i + 1) % 4, j1 = (j + 1) % 4;
      const double d1 = side(b.x[j], b.z[j], b.x[j1], b.z[j1], a.x[i], a.z[i]);
      const double d2 = side(b.x[j], b.z[j], b.x[j1], b.z[j1], a.x[i1], a.z[i1]);
      const double d3 = side(a.x[i], a.z[i], a.x[i1], a.z[i1], b.x[j], b.z[j]);
      const double d4 = side(a.x[i], a.z[i], a.x[i1], a.z[i1], b.x[j1], b.z[j1]);
      if (((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0))) return true;
    }
  return false;
}

// Probes meet exactly when a side of one crosses a side of the other: the
// quick ways of telling probes apart never part two that meet.
TEST(Probes, MeetExactlyWhenTheirSidesCross) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> place(-30, 30), speed(-45, 45);
  int met = 0;
  for (int trial = 0; trial < 50000; ++trial) {
    OtherBike a = bike_at(400 + place(rng), 300 + place(rng), speed(rng), speed(rng));
    OtherBike b = bike_at(400 + place(rng), 300 + place(rng), speed(rng), speed(rng));
    if (trial % 5 == 0) b.velocity[0] = b.velocity[2] = 0;
    if (trial % 7 == 0) {
      // Nearly stopped, facing some way along the course.
      const double angle = place(rng);
      a.velocity[0] = a.velocity[2] = 0.4;
      a.facing[0] = std::cos(angle), a.facing[1] = std::sin(angle);
    }
    const bool cross = sides_cross(corners_of(a), corners_of(b));
    ASSERT_EQ(probes_overlap(a, b), cross) << trial;
    met += cross;
    // Worked out once for all robots, the probes are the same.
    OtherBike pa = a, pb = b;
    other_bike_probe(pa);
    other_bike_probe(pb);
    ASSERT_EQ(probes_overlap(pa, pb), cross) << trial;
    ASSERT_EQ(probes_overlap(a, pb), cross) << trial;
    ASSERT_EQ(probe_reach(pa), probe_reach(a));
  }
  EXPECT_GT(met, 5000);
}

// Any two bikes whose probes meet lie within the sum of their reaches.
TEST(Probes, ProbesThatMeetLieWithinTheirReaches) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> place(-60, 60), speed(-45, 45), unit(0, 1);
  int met = 0, near_miss = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    OtherBike a = bike_at(place(rng), place(rng), speed(rng), speed(rng));
    OtherBike b = bike_at(place(rng), place(rng), speed(rng), speed(rng));
    a.velocity[1] = speed(rng) * 0.2;
    if (trial % 4 == 0) b.velocity[0] = b.velocity[2] = 0;  // a bike at rest
    const double d = std::hypot(b.position[0] - a.position[0], b.position[2] - a.position[2]);
    const double reach = probe_reach(a) + probe_reach(b);
    if (probes_overlap(a, b)) {
      ++met;
      EXPECT_LE(d, reach) << trial;
    } else if (d < reach) {
      ++near_miss;
    }
  }
  EXPECT_GT(met, 500);
  EXPECT_GT(near_miss, 500);
  // A speed that is not a number rules nothing out.
  EXPECT_TRUE(std::isnan(probe_reach(bike_at(0, 0, NAN, 0))));
}

}  // namespace
