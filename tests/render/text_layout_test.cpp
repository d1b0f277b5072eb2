// Laying text out as text_draw does, without GL: advances, tabs, line
// ends, missing glyphs and the colour sequences.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "render/text.h"

namespace {

// Every printable character a glyph of advance 0.5, "W" 1 and "-" (so " ")
// 0.25.
Font test_font() {
  Font f;
  for (int c = 33; c <= 126; ++c) {
    f.rect[c][0] = c / 256.0f, f.rect[c][1] = 0, f.rect[c][2] = (c + 1) / 256.0f, f.rect[c][3] = 1;
    f.advance[c] = 0.5f;
  }
  f.advance['W'] = 1;
  f.advance['-'] = f.advance[' '] = 0.25f;
  f.texture = 1;
  return f;
}

const float kCaller[4] = {0.2f, 0.4f, 0.6f, 0.8f};

std::vector<TextQuad> lay(const std::string& text, int flags = kTextPlain) {
  static const Font font = test_font();
  return text_layout(font, kCaller, text.c_str(), flags);
}

float width(const std::string& text) {
  static const Font font = test_font();
  return text_width_with(font, text.c_str());
}

TEST(TextLayout, GlyphsFollowTheirAdvancesTabsAndLineEnds) {
  struct Case {
    std::string text;
    std::vector<std::pair<float, float>> origins;  // x, y of each quad
    float width;
  } cases[] = {
      {"AWB", {{0, 0}, {0.5f, 0}, {1.5f, 0}}, 2},
      {"A B", {{0, 0}, {0.75f, 0}}, 1.25f},
      // A missing glyph leaves two thirds of a line.
      {"A\xc8" "B", {{0, 0}, {0.5f + 2.0f / 3, 0}}, 1 + 2.0f / 3},
      // Tabs stop at multiples of 8 spaces (2 units here).
      {"A\tB", {{0, 0}, {2, 0}}, 2.5f},
      {"WWW\tB\tC", {{0, 0}, {1, 0}, {2, 0}, {4, 0}, {6, 0}}, 6.5f},
      // A line feed goes down a line; the width is the last line's.
      {"AB\nW", {{0, 0}, {0.5f, 0}, {0, -1}}, 1},
      {"AB\rW", {{0, 0}, {0.5f, 0}, {0, 0}}, 1},
      {"AB\n", {{0, 0}, {0.5f, 0}}, 0},
  };
  for (const Case& c : cases) {
    const std::vector<TextQuad> q = lay(c.text);
    ASSERT_EQ(q.size(), c.origins.size()) << c.text;
    for (size_t i = 0; i < q.size(); ++i) {
      EXPECT_FLOAT_EQ(q[i].x0, c.origins[i].first) << c.text << " glyph " << i;
      EXPECT_FLOAT_EQ(q[i].y0, c.origins[i].second) << c.text << " glyph " << i;
      EXPECT_FLOAT_EQ(q[i].y1, q[i].y0 + 1);
      EXPECT_FLOAT_EQ(q[i].x1 - q[i].x0, q[i].c == 'W' ? 1 : 0.5f);
    }
    EXPECT_FLOAT_EQ(width(c.text), c.width) << c.text;
  }
}

TEST(TextLayout, ColourSequencesPickPaletteColoursForTextOrShadow) {
  const std::string esc = "\033[";
  struct Case {
    std::string text;
    int flags;
    int palette;  // -1: the caller's colour
    float lift;   // the caller's colour brightened by this
  } cases[] = {
      {esc + "1;31mX", kTextPlain, 9, 0},
      {esc + "31mX", kTextPlain, 1, 0},
      {esc + "31m" + esc + "0mX", kTextPlain, -1, 0},
      {esc + "31m" + esc + "mX", kTextPlain, -1, 0},
      {esc + "1mX", kTextPlain, -1, 0.25f},
      {esc + "1;22mX", kTextPlain, -1, 0},
      {esc + "36;1mX", kTextPlain, 6 + 8, 0},
      {esc + "44mX", kTextPlain, -1, 0},
      // Codes 40..47 colour the shadow, 30..37 do not.
      {esc + "44mX", kTextShadow, 4, 0},
      {esc + "31mX", kTextShadow, -1, 0},
      // A reset keeps the shadow a shadow: a later text colour is not its.
      {esc + "44m" + esc + "0m" + esc + "31mX", kTextShadow, -1, 0},
      {esc + "0m" + esc + "44mX", kTextShadow, 4, 0},
      // Unknown codes and other final bytes are skipped silently.
      {esc + "5;99;31HX", kTextPlain, -1, 0},
      {esc + "99999999999999999999mX", kTextPlain, -1, 0},
      // With escapes off the sequence is skipped unread.
      {esc + "31mX", kTextPlain | kTextNoEscapes, -1, 0},
      {"\033AX", kTextPlain, -1, 0},
  };
  for (const Case& c : cases) {
    const std::vector<TextQuad> q = lay(c.text, c.flags);
    ASSERT_EQ(q.size(), 1u) << c.text.substr(1);
    EXPECT_FLOAT_EQ(q[0].x0, 0) << "a sequence takes no room: " << c.text.substr(1);
    EXPECT_EQ(q[0].c, 'X');
    for (int k = 0; k < 3; ++k) {
      const float want = c.palette >= 0 ? text_palette(c.palette)[k] : std::min(kCaller[k] + c.lift, 1.0f);
      EXPECT_FLOAT_EQ(q[0].rgba[k], want) << c.text.substr(1) << " channel " << k;
    }
    EXPECT_FLOAT_EQ(q[0].rgba[3], kCaller[3]) << "alpha is always the caller's";
  }
}

TEST(TextLayout, ASequenceReadsAtMost64CodesAndEndsAtItsFinalByte) {
  auto with_codes = [](int count, int last) {
    std::string s = "\033[";
    for (int i = 1; i < count; ++i) s += "0;";
    return s + std::to_string(last) + "mX";
  };
  std::vector<TextQuad> q = lay(with_codes(kMaxEscapeCodes, 32));
  ASSERT_EQ(q.size(), 1u);
  EXPECT_FLOAT_EQ(q[0].rgba[1], text_palette(2)[1]) << "the 64th code is read";
  q = lay(with_codes(kMaxEscapeCodes + 1, 32));
  ASSERT_EQ(q.size(), 1u) << "the sequence still ends at its final byte";
  EXPECT_FLOAT_EQ(q[0].rgba[1], kCaller[1]) << "the 65th is not";
  EXPECT_FLOAT_EQ(q[0].x0, 0);
}

TEST(TextLayout, ASequenceCutOffByTheEndEndsTheText) {
  for (const std::string& text : {std::string("AB\033"), std::string("AB\033["), std::string("AB\033[1;3")}) {
    EXPECT_EQ(lay(text).size(), 2u) << text.substr(2);
    EXPECT_FLOAT_EQ(width(text), 1) << text.substr(2);
  }
}

TEST(TextLayout, RandomBytesStayWithinTheirLines) {
  std::mt19937 random(34);
  for (int trial = 0; trial < 500; ++trial) {
    std::string text(random() % 64, '\0');
    for (char& c : text) c = static_cast<char>(1 + random() % 255);
    int lines = 0;
    for (char c : text) lines += c == '\n';
    // No quad lies further right than every advance added up.
    const float most = static_cast<float>(text.size()) * 2;
    for (const TextQuad& q : lay(text, static_cast<int>(random() % 128))) {
      EXPECT_GE(q.x0, 0);
      EXPECT_LE(q.x1, most);
      EXPECT_LE(q.y0, 0);
      EXPECT_GE(q.y0, -lines);
    }
    const float w = width(text);
    EXPECT_GE(w, 0);
    EXPECT_LE(w, most);
  }
}

}  // namespace
