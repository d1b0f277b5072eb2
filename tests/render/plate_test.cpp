// Number plates drawn in software with the shipped number fonts.
#include "render/plate.h"

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace {

struct Plates : ::testing::Test {
  DataSandbox box;
  Font numbers, condensed;
  void SetUp() override {
    // KR_HOME is set before the rescan so that the rescan sees it; the fonts below are loaded only
    // after both.
    setenv("KR_HOME", KR_GAME_DIR, 1);
    box.rescan();
    ASSERT_TRUE(font_load(numbers, "@numbers.png", number_font_glyphs()));
    ASSERT_TRUE(font_load(condensed, "@numbers-condensed.png", number_font_glyphs()));
  }
};

const uint8_t* at(const Image& img, int x, int y) {
  // Pixels are RGBA, four bytes each, row by row; the size_t cast keeps y times width from
  // overflowing int.
  return &img.pixels[(static_cast<size_t>(y) * img.width + x) * 4];
}

// The columns holding ink (alpha above half).
std::pair<int, int> ink_columns(const Image& img) {
  // Starting with first at width and last at -1 makes an image with no ink return first > last,
  // which the ASSERT_LT below rejects.
  int first = img.width, last = -1;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (at(img, x, y)[3] > 128) first = std::min(first, x), last = std::max(last, x);
  return {first, last};
}

TEST_F(Plates, NumbersTooWideForThePlateTakeTheCondensedFont) {
  struct Case {
    const char* text;
    bool condensed;
  } cases[] = {{"7", false}, {"12", false}, {"123", true}, {"1234", true}};
  for (const Case& c : cases) {
    int w, h;
    plate_text_size(numbers, c.text, &w, &h);
    // The threshold is 9/8 of the 128-pixel plate, that is 144 pixels: only numbers wider than
    // that in the regular font expect the condensed font.
    EXPECT_EQ((9 * 128) / 8 < w, c.condensed) << c.text << " is " << w << " pixels wide";
    const uint8_t digit[3] = {0, 0, 0}, background[3] = {255, 255, 255};
    const std::vector<Image> chain = plate_pixels(c.text, 128, 128, digit, background, numbers, condensed);
    // Halving from 128 down to 1 gives 128, 64, 32, 16, 8, 4, 2 and 1, eight images.
    ASSERT_EQ(chain.size(), 8u) << "128, 64, ... 1";
    const auto [first, last] = ink_columns(chain[0]);
    ASSERT_LT(first, last) << c.text;
    // Centred, and inside the plate.
    EXPECT_NEAR((first + last) / 2.0, 64, 6) << c.text;
    // Columns 0 and 127 must stay free of ink.
    EXPECT_GT(first, 0);
    EXPECT_LT(last, 127);
  }
}

TEST_F(Plates, DigitsInTheDigitColourEdgesTowardTheBackgroundAndAClearBorder) {
  const uint8_t digit[3] = {200, 20, 10}, background[3] = {250, 240, 100};
  const std::vector<Image> chain = plate_pixels("88", 128, 128, digit, background, numbers, condensed);
  const Image& plate = chain[0];
  int solid = 0, edge = 0;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const uint8_t* p = at(plate, x, y);
      // Fully opaque pixels must be exactly the digit colour; partly opaque ones must lie between
      // the two colours.
      if (p[3] == 255) {
        ++solid;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(p[k], digit[k]) << x << "," << y;
      } else if (p[3] > 0) {
        ++edge;
        // Part ink, part background: between the two colours.
        EXPECT_GE(p[1], digit[1]);
        EXPECT_LE(p[1], background[1]);
      }
    }
  EXPECT_GT(solid, 1000);
  EXPECT_GT(edge, 50);
  for (const Image& level : chain)
    for (int i = 0; i < level.width; ++i) {
      // Reading the row as i % level.height keeps it in range on every level, down to the 1x1 one,
      // whose single pixel must be clear.
      for (const uint8_t* p : {at(level, i, 0), at(level, i, level.height - 1), at(level, 0, i % level.height),
                               at(level, level.width - 1, i % level.height)})
        EXPECT_EQ(p[3], 0) << "outermost rows and columns are clear at " << level.width;
    }
}

TEST_F(Plates, WithoutTheCondensedFontAWideNumberIsClippedAndWithoutDigitsNothingIsDrawn) {
  const uint8_t digit[3] = {0, 0, 0}, background[3] = {255, 255, 255};
  // A default Font() stands for no condensed font, so "1234" is drawn at full width and reaches
  // both edges.
  const Image wide = plate_pixels("1234", 128, 128, digit, background, numbers, Font())[0];
  const auto [first, last] = ink_columns(wide);
  EXPECT_LE(first, 4) << "cut at the plate's left edge";
  EXPECT_GE(last, 123);
  for (const Font& missing : {Font(), condensed}) {
    const Image empty = plate_pixels("42", 64, 64, digit, background, Font(), missing)[0];
    // Starting at 3 and stepping by 4 visits only the alpha bytes.
    for (size_t i = 3; i < empty.pixels.size(); i += 4) ASSERT_EQ(empty.pixels[i], 0);
  }
  // A zero width yields no images at all.
  EXPECT_TRUE(plate_pixels("1", 0, 16, digit, background, numbers, condensed).empty());
  // Sequences and characters the font lacks take no room on a plate.
  int w1, h1, w2, h2;
  plate_text_size(numbers, "12", &w1, &h1);
  // The escape sequence and the 'x' add nothing, so the size matches that of "12".
  plate_text_size(numbers, "\033[31m1x2", &w2, &h2);
  EXPECT_EQ(w1, w2);
  EXPECT_EQ(h1, h2);
}

}  // namespace
