// The flat screens: the pixel rectangles the pointer is tested against
// (strictly inside), the 4:3 menu screen on wide and narrow windows, and
// boxes drawn where their rectangles say.
#include "render/screen2d.h"

#include <gtest/gtest.h>

#include "render/gl_api.h"
#include "render/menu_items.h"
#include "render/text.h"
#include "render/projection.h"
#include "tests/support/gl/gl_window.h"

namespace {

TEST(PixelRect, APointerOnTheBorderIsOutside) {
  const PixelRect r{10, 20, 30, 40};
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {
      {20, 30, true},  {11, 21, true},  {29, 39, true},  {10, 30, false}, {30, 30, false},
      {20, 20, false}, {20, 40, false}, {10, 20, false}, {30, 40, false}, {9, 30, false},
      {31, 30, false}, {20, 19, false}, {20, 41, false},
  };
  for (const Case& c : cases) EXPECT_EQ(pixel_rect_contains(r, c.x, c.y), c.inside) << c.x << "," << c.y;
  EXPECT_FALSE(pixel_rect_contains({5, 5, 6, 6}, 5, 5)) << "a rectangle one pixel wide holds no pixel";
}

TEST(MenuScreen, CentredWithTheMarginsInThePenOnWideAndNarrowWindows) {
  struct Case {
    int width, height;
    double left_margin, top_margin;  // pixels
  } cases[] = {{1920, 1080, (1920 - 1080 * 4 / 3.0) / 2, 0},
               {1280, 1024, 0, (1024 - 1280 * 3 / 4.0) / 2},
               {640, 480, 0, 0}};
  for (const Case& c : cases) {
    const ProjectionExtents e = projection_for(c.width, c.height, 90, 1, 100);
    Pen pen;
    PixelScale scale;
    menu_screen_layout(e.tx, e.ty, c.width, c.height, 32, 0, 0, &pen, &scale);
    EXPECT_NEAR(pen.x * scale.x, c.left_margin, 1e-6) << c.width << "x" << c.height;
    EXPECT_NEAR(pen.y * scale.y, c.top_margin, 1e-6) << c.width << "x" << c.height;
    // The 4:3 area is 32 units high and 32 * 4/3 wide.
    EXPECT_NEAR(32 * -scale.y, c.height - 2 * c.top_margin, 1e-6);
    EXPECT_NEAR(32 * 4 / 3.0 * scale.x, c.width - 2 * c.left_margin, 1e-6);
    // An item's row one unit down from the origin.
    Pen row = pen;
    row.y -= 1;
    const PixelRect r = row_pixel_rect(row, scale, 10);
    EXPECT_NEAR(r.left, c.left_margin, 1);
    EXPECT_NEAR(r.top, c.top_margin, 1);
    EXPECT_NEAR(r.bottom, c.top_margin + scale.x, 1);
  }
}

TEST(MenuScreen, ARowDrawnAtThePenCoversItsPixelRectangle) {
  const int w = 160, h = 90;  // wider than 4:3
  GlTestWindow window(w, h);
  ASSERT_TRUE(window.ok()) << window.why();
  scene_projection(w, h, 90);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  Pen pen;
  PixelScale scale;
  menu_screen_begin(8, 0, 0, &pen, &scale);
  pen_translate(&pen, 2, -3);
  rect_fill(1, 1, 1, 1, 0, 0, 4, 1);
  const PixelRect r = row_pixel_rect(pen, scale, 4);
  screen_end();
  const RgbFrame frame = window.read();
  save_frame_for_eyes(frame, "menu_row");
  int x0, y0, x1, y1;
  ASSERT_TRUE(frame.box_of(255, 255, 255, &x0, &y0, &x1, &y1, 30));
  EXPECT_NEAR(x0, r.left, 1);
  EXPECT_NEAR(x1 + 1, r.right, 1);
  EXPECT_NEAR(y0, r.top, 1);
  EXPECT_NEAR(y1 + 1, r.bottom, 1);
  // A pointer on the drawn row's first pixel column is on its border.
  EXPECT_FALSE(pixel_rect_contains(r, r.left, (r.top + r.bottom) / 2));
  EXPECT_TRUE(pixel_rect_contains(r, r.left + 1, (r.top + r.bottom) / 2));
}

TEST(Boxes, ATranslucentBorderShowsTwiceAsDenseAsTheInside) {
  const int w = 96, h = 96;
  GlTestWindow window(w, h);
  ASSERT_TRUE(window.ok()) << window.why();
  scene_projection(w, h, 90);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  text_screen_begin(3);  // 32 pixels a unit; the border is 4 pixels
  box_draw({1, 1, 1, 0.25f}, 1, 0, 2, -1);
  screen_end();
  const RgbFrame frame = window.read();
  save_frame_for_eyes(frame, "box");
  // The box spans x 32..64 and y 32..64 (rows from the top) with a border
  // of 4 pixels outside it.
  const double inside = frame.mean(40, 40, 56, 56).red;
  const double border = frame.mean(29, 40, 31, 56).red;
  EXPECT_NEAR(inside, 64, 3) << "one layer of a quarter white";
  EXPECT_NEAR(border, 112, 4) << "two layers";
  EXPECT_NEAR(frame.mean(0, 0, 24, 24).red, 0, 1);
}

TEST(MenuItems, ANumbersSliderFillsItsShareAndKeepsItsEndsForThePointer) {
  const int w = 256, h = 192;  // 4:3: 6 pixels a unit on a 32-unit screen
  GlTestWindow window(w, h);
  ASSERT_TRUE(window.ok()) << window.why();
  scene_projection(w, h, 90);
  struct Case {
    double value, share;
  } cases[] = {{25, 0.25}, {-10, 0}, {100, 1}, {250, 1}};
  for (const Case& c : cases) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Pen pen;
    PixelScale scale;
    menu_screen_begin(32, 0, 0, &pen, &scale);
    pen_translate(&pen, 2, -5);
    SliderExtent slider;
    const PixelRect r = number_item(pen, scale, "Volume", c.value, 0, 100, 28, 0.5, false, &slider);
    screen_end();
    const RgbFrame frame = window.read();
    save_frame_for_eyes(frame, "number_item");
    EXPECT_EQ(r.left, 2 * 6);
    EXPECT_EQ(r.right, 30 * 6);
    EXPECT_EQ(r.top, 4 * 6);
    EXPECT_EQ(r.bottom, 5 * 6);
    EXPECT_NEAR(slider.start, (2 + 14 + kBoxBorder) * 6, 1e-9);
    EXPECT_NEAR(slider.end, 30 * 6, 1e-9);
    // The fill: the item's text colour, bright over black, from the start.
    int filled = 0;
    for (int x = static_cast<int>(slider.start); x < static_cast<int>(slider.end); ++x) filled += frame.at(x, 27)[0] > 150;
    EXPECT_NEAR(filled, c.share * (slider.end - slider.start), 1.5) << c.value;
  }
}

TEST(MenuItems, ASelectedTextItemMarksTheCharacterAtTheCursor) {
  const int w = 256, h = 192;
  GlTestWindow window(w, h);
  ASSERT_TRUE(window.ok()) << window.why();
  scene_projection(w, h, 90);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  Pen pen;
  PixelScale scale;
  menu_screen_begin(32, 0, 0, &pen, &scale);
  pen_translate(&pen, 2, -5);
  text_font() = Font();
  // No font is loaded: the block alone shows, at the cursor's place (three
  // missing glyphs of 2/3 each) and one missing glyph wide.
  text_item(pen, scale, "Name", "abcd", 3, 28, 0.5, true);
  screen_end();
  const RgbFrame frame = window.read();
  int x0, y0, x1, y1;
  ASSERT_TRUE(frame.box_of(128, 128, 128, &x0, &y0, &x1, &y1, 3));
  const double text_left = (2 + 14 + kBoxBorder) * 6;
  EXPECT_NEAR(x0, text_left + 3 * 2 / 3.0 * 6, 1);
  EXPECT_NEAR(x1 + 1, text_left + 4 * 2 / 3.0 * 6, 1);
  EXPECT_EQ(y0, 24);
  EXPECT_EQ(y1, 29);
}

}  // namespace
