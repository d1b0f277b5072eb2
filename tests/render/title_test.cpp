// The title screen: the 2:1 title picture covering the view, cropped at
// its long sides, and the version at the bottom right.
#include <gtest/gtest.h>

#include "render/font.h"
#include "render/pictures.h"
#include "render/projection.h"
#include "render/views.h"
#include "tests/support/gl/gl_window.h"
#include "tests/support/gl/overlay_pictures.h"
#include "tests/support/test_env.h"

namespace {

TEST(TitleScreen, ThePictureCoversTheViewAndTheVersionSitsBottomRight) {
  DataSandbox box;
  setenv("KR_HOME", KR_GAME_DIR, 1);
  box.rescan();
  struct Case {
    int width, height;
  } cases[] = {{640, 480}, {640, 240}, {400, 400}};
  for (const Case& c : cases) {
    GlTestWindow window(c.width, c.height);
    ASSERT_TRUE(window.ok()) << window.why();
    const OverlayPictures pictures;
    ASSERT_NE(fixed_pictures().title, 0u);
    scene_projection(c.width, c.height, 90);
    title_screen_draw("");
    const RgbFrame frame = window.read();
    save_frame_for_eyes(frame, "title_" + std::to_string(c.width) + "x" + std::to_string(c.height));
    // Sky across the top corners, ground across the bottom: no black bars.
    for (int x : {2, c.width - 3}) {
      EXPECT_GT(frame.at(x, 2)[2], 150) << c.width << "x" << c.height << ": sky at the top";
      EXPECT_GT(frame.at(x, c.height - 3)[1], 60) << c.width << "x" << c.height << ": ground at the bottom";
    }
    // The version's light grey letters in the grass at the bottom right,
    // a row being 1/32 of the height (too small to read below 400 lines).
    if (c.height < 400) continue;
    const int row = c.height / 32;
    int light = 0;
    for (int y = c.height - 2 * row; y < c.height; ++y)
      for (int x = c.width * 3 / 4; x < c.width; ++x) {
        const uint8_t* p = frame.at(x, y);
        light += p[0] > 150 && p[1] > 150 && p[2] > 150;
      }
    EXPECT_GT(light, 10) << c.width << "x" << c.height;
  }
}

}  // namespace
