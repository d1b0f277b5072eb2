// The same race at any frame rate: the main loop's pacing decides how many
// steps a frame runs, never what a step does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bike/body_pose.h"
#include "app/main_loop.h"
#include "session/frame_step.h"
#include "session/session.h"
#include "session/session_setup.h"
#include "shapes/shape.h"
#include "tests/pacing/scripted_clock.h"
#include "tests/support/test_env.h"
#include "track/track.h"

namespace {

// Every bike's frame position after each step.
std::vector<std::vector<double>>* g_trace;

void traced_step() {
  frame_step(current_session());
  std::vector<double> row;
  const Session& s = current_session();
  for (const SessionSlot& slot : s.slots) {
    if (!slot.bike) continue;
    const Vec3 p = body_position(*slot.bike, kBodyFrame);
    row.insert(row.end(), {p[0], p[1], p[2]});
  }
  g_trace->push_back(row);
}

// The race at a frame rate from the reset until `after_drop` steps past the
// gate drop, so that the trace covers the field riding away and not only
// the bikes standing on the grid.
std::vector<std::vector<double>> race_at(double fps, int after_drop) {
  std::vector<std::vector<double>> trace;
  g_trace = &trace;
  EXPECT_TRUE(physics_world_create(physics_world()));
  current_session().race.race_step = 0;
  SlotKinds kinds{};
  for (int i = 0; i < 6; ++i) kinds[i] = RobotSlot;
  SessionRequest request;
  request.table = &kinds;
  request.track = "rabbithill";
  request.line_skill = -1;
  EXPECT_TRUE(session_setup(current_session(), request));
  const int steps = current_session().race.start_step + after_drop;

  ScriptedClock scripted;
  scripted.time = 1;
  PacingClock clock = scripted.clock();
  LoopParts parts = game_loop_parts();
  parts.sim.frame_step = traced_step;
  LoopContext context{&parts, &clock, nullptr, SitToggle()};
  App& a = app();
  a = App();
  a.loop.menu = -1;
  a.loop.view = OrbitCamera;
  a.loop.frames.previous = 1;
  while (static_cast<int>(trace.size()) < steps) {
    scripted.time += 1.0 / fps;
    run_frame(a, context);
  }
  trace.resize(steps);
  free_session(current_session());
  free_track(current_session());
  physics_world_destroy(physics_world());
  return trace;
}

TEST(FrameRate, ThirtyAndOneHundredFortyFourFramesASecondRunTheSameRace) {
  DataSandbox box;
  setenv("KR_HOME", KR_GAME_DIR, 1);
  box.rescan();
  shape_cache_clear();
  const int riding = 4 * kStepsPerSecond;
  const auto slow = race_at(30, riding);
  const auto fast = race_at(144, riding);
  ASSERT_EQ(slow.size(), fast.size());
  for (size_t i = 0; i < slow.size(); ++i) ASSERT_EQ(slow[i], fast[i]) << "step " << i + 1;
  ASSERT_FALSE(slow.back().empty());
  // The field has left the grid, so the steps compared include riding.
  const std::vector<double>& on_grid = slow[slow.size() - riding - 1];
  const std::vector<double>& away = slow.back();
  ASSERT_EQ(on_grid.size(), away.size());
  double furthest = 0;
  for (size_t k = 0; k + 2 < away.size(); k += 3)
    furthest = std::max(furthest, std::hypot(away[k] - on_grid[k], away[k + 2] - on_grid[k + 2]));
  EXPECT_GT(furthest, 10) << "no bike rode away from the grid";
}

}  // namespace
