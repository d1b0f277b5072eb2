/*
 * Drives the start gates over one flat test track that has a single gate. start_gates_raise sets
 * the gate up, and start_gates_step is called once per step. The tests read fall, where 1 means
 * standing and 0 means fallen, together with the statue's tilt. A bike leans on the gate when its
 * touched entry equals the current step.
 */
#include "session/start_gates.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/units.h"
#include "track/track.h"

namespace {

struct StartGatesFixture : ::testing::Test {
  Track track;
  StartGates gates;
  std::vector<int> touched;
  // Builds a flat 17-by-17 height grid spaced 4 over 64 units, with one statue at (20, 20) behind
  // the only start slot. touched starts at -1, so nothing leans on the gate.
  void SetUp() override {
    Terrain& g = track.terrain;
    g.exponent = 3;
    g.size = 17;
    g.spacing = 4;
    g.world_size = 64;
    g.heights.assign(17 * 17, 0.0f);
    Statue s;
    s.x = 20, s.z = 20;
    track.statues.push_back(s);
    StartSlot slot;
    slot.statue = 0;
    track.gates.start_slots.push_back(slot);
    touched.assign(1, -1);
    start_gates_raise(gates, track);
  }
  // Gives the lean of the statue's second axis in the y–z plane: 3π/16 while standing, 0 once
  // fallen.
  double tilt() const { return std::atan2(-track.statues[0].axes[1][2], track.statues[0].axes[1][1]); }
  void run(int from, int to, int start) {
    for (int step = from; step <= to; ++step) start_gates_step(gates, track, touched, step, start, 0);
  }
};

TEST_F(StartGatesFixture, StandsUntilTheDropThenFallsInSixteenSteps) {
  EXPECT_NEAR(std::fabs(tilt()), 3 * kPi / 16, 1e-6);
  run(0, 100, 100);
  EXPECT_EQ(gates.fall[0], 1);
  run(101, 115, 100);
  EXPECT_GT(gates.fall[0], 0);
  run(116, 116, 100);
  EXPECT_EQ(gates.fall[0], 0);
  EXPECT_NEAR(tilt(), 0, 1e-6);
}

TEST_F(StartGatesFixture, ABikeLeaningOnTheGateHoldsItWhereItStands) {
  // Steps 101 to 104 are four of sixteen falling steps, so fall is 1 − 4/16 = 0.75.
  run(0, 104, 100);  // four steps of falling
  const double held = gates.fall[0];
  EXPECT_NEAR(held, 0.75, 1e-12);
  for (int step = 105; step < 200; ++step) {
    touched[0] = step;
    start_gates_step(gates, track, touched, step, 100, 0);
  }
  EXPECT_EQ(gates.fall[0], held);
  run(200, 220, 100);
  EXPECT_EQ(gates.fall[0], 0) << "falls on once the bike backs off";
}

TEST_F(StartGatesFixture, TenSecondsAfterTheStartTheGatesAreLeftAlone) {
  touched[0] = 0;
  // The bike leans through step 100 + 1280. From then on the gate keeps its fall of 1 and never
  // drops.
  for (int step = 101; step <= 100 + 1280; ++step) {
    touched[0] = step;
    start_gates_step(gates, track, touched, step, 100, 0);
  }
  run(100 + 1281, 100 + 1400, 100);
  EXPECT_EQ(gates.fall[0], 1) << "a gate still held at ten seconds stays up";
}

}  // namespace
