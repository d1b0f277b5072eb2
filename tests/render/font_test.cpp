// Cutting font pictures into glyphs by their marker pixels, and the fonts
// the data set ships.
#include "render/font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/messages.h"
#include "tests/support/test_env.h"

namespace {

// Opaque magenta marks cells: a marker at column 0 starts a band of rows, and each marker on a
// band's first row starts a cell there.
constexpr uint8_t kMagenta[4] = {255, 0, 255, 255};
// Translucent white, alpha 200, placed by hand as ink that cutting must leave untouched.
constexpr uint8_t kInk[4] = {255, 255, 255, 200};

// A w x h RGBA picture, transparent black, with markers where asked and a
// pixel of ink in the middle of every row below row 0 (never a marker).
Image picture(int w, int h, std::vector<std::pair<int, int>> markers) {
  Image img;
  img.width = w, img.height = h, img.channels = 4;
  // Every byte is zero, so all pixels start transparent black and only the listed markers are
  // coloured.
  img.pixels.assign(static_cast<size_t>(w) * h * 4, 0);
  // Each marker is written as one opaque magenta pixel at the row-major RGBA offset (y * w + x) *
  // 4.
  for (auto [x, y] : markers) std::memcpy(&img.pixels[(static_cast<size_t>(y) * w + x) * 4], kMagenta, 4);
  return img;
}

// Reads the font's own copy of the picture, as left after cutting, by the same row-major RGBA
// offset.
const uint8_t* pixel(const Font& f, int x, int y) { return &f.pixels.pixels[(static_cast<size_t>(y) * f.width + x) * 4]; }

TEST(FontCut, CellsEndAtMarkersAndABandsLastCellAtTheRightEdge) {
  // Band 1: rows 0..3, cells 0..3, 3..7, 7..10 (no marker: the right edge).
  // Band 2: rows 4..7 (marker at column 0 of row 4), cells 0..6, 6..10.
  Font f;
  // For 'b', cell columns 3..7 of width 10 give x 0.3..0.7, and band rows 0..4 of height 8 give y
  // 0..0.5. The advance is the cell width over the band height, 4 / 4 = 1.
  ASSERT_TRUE(font_cut(f, picture(10, 8, {{0, 0}, {3, 0}, {7, 0}, {0, 4}, {6, 4}}), "abcde"));
  struct Case {
    char c;
    float rect[4];
    float advance;
  } cases[] = {
      {'a', {0, 0, 0.3f, 0.5f}, 3 / 4.0f},    {'b', {0.3f, 0, 0.7f, 0.5f}, 1},
      {'c', {0.7f, 0, 1, 0.5f}, 3 / 4.0f},    {'d', {0, 0.5f, 0.6f, 1}, 6 / 4.0f},
      {'e', {0.6f, 0.5f, 1, 1}, 4 / 4.0f},
  };
  for (const Case& c : cases) {
    // A rect holds picture fractions in the order x0, y0, x1, y1, indexed by the character as an
    // unsigned byte.
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(f.rect[static_cast<unsigned char>(c.c)][k], c.rect[k]) << c.c << k;
    EXPECT_FLOAT_EQ(f.advance[static_cast<unsigned char>(c.c)], c.advance) << c.c;
  }
}

TEST(FontCut, MoreCharactersThanCellsStartAgainAtTheTop) {
  Font f;
  // There are two cells for three characters, so 'c' wraps back to the first cell and gets the
  // same rect as 'a'.
  ASSERT_TRUE(font_cut(f, picture(8, 4, {{0, 0}, {4, 0}}), "abc"));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(f.rect['c'][k], f.rect['a'][k]);
}

TEST(FontCut, SpaceTakesTheHyphensAdvanceAndMissingCharactersTwoThirds) {
  Font f;
  // The cells are 0..6 and 6..9 on a band 3 rows high, so '-' has advance 3 / 3 = 1. Space borrows
  // that advance without getting a glyph, and unlisted characters get 2/3.
  ASSERT_TRUE(font_cut(f, picture(9, 3, {{0, 0}, {6, 0}}), "x-"));
  EXPECT_FLOAT_EQ(f.advance['-'], 1);
  EXPECT_FLOAT_EQ(f.advance[' '], 1);
  EXPECT_FLOAT_EQ(f.advance['q'], 2.0f / 3);
  EXPECT_FALSE(f.has_glyph('q'));
  EXPECT_FALSE(f.has_glyph(' '));
  EXPECT_TRUE(f.has_glyph('x'));
}

TEST(FontCut, MarkersOnBandRowsAreCleanedAndNothingElse) {
  // The band rows are 0 and 4, so the marker at (5,2) lies inside a band and must survive.
  Image img = picture(10, 8, {{0, 0}, {3, 0}, {0, 4}, {6, 4}, {5, 2}});
  std::memcpy(&img.pixels[(2 * 10 + 1) * 4], kInk, 4);
  Font f;
  ASSERT_TRUE(font_cut(f, img, "abcd"));
  // A cleaned marker turns into white with zero alpha.
  const uint8_t cleaned[4] = {255, 255, 255, 0};
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {3, 0}, {0, 4}, {6, 4}})
    EXPECT_EQ(std::memcmp(pixel(f, x, y), cleaned, 4), 0) << x << "," << y;
  EXPECT_EQ(std::memcmp(pixel(f, 5, 2), kMagenta, 4), 0) << "a marker colour inside a band is ink";
  EXPECT_EQ(std::memcmp(pixel(f, 1, 2), kInk, 4), 0);
}

TEST(FontCut, PicturesItCannotCutLeaveTheDefaults) {
  Image rgb;
  rgb.width = rgb.height = 4, rgb.channels = 3;
  rgb.pixels.assign(48, 0);
  Image short_pixels = picture(4, 4, {});
  short_pixels.pixels.resize(10);
  // The three inputs are an empty image, a 3-channel picture and a pixel buffer shorter than w * h
  // * 4. Each is refused, and the font keeps its defaults: no glyphs and an advance of 2/3.
  for (const Image& bad : {Image(), rgb, short_pixels}) {
    Font f;
    EXPECT_FALSE(font_cut(f, bad, "abc"));
    EXPECT_FALSE(f.has_glyph('a'));
    EXPECT_FLOAT_EQ(f.advance['a'], 2.0f / 3);
  }
  Font one;
  // A 1x1 picture with no marker forms one band one row high with one cell 0..1. Its advance is 1
  // / 1, and 'b' wraps onto that cell.
  EXPECT_TRUE(font_cut(one, picture(1, 1, {}), "ab")) << "a single pixel is one cell, taken by every character";
  EXPECT_FLOAT_EQ(one.advance['b'], 1);
}

TEST(FontLoad, AFileThatCannotBeReadIsSaidOnTheConsole) {
  DataSandbox box;
  box.write_data("broken.png", "not a picture");
  // The rescan comes after the write so that the broken file can be found by its "@" name.
  box.rescan();
  // The message log is emptied first, so back() is the message from this load.
  clear_messages();
  for (const char* name : {"@missing.png", "@broken.png"}) {
    Font f;
    EXPECT_FALSE(font_load(f, name, "0123"));
    EXPECT_FALSE(f.has_glyph('0'));
    ASSERT_FALSE(recent_messages().empty());
    EXPECT_EQ(recent_messages().back(), std::string("Can't open font '") + name + "'");
  }
}

// The fonts of the generated data set.
struct ShippedFonts : ::testing::Test {
  DataSandbox box;
  void SetUp() override {
    // KR_HOME is set before the rescan so that "@" names reach the game's data.
    setenv("KR_HOME", KR_GAME_DIR, 1);
    box.rescan();
  }
};

TEST_F(ShippedFonts, EveryCharacterHasInkInItsCellAndDigitsShareOneWidth) {
  struct Case {
    const char* name;
    std::string glyphs;
    // The text font's ink is white and the number fonts' ink is black, which the red channel
    // checks.
    bool white;
  } cases[] = {{"@font.png", text_font_glyphs(), true},
               {"@numbers.png", number_font_glyphs(), false},
               {"@numbers-condensed.png", number_font_glyphs(), false}};
  for (const Case& c : cases) {
    Font f;
    ASSERT_TRUE(font_load(f, c.name, c.glyphs)) << c.name;
    for (unsigned char ch : c.glyphs) {
      ASSERT_TRUE(f.has_glyph(ch)) << c.name << " " << ch;
      // Every band is as high as the others: letters keep one size.
      EXPECT_FLOAT_EQ((f.rect[ch][3] - f.rect[ch][1]) * f.height, f.rect['0'][3] * f.height) << c.name << " " << ch;
      // The fractions are turned back into pixel bounds by rounding.
      const int x0 = static_cast<int>(std::lround(f.rect[ch][0] * f.width));
      const int x1 = static_cast<int>(std::lround(f.rect[ch][2] * f.width));
      const int y0 = static_cast<int>(std::lround(f.rect[ch][1] * f.height));
      const int y1 = static_cast<int>(std::lround(f.rect[ch][3] * f.height));
      int ink = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          const uint8_t* p = pixel(f, x, y);
          if (p[3] == 0) continue;
          ++ink;
          // A cell's top row is its band's marker row, and cleaning leaves it with no ink.
          EXPECT_GT(y, y0) << c.name << " " << ch << ": no ink on the marker row";
          EXPECT_EQ(p[0], c.white ? 255 : 0) << c.name << " " << ch;
        }
      // More than 10 inked pixels shows that the cell holds a drawn glyph and not stray pixels.
      EXPECT_GT(ink, 10) << c.name << " " << ch;
    }
    // All ten digits share '0''s advance, so numbers keep their width as they change.
    for (char d = '1'; d <= '9'; ++d) EXPECT_FLOAT_EQ(f.advance[static_cast<unsigned char>(d)], f.advance['0']) << c.name;
  }
}

}  // namespace
