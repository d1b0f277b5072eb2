// Text drawn with the shipped font and read back: each glyph's ink lies
// where the font's cells put it (advances, a missing glyph's gap, tab
// stops) and colour sequences colour what follows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render/gl_api.h"
#include "render/projection.h"
#include "render/screen2d.h"
#include "render/text.h"
#include "tests/support/gl/gl_window.h"
#include "tests/support/gl/overlay_pictures.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kWidth = 320, kHeight = 64, kRows = 2;
constexpr double kPixelsPerUnit = static_cast<double>(kHeight) / kRows;

struct TextDraw : ::testing::Test {
  DataSandbox box;
  Font cells;  // the same picture with its pixels kept, to find each glyph's ink
  void SetUp() override {
    setenv("KR_HOME", KR_GAME_DIR, 1);
    box.rescan();
    ASSERT_TRUE(font_load(cells, "@font.png", text_font_glyphs()));
  }

  // The columns of a glyph's cell that hold ink, as fractions of the cell.
  std::pair<double, double> ink_span(unsigned char c) const {
    const int x0 = static_cast<int>(std::lround(cells.rect[c][0] * cells.width));
    const int x1 = static_cast<int>(std::lround(cells.rect[c][2] * cells.width));
    const int y0 = static_cast<int>(std::lround(cells.rect[c][1] * cells.height));
    const int y1 = static_cast<int>(std::lround(cells.rect[c][3] * cells.height));
    int first = x1, last = x0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (cells.pixels.pixels[(static_cast<size_t>(y) * cells.width + x) * 4 + 3] > 128)
          first = std::min(first, x), last = std::max(last, x + 1);
    return {static_cast<double>(first - x0) / (x1 - x0), static_cast<double>(last - x0) / (x1 - x0)};
  }
};

bool inked(const uint8_t* p) { return std::max({p[0], p[1], p[2]}) > 110; }

TEST_F(TextDraw, InkLiesWhereTheCellsAndAdvancesPutIt) {
  GlTestWindow window(kWidth, kHeight);
  ASSERT_TRUE(window.ok()) << window.why();
  const OverlayPictures pictures;
  ASSERT_NE(text_font().texture, 0u);
  const std::string esc = "\033[";
  const std::string cases[] = {"HIW", "H\xc8W", "H\tW", "A1" + esc + "31mH" + esc + "0mW", "Te-st 4:2"};
  for (const std::string& text : cases) {
    scene_projection(kWidth, kHeight, 90);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    text_screen_begin(kRows);
    text_white(text.c_str());
    screen_end();
    const RgbFrame frame = window.read();
    save_frame_for_eyes(frame, "text_draw");
    const float white[4] = {1, 1, 1, 1};
    const std::vector<TextQuad> quads = text_layout(text_font(), white, text.c_str(), kTextPlain);
    std::vector<std::pair<double, double>> windows;
    for (const TextQuad& q : quads) {
      const auto [a, b] = ink_span(q.c);
      const double advance = q.x1 - q.x0;
      windows.push_back({(q.x0 + a * advance) * kPixelsPerUnit, (q.x0 + b * advance) * kPixelsPerUnit});
    }
    // Each glyph's ink starts and ends where its cell says.
    for (size_t i = 0; i < windows.size(); ++i) {
      const auto [x0, x1] = windows[i];
      // Scanned up to halfway to the neighbouring glyphs' ink.
      const double from = i > 0 ? std::max(x0 - 3, (windows[i - 1].second + x0) / 2) : x0 - 3;
      const double to = i + 1 < windows.size() ? std::min(x1 + 3, (x1 + windows[i + 1].first) / 2) : x1 + 3;
      int first = -1, last = -1;
      for (int x = static_cast<int>(std::ceil(from)); x < to; ++x)
        for (int y = 0; y < kHeight / kRows; ++y)
          if (x >= 0 && x < kWidth && inked(frame.at(x, y))) {
            if (first < 0) first = x;
            last = x;
          }
      ASSERT_GE(first, 0) << text << ": glyph " << i << " drew nothing";
      EXPECT_NEAR(first, x0, 2.0) << text << ": glyph " << i;
      EXPECT_NEAR(last + 1, x1, 2.0) << text << ": glyph " << i;
    }
    // Nothing is drawn outside the glyphs (the gaps of spaces, tabs and
    // missing glyphs stay empty) nor on the second row.
    for (int x = 0; x < kWidth; ++x) {
      bool inside = false;
      for (const auto& [x0, x1] : windows) inside |= x >= x0 - 3 && x <= x1 + 3;
      for (int y = 0; y < kHeight; ++y) {
        if (inside && y < kHeight / kRows) continue;
        EXPECT_FALSE(inked(frame.at(x, y))) << text << ": ink at " << x << "," << y;
        if (inked(frame.at(x, y))) break;
      }
    }
    if (text.find(esc) != std::string::npos) {
      // "H" after the red code is red, "W" after the reset white again.
      auto colour_in = [&](size_t glyph) {
        MeanColour m;
        int n = 0;
        for (int x = static_cast<int>(windows[glyph].first); x < static_cast<int>(windows[glyph].second); ++x)
          for (int y = 0; y < kHeight / kRows; ++y)
            if (inked(frame.at(x, y))) m.red += frame.at(x, y)[0], m.green += frame.at(x, y)[1], ++n;
        if (n) m.red /= n, m.green /= n;
        return m;
      };
      EXPECT_GT(colour_in(2).red, 150);
      EXPECT_LT(colour_in(2).green, 40);
      EXPECT_GT(colour_in(3).green, 150);
      EXPECT_GT(colour_in(1).green, 150) << "before the code: white";
    }
  }
}

TEST_F(TextDraw, ShadowsCentringAndRightAlignment) {
  GlTestWindow window(kWidth, kHeight);
  ASSERT_TRUE(window.ok()) << window.why();
  const OverlayPictures pictures;
  scene_projection(kWidth, kHeight, 90);
  const float screen = static_cast<float>(text_screen_width(kRows));
  const char* text = "Gap";
  const double w = text_width(text) * kPixelsPerUnit;
  struct Case {
    const char* what;
    double left;  // where the text's cell starts, pixels
  } cases[] = {{"centred", (screen * kPixelsPerUnit - w) / 2}, {"right", screen * kPixelsPerUnit - w}};
  for (const Case& c : cases) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    text_screen_begin(kRows);
    if (std::string(c.what) == "centred")
      text_centred(1, 1, 1, 1, 0, screen, text);
    else
      text_right_shadowed(1, 1, 1, 1, screen, text);
    screen_end();
    const RgbFrame frame = window.read();
    int x0, y0, x1, y1;
    ASSERT_TRUE(frame.box_of(255, 255, 255, &x0, &y0, &x1, &y1, 100)) << c.what;
    const auto g = ink_span('G');
    const double advance_g = text_font().advance['G'] * kPixelsPerUnit;
    EXPECT_NEAR(x0, c.left + g.first * advance_g, 2.0) << c.what;
    EXPECT_LE(x1, static_cast<int>(c.left + w) + 2) << c.what;
  }
  // The shadow: the same text a sixteenth of a line right and down, in
  // black, under white text on grey.
  glClearColor(0.5f, 0.5f, 0.5f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  text_screen_begin(kRows);
  glTranslated(1, 0, 0);
  text_shadowed(1, 1, 1, 1, "I");
  screen_end();
  const RgbFrame frame = window.read();
  save_frame_for_eyes(frame, "text_shadow");
  int sx0, sy0, sx1, sy1, wx0, wy0, wx1, wy1;
  ASSERT_TRUE(frame.box_of(255, 255, 255, &wx0, &wy0, &wx1, &wy1, 60));
  ASSERT_TRUE(frame.box_of(64, 64, 64, &sx0, &sy0, &sx1, &sy1, 20)) << "half-transparent black over grey";
  EXPECT_NEAR(sx1 - wx1, kPixelsPerUnit / 16, 1.5);
  EXPECT_NEAR(sy1 - wy1, kPixelsPerUnit / 16, 1.5);
}

}  // namespace
