// The standings ticker over a track camera: which cells the strip shows as
// it scrolls, the gaps to the leader, the lap box, and the strip drawn
// across the top of the frame over the world.
//
// KR_TEST_FRAMES=/some/folder keeps the frames as PNG pictures to look at.
#include "render/standings_ticker.h"

#include <gtest/gtest.h>

#include <memory>

#include "render/gl_api.h"
#include "render/projection.h"
#include "render/screen2d.h"
#include "session/session.h"
#include "tests/support/gl/gl_window.h"
#include "tests/support/gl/overlay_pictures.h"
#include "tests/support/test_env.h"

namespace {

TEST(StandingsTicker, TheStripScrollsACellEveryTwoSecondsWithAnEmptyCellAfterTheLast) {
  const double wide = 40 * 16.0 / 9;  // 71.1 units: four cells start on it
  const struct {
    double clock;
    int entries;
    std::vector<int> shown;  // -1 the empty cell
    double first_x;
  } cases[] = {
      {0, 3, {0, 1, 2, -1}, 0},
      {1, 3, {0, 1, 2, -1}, -10.75},        // half a cell on
      {2, 3, {1, 2, -1, 0}, 0},             // the next entry first
      {6, 3, {-1, 0, 1, 2}, 0},             // round to the empty cell
      {8, 3, {0, 1, 2, -1}, 0},             // and back to the leader
      {0, 0, {-1, -1, -1, -1}, 0},          // no riders: empty cells only
      {3.5, 1, {-1, 0, -1, 0, -1}, -0.75 * 21.5},  // a fifth starts within the edge
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clock << " s, " << c.entries << " riders");
    const std::vector<TickerCell> cells = ticker_cells(c.clock, c.entries, wide);
    ASSERT_EQ(cells.size(), c.shown.size());
    for (size_t i = 0; i < cells.size(); ++i) {
      EXPECT_EQ(cells[i].entry, c.shown[i]) << i;
      EXPECT_DOUBLE_EQ(cells[i].x, c.first_x + i * kTickerCellWidth) << i;
    }
    // None starts beyond the right edge, and the edge is covered.
    EXPECT_LE(cells.back().x, wide);
    EXPECT_GT(cells.back().x + kTickerCellWidth, wide);
  }
  // A 4:3 screen is 53.3 units wide: three cells from a whole step.
  EXPECT_EQ(ticker_cells(0, 5, 40 * 4.0 / 3).size(), 3u);
  // Clocks and widths that are not numbers give no cells.
  EXPECT_TRUE(ticker_cells(NAN, 3, wide).empty());
  EXPECT_TRUE(ticker_cells(0, 3, INFINITY).empty());
}

BikeTiming timing(std::vector<int> steps) {
  BikeTiming t;
  t.gates_passed = static_cast<int>(steps.size());
  t.gate_steps = std::move(steps);
  return t;
}

TEST(StandingsTicker, TheGapIsTakenAtTheLastGateBothHavePassed) {
  const BikeTiming leader = timing({100, 300, 500, 700});
  const struct {
    const char* what;
    BikeTiming rider;
    bool shown;
    double seconds;
  } cases[] = {
      {"level on gates", timing({110, 320, 530, 828}), true, 1},
      {"a gate behind", timing({110, 320, 756}), true, 2},
      {"a missed gate where they are compared", timing({110, kNoStep}), false, 0},
      {"no gate yet", timing({}), false, 0},
      {"ahead of the leader at that gate", timing({90}), false, 0},
      {"level with him", timing({100, 300}), false, 0},
  };
  for (const auto& c : cases) {
    double gap = -1;
    EXPECT_EQ(ticker_gap(leader, c.rider, &gap), c.shown) << c.what;
    if (c.shown) {
      EXPECT_DOUBLE_EQ(gap, c.seconds) << c.what;
    }
  }
}

TEST(StandingsTicker, TheLapBoxIsGreenThenWhiteOnTheLastLapThenChequered) {
  EXPECT_EQ(ticker_lap_kind(0, 3), TickerLap::Running);
  EXPECT_EQ(ticker_lap_kind(1, 3), TickerLap::Running);
  EXPECT_EQ(ticker_lap_kind(2, 3), TickerLap::Last);
  EXPECT_EQ(ticker_lap_kind(3, 3), TickerLap::Finished);
  EXPECT_EQ(ticker_lap_kind(0, 1), TickerLap::Last);
  EXPECT_EQ(ticker_lap_kind(0, kOpenLaps), TickerLap::Running);
}

// Over a magenta world: the strip across the top in black and white, the
// green lap box at the top right, and the rest of the frame untouched.
TEST(StandingsTicker, TheStripRunsAcrossTheTopOfTheFrame) {
  DataSandbox box;
  setenv("KR_HOME", KR_GAME_DIR, 1);
  box.rescan();
  GlTestWindow window(640, 360);
  ASSERT_TRUE(window.ok()) << window.why();
  const OverlayPictures pictures;
  auto session = std::make_unique<Session>();
  Session& s = *session;
  const char* names[] = {"Aroha Ngata", "Ben Walsh", "Cleo Tamihana"};
  for (int k = 0; k < 3; ++k) {
    s.slots[k].number = std::to_string(11 * (k + 1));
    s.slots[k].name = names[k];
    s.slots[k].timing = timing({100 + k * 40, 300 + k * 90});
    s.race.standings.push_back({k, 2, 300 + k * 90});
  }
  TimingGates no_gates;
  const int h = window.height(), w = window.width();
  for (int total_laps : {3, 0}) {
    SCOPED_TRACE(total_laps);
    s.race.total_laps = total_laps;
    scene_projection(w, h, 90);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    standings_ticker_draw(s, no_gates, 0.5);
    const RgbFrame f = window.read();
    save_frame_for_eyes(f, total_laps ? "ticker" : "ticker_finished");
    auto magenta = [&](int x, int y) {
      const uint8_t* p = f.at(x, y);
      return p[0] > 200 && p[1] < 60 && p[2] > 200;
    };
    // The top row is strip from edge to edge; below the strip and the lap
    // box (2.25 rows) the world shows.
    const int row = h / 40;
    int strip = 0, world = 0;
    for (int x = 0; x < w; ++x) {
      strip += !magenta(x, row / 2);
      for (int y = row * 5 / 2; y < h; y += 7) world += !magenta(x, y);
    }
    EXPECT_EQ(strip, w);
    EXPECT_EQ(world, 0);
    // The lap box: green while laps remain, black and white once run.
    int green = 0, black = 0, white = 0;
    for (int y = row * 5 / 4 + 1; y < row * 9 / 4 - 1; ++y)
      for (int x = w - 5 * row + 1; x < w - 1; ++x) {
        const uint8_t* p = f.at(x, y);
        green += p[1] > 200 && p[0] < 60 && p[2] < 60;
        black += p[0] < 40 && p[1] < 40 && p[2] < 40;
        white += p[0] > 220 && p[1] > 220 && p[2] > 220;
      }
    if (total_laps) {
      EXPECT_GT(green, row * row * 2);
    } else {
      EXPECT_EQ(green, 0);
      EXPECT_GT(black, row * row);
      EXPECT_GT(white, row * row);
    }
  }
  unsetenv("KR_HOME");
}

}  // namespace
