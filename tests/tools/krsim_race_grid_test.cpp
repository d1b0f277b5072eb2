// 'krsim race --riders 40' on each generated track, through the gate drop:
// the whole field stands on the grid, clear of each other and of the start
// gates, and does not move from the moment it has landed until the drop;
// nothing turns into not-a-number, the physics library says nothing, and
// the race's cost is reported.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/units.h"
#include "tests/support/test_env.h"
#include "tests/tools/krsim_support.h"

namespace {

// A frame on the grid may settle into its tyres and springs by a few
// hundredths of a foot; a bike that rolls, is pushed or leans on a gate
// goes well beyond.
constexpr double kStandStill = 0.05;  // ft
// Frames of bikes side by side on the grid are about 3 ft apart.
constexpr double kClearance = 2.5;  // ft

struct GridRider {
  int slot = -1;
  double settled[3] = {}, at_drop[3] = {};
  double strayed = 0;
  int bike_touches = -1, gate_touches = -1;
};

struct GridRun {
  CommandResult result;
  int riders = 0, settle_step = 0, drop_step = 0;
  std::vector<GridRider> grid;
  std::string cost_line;
};

GridRun run_grid(const std::string& track) {
  TempDir dir;
  GridRun run;
  // 2000 steps reach past the latest gate drop, 15 s after the reset.
  run.result = run_command("KR_HOME='" + std::string(KR_GAME_DIR) + "' '" + krsim_path() + "' race --track " + track +
                               " --riders 40 --steps 2000 --grid",
                           dir.path);
  std::istringstream lines(run.result.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("cost:", 0) == 0) run.cost_line = line;
    std::sscanf(line.c_str(), "grid: %d riders, settled at step %d, gate drop at step %d", &run.riders,
                &run.settle_step, &run.drop_step);
    GridRider r;
    // %lf reads "nan" and "inf" as well, which the checks below refuse.
    if (std::sscanf(line.c_str(),
                    "grid slot %d: settled %lf %lf %lf, at the drop %lf %lf %lf, strayed %lf ft, bike touches %d, "
                    "gate touches %d",
                    &r.slot, &r.settled[0], &r.settled[1], &r.settled[2], &r.at_drop[0], &r.at_drop[1], &r.at_drop[2],
                    &r.strayed, &r.bike_touches, &r.gate_touches) == 10)
      run.grid.push_back(r);
  }
  return run;
}

double distance(const double a[3], const double b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

class RaceGrid : public ::testing::TestWithParam<const char*> {};

TEST_P(RaceGrid, FortyRidersStandStillAndApartUntilTheGateDrops) {
  const GridRun run = run_grid(GetParam());
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_NE(run.result.err.find("ODE messages: 0\n"), std::string::npos) << run.result.err;

  // The cost of the race: steps, wall time, the share of the world step.
  EXPECT_NE(run.cost_line.find("2000 steps"), std::string::npos) << run.cost_line;
  EXPECT_NE(run.cost_line.find("us a step"), std::string::npos) << run.cost_line;
  EXPECT_NE(run.cost_line.find("% in the world step"), std::string::npos) << run.cost_line;

  EXPECT_EQ(run.riders, 40);
  EXPECT_GE(run.drop_step, 13 * kStepsPerSecond);
  EXPECT_LE(run.drop_step, 15 * kStepsPerSecond);
  ASSERT_EQ(run.grid.size(), 40u) << run.result.out;
  for (size_t i = 0; i < run.grid.size(); ++i) {
    const GridRider& r = run.grid[i];
    SCOPED_TRACE("slot " + std::to_string(r.slot));
    EXPECT_EQ(r.slot, int(i));
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(std::isfinite(r.settled[k]));
      EXPECT_TRUE(std::isfinite(r.at_drop[k]));
    }
    EXPECT_LT(r.strayed, kStandStill);
    EXPECT_LT(distance(r.settled, r.at_drop), kStandStill);
    EXPECT_EQ(r.bike_touches, 0);
    EXPECT_EQ(r.gate_touches, 0);
  }
  // Apart on the grid: no two frames closer than bikes side by side.
  for (size_t i = 0; i < run.grid.size(); ++i)
    for (size_t j = i + 1; j < run.grid.size(); ++j)
      EXPECT_GT(distance(run.grid[i].settled, run.grid[j].settled), kClearance)
          << "slots " << run.grid[i].slot << " and " << run.grid[j].slot;
}

INSTANTIATE_TEST_SUITE_P(GeneratedTracks, RaceGrid, ::testing::Values("rabbithill", "gullyrun"));

// A race that stops before the drop says so rather than reporting a start.
TEST(RaceGridReport, StoppedBeforeTheDrop) {
  TempDir dir;
  const CommandResult r = run_command("KR_HOME='" + std::string(KR_GAME_DIR) + "' '" + krsim_path() +
                                          "' race --riders 2 --steps 100 --grid",
                                      dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("grid: the race stopped before the gate drop\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("grid slot"), std::string::npos);
}

}  // namespace
