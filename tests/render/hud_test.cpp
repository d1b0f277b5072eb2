// The race display drawn and read back: the rev counter's needle over an
// rpm ramp, the gear cell, the lean indicator; and the pitboard and results
// texts as drawn, through the text recording.
#include "render/hud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "render/gl_api.h"
#include "render/overlays.h"
#include "render/pictures.h"
#include "render/projection.h"
#include "render/text.h"
#include "tests/race/race_fixture.h"
#include "tests/support/gl/gl_window.h"
#include "tests/support/gl/overlay_pictures.h"
#include "tests/support/test_env.h"

namespace {

// Every Hud test draws and reads back frames of this size.
constexpr int kWidth = 320, kHeight = 240;

struct Hud : ::testing::Test {
  DataSandbox box;
  void SetUp() override {
    setenv("KR_HOME", KR_GAME_DIR, 1);
    box.rescan();
  }
  void TearDown() override {
    // Recording stops here as well, so that a vector local to a test cannot be written into after
    // it is gone.
    text_record_into(nullptr);
  }
  RgbFrame draw(GlTestWindow& window, const HudFrame& f) {
    scene_projection(kWidth, kHeight, 90);
    // A fixed blue background, so the red and amber tests below never match it.
    glClearColor(50 / 255.0f, 153 / 255.0f, 204 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    hud_draw(f);
    return window.read();
  }
};

bool needle_red(const uint8_t* p) { return p[0] > 200 && p[1] < 90 && p[2] < 90; }
// Amber means strong red, middling green and little blue.
bool amber(const uint8_t* p) { return p[0] > 200 && p[1] > 140 && p[1] < 230 && p[2] < 130; }

// The clockwise angle from straight up, in (-pi, pi].
double wrapped(double a) { return std::remainder(a, 2 * M_PI); }

// Gear is rpm / 2000 % 9: gear 0 covers 0..1500 rpm, each gear up to 7 gets four samples, and gear
// 8 appears only at 16000.
TEST_F(Hud, TheNeedleFollowsTheRpmAndTheGearCellTheGear) {
  GlTestWindow window(kWidth, kHeight);
  ASSERT_TRUE(window.ok()) << window.why();
  // The pictures are held for the whole test, and the asserts check that the tach and shifter
  // textures got names.
  const OverlayPictures pictures;
  ASSERT_NE(fixed_pictures().tach, 0u);
  ASSERT_NE(fixed_pictures().shifter, 0u);
  const DialPlace dial = rev_dial_pixels(kWidth, kHeight);
  std::map<int, std::vector<bool>> gear_cells;
  for (int rpm = 0; rpm <= 16000; rpm += 500) {
    HudFrame f;
    f.has_bike = true;
    f.rpm = rpm;
    f.gear = rpm / 2000 % 9;
    const RgbFrame frame = draw(window, f);
    if (rpm == 9000) save_frame_for_eyes(frame, "hud_rev_counter");
    // The needle's centroid between the hub and the ticks.
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // Distances are measured from pixel centres, hence the + 0.5.
        const double r = std::hypot(x + 0.5 - dial.cx, y + 0.5 - dial.cy);
        // Only the ring between 0.15 and 0.62 radii counts, which leaves out the hub and the
        // ticks.
        if (r < 0.15 * dial.radius || r > 0.62 * dial.radius || !needle_red(frame.at(x, y))) continue;
        sx += x + 0.5, sy += y + 0.5, ++n;
      }
    ASSERT_GT(n, 10) << rpm;
    // Screen y grows downward, so atan2(dx, -dy) is the clockwise angle from straight up. A
    // centroid right of the hub gives pi/2.
    const double seen = std::atan2(sx / n - dial.cx, dial.cy - sy / n);
    // The law gives a fraction of a turn, converted to radians.
    const double law = rev_needle_turns(rpm) * 2 * M_PI;
    // The difference is wrapped so that angles near a half turn still compare. The tolerance is 3
    // degrees.
    EXPECT_NEAR(wrapped(seen - law) * 180 / M_PI, 0, 3) << rpm << " rpm";
    // The gear cell's amber digit.
    std::vector<bool> cell;
    const int half = static_cast<int>(0.28 * dial.radius);
    // The cell is a square of side 2 * half + 1 centred 0.62 radii below the hub.
    const int gx = static_cast<int>(dial.cx), gy = static_cast<int>(dial.cy + 0.62 * dial.radius);
    for (int y = gy - half; y <= gy + half; ++y)
      for (int x = gx - half; x <= gx + half; ++x) cell.push_back(amber(frame.at(x, y)));
    // The first sample of each gear becomes its reference. Later samples at other rpm may differ
    // from it by at most 3 pixels.
    auto [it, fresh] = gear_cells.emplace(f.gear, cell);
    if (!fresh) {
      int differ = 0;
      for (size_t i = 0; i < cell.size(); ++i) differ += cell[i] != it->second[i];
      EXPECT_LE(differ, 3) << "gear " << f.gear << " looks the same at " << rpm << " rpm";
    }
  }
  ASSERT_EQ(gear_cells.size(), 9u);
  for (const auto& [a, ca] : gear_cells)
    for (const auto& [b, cb] : gear_cells) {
      if (a >= b) continue;
      int differ = 0;
      for (size_t i = 0; i < ca.size(); ++i) differ += ca[i] != cb[i];
      // Any two gears must differ by more than 20 pixels, or two digits would look alike.
      EXPECT_GT(differ, 20) << "gears " << a << " and " << b << " show different digits";
    }
}

TEST_F(Hud, TheLeanIndicatorFillsTheSideOfTheLeanAndWarnsPastItsAngle) {
  GlTestWindow window(kWidth, kHeight);
  ASSERT_TRUE(window.ok()) << window.why();
  auto coloured = [](const RgbFrame& frame, int x0, int x1, bool red) {
    int n = 0;
    for (int y = kHeight / 2; y < kHeight; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = frame.at(x, y);
        // Only the lower half of the frame is scanned. Red means r > 150 with g < 100; green means
        // g > 150 with r and b below 140.
        n += red ? (p[0] > 150 && p[1] < 100) : (p[1] > 150 && p[0] < 140 && p[2] < 140);
      }
    return n;
  };
  struct Case {
    double lean;
    bool right, warning;
  } cases[] = {{0.3, true, false}, {-0.3, false, false}, {0.9, true, true}, {-1.2, false, true}};
  for (const Case& c : cases) {
    HudFrame f;
    f.lean_shown = true;
    f.lean = c.lean;
    const RgbFrame frame = draw(window, f);
    const int left = coloured(frame, 0, kWidth / 2, c.warning), right = coloured(frame, kWidth / 2, kWidth, c.warning);
    EXPECT_GT(c.right ? right : left, 40) << c.lean;
    EXPECT_EQ(c.right ? left : right, 0) << c.lean;
    // The colour not expected must be absent across the whole width.
    EXPECT_EQ(coloured(frame, 0, kWidth, !c.warning), 0) << c.lean;
  }
}

// A three-rider race on the small course with the first rider followed.
struct DrawnRace {
  SmallRace r{3, 0, 1, 0};
  std::vector<RiderLabel> labels{{0, "7", "cr250"}, {1, "12", "yz250"}, {2, "104", "kx250"}};
  DrawnRace() {
    // Each list holds gate step times. Rider 2 has passed two gates and has not finished.
    r.bike(0) = timing_with({400, 800, 1200});
    r.bike(1) = timing_with({420, 830, 1300});
    r.bike(2) = timing_with({430, 840});
    r.bike(0).finished = r.bike(1).finished = true;
    for (const RaceRider& rider : r.riders) {
      const BikeTiming& t = *rider.timing;
      // Each standing holds the slot, the gates passed and the step at the last gate passed, so
      // every rider must have passed at least one gate.
      r.race.standings.push_back({rider.slot, t.gates_passed, t.gate_steps[t.gates_passed - 1]});
    }
    std::sort(r.race.standings.begin(), r.race.standings.end(), standings_before);
  }
};

std::vector<std::string> texts_of(const std::vector<DrawnText>& drawn) {
  std::vector<std::string> out;
  for (const DrawnText& d : drawn)
    if (!(d.flags & kTextShadowRole)) out.push_back(d.text);
  return out;
}

TEST_F(Hud, ThePitboardAndResultsAreDrawnWithTheirExactTexts) {
  GlTestWindow window(kWidth, kHeight);
  ASSERT_TRUE(window.ok()) << window.why();
  const OverlayPictures pictures;
  DrawnRace race;
  HudFrame f;
  f.has_bike = true;
  f.followed_slot = 1;
  // The pitboard is for slot 1, whose label "12" comes first in the expected texts.
  f.pit = pitboard(race.r.race, race.r.gates, race.r.riders, race.labels, 1, nullptr);
  f.results = results_table(race.r.race, race.r.gates, race.r.riders, race.labels);
  std::vector<DrawnText> drawn;
  text_record_into(&drawn);
  const RgbFrame frame = draw(window, f);
  text_record_into(nullptr);
  save_frame_for_eyes(frame, "hud_results");
  const std::vector<std::string> texts = texts_of(drawn);
  const std::vector<std::string> want = {
      // The pitboard.
      "12", "L2 P2", "-0.8 ", "Last - 0:10.1 ",
      // The results table: the two riders who finished.
      "Unofficial Results", "Pos.", "No.", "Lap", "Gap", "Best Time", "BLap",
      "1", "  7", "L1", "  0.000", "0:00.000", "(0)",
      "2", " 12", "L1", "  0.781", "0:00.000", "(0)"};
  // The comparison covers the exact order as well as the strings.
  EXPECT_EQ(texts, want);
  // The followed rider's row is white, the others light grey; rows go down.
  std::map<std::string, const DrawnText*> by_text;
  // When a text repeats, its later draw replaces the earlier one in the map.
  for (const DrawnText& d : drawn) by_text[d.text] = &d;
  // The green channel tells the rows apart: 0.75 for the grey "  7", 1 for the followed " 12".
  EXPECT_FLOAT_EQ(by_text["  7"]->rgba[1], 0.75f);
  EXPECT_FLOAT_EQ(by_text[" 12"]->rgba[1], 1);
  EXPECT_LT(by_text["  7"]->y, by_text[" 12"]->y);
  EXPECT_LT(by_text["Unofficial Results"]->y, by_text["Pos."]->y);
}

TEST(Overlays, AFrameTooShortToMeasureKeepsTheRateShown) {
  struct Case {
    double seconds;
    int previous, shown;
  } cases[] = {{0.02, 0, 50},  {1.0 / 60, 7, 60}, {0, 50, 50},  {-1, 50, 50},
               {NAN, 50, 50},  {INFINITY, 50, 0}, {1e-12, 0, 1000000}, {3, 0, 0}};
  // At 0.02 s the rate is 50. Zero, negative or NaN seconds keep the previous rate, while infinity
  // and 3 s show 0.
  for (const Case& c : cases) EXPECT_EQ(frame_rate(c.seconds, c.previous), c.shown) << c.seconds;
  OverlayOptions o;
  o.fps = true;
  o.frame_seconds = 0.04;
  // A frame of 0.04 s gives 1 / 0.04 = 25.
  EXPECT_EQ(overlay_counter_lines(o), std::vector<std::string>{"FPS - 25"});
  o.frame_seconds = 0;
  // A zero-length frame keeps the 25 from the call before.
  EXPECT_EQ(overlay_counter_lines(o), std::vector<std::string>{"FPS - 25"});
  o.fps = false;
  o.ping = true;
  EXPECT_TRUE(overlay_counter_lines(o).empty()) << "no ping without a client on a server";
}

}  // namespace
