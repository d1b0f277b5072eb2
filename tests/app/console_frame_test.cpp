// The console's answers drawn over the view: the newest message lines, no
// more than the limit, in the order they came, as white text at the top
// left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/console.h"
#include "config/config_file.h"
#include "camera/camera_keys.h"
#include "platform/messages.h"
#include "render/gl_api.h"
#include "render/overlays.h"
#include "render/projection.h"
#include "render/text.h"
#include "tests/support/gl/gl_window.h"
#include "tests/support/gl/overlay_pictures.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

TEST(ConsoleFrame, TheNewestAnswersAreDrawnOverTheView) {
  DataSandbox box;
  setenv("KR_HOME", KR_GAME_DIR, 1);
  box.rescan();
  settings_defaults();
  GlTestWindow window(kWidth, kHeight);
  ASSERT_TRUE(window.ok()) << window.why();
  const OverlayPictures pictures;
  ASSERT_NE(text_font().texture, 0u);
  clear_messages();
  set_message_line_limit(4);
  for (const char* line : {"togglespy", "mapscale 20", "fov 75", "camangle", "bbopt 16", "togglekeycam"})
    run_console_line(line);
  const std::vector<std::string> expected = {"Map scale set to 8.000000", "fov set", "Billboard optimization window is now 16",
                                             "Keycam mode ON"};

  scene_projection(kWidth, kHeight, 90);
  glClearColor(50 / 255.0f, 153 / 255.0f, 204 / 255.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  std::vector<DrawnText> drawn;
  text_record_into(&drawn);
  OverlayOptions o;
  o.message_lines = 4;
  overlays_draw(o);
  text_record_into(nullptr);
  const RgbFrame frame = window.read();
  save_frame_for_eyes(frame, "console_message_lines");
  set_message_line_limit(5);
  clear_messages();
  app().camera_keys = CameraKeys();

  std::vector<std::string> texts;
  std::vector<double> rows;
  for (const DrawnText& d : drawn)
    if (!(d.flags & kTextShadowRole)) texts.push_back(d.text), rows.push_back(d.y);
  EXPECT_EQ(texts, expected) << "the four newest, oldest first (spy mode is older; the camera, with no bike watched, said nothing)";
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_GT(rows[i], rows[i - 1]) << "each line below the one before";
  // White ink in each of the four rows of the 32-row screen at the top
  // left, and none below them.
  const int row_height = kHeight / 32;
  int ink[5] = {};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = frame.at(x, y);
      if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++ink[std::min(y / row_height, 4)];
    }
  for (int row = 0; row < 4; ++row) EXPECT_GT(ink[row], 15) << "line " << row;
  EXPECT_EQ(ink[4], 0) << "nothing below the four lines";
}

// While the chat line is open, the message lines are the ring's newest
// (expired or not) scrolled back by the page keys, and the ruler and the
// chat line with its prompt stand under them.
TEST(ConsoleFrame, TheChatLineStandsUnderTheMessagesItScrollsBack) {
  clear_messages();
  for (int i = 0; i < 10; ++i) show_message("line %d", i);
  while (hide_oldest_message_line()) {
  }
  struct Case {
    int lines, scroll;
    std::vector<std::string> shown;
  } cases[] = {
      {3, 0, {"line 7", "line 8", "line 9"}}, {3, 4, {"line 3", "line 4", "line 5"}}, {3, 8, {"line 0", "line 1"}},
      {3, 10, {}},  {3, 950, {}}, {0, 0, {}}, {20, 0, {"line 0", "line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "line 7", "line 8", "line 9"}},
      {3, -5, {"line 7", "line 8", "line 9"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scrolled_message_lines(c.lines, c.scroll), c.shown) << c.lines << " lines, " << c.scroll << " back";
  EXPECT_TRUE(shown_message_lines(5).empty()) << "every line has expired";

  DataSandbox box;
  setenv("KR_HOME", KR_GAME_DIR, 1);
  box.rescan();
  settings_defaults();
  GlTestWindow window(kWidth, kHeight);
  ASSERT_TRUE(window.ok()) << window.why();
  const OverlayPictures pictures;
  scene_projection(kWidth, kHeight, 90);
  glClearColor(50 / 255.0f, 153 / 255.0f, 204 / 255.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  std::vector<DrawnText> drawn;
  text_record_into(&drawn);
  OverlayOptions o;
  o.message_lines = 3;
  o.chat.open = true;
  o.chat.text = "/fov 75";
  o.chat.cursor = 2;
  o.chat.scroll = 4;
  overlays_draw(o);
  text_record_into(nullptr);
  const RgbFrame frame = window.read();
  save_frame_for_eyes(frame, "chat_line_open");
  clear_messages();

  std::vector<std::string> texts;
  std::vector<double> rows;
  for (const DrawnText& d : drawn)
    if (!(d.flags & kTextShadowRole)) texts.push_back(d.text), rows.push_back(d.y);
  EXPECT_EQ(texts, (std::vector<std::string>{"line 3", "line 4", "line 5", kChatRuler, std::string(kChatPrompt) + " ",
                                             "/fov 75"}));
  ASSERT_EQ(rows.size(), 6u);
  for (size_t i = 1; i < 5; ++i) EXPECT_GT(rows[i], rows[i - 1]) << "each row below the one before";
  EXPECT_EQ(rows[5], rows[4]) << "the text on the prompt's row";
  // Ink in the five rows at the top left, the cursor's grey block on the
  // chat line, nothing below.
  const int row_height = kHeight / 32;
  int ink[6] = {}, grey = 0, ruler = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = frame.at(x, y);
      if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++ink[std::min(y / row_height, 5)];
      if (y / row_height == 4 && std::abs(p[0] - p[2]) < 12 && p[0] > 90 && p[0] < 160) ++grey;
      if (y / row_height == 3 && p[0] > 100) ++ruler;  // the marks and their shadows on the blue
    }
  for (int row : {0, 1, 2, 4}) EXPECT_GT(ink[row], 15) << "row " << row;
  EXPECT_GT(ruler, 10) << "the ruler's marks";
  EXPECT_EQ(ink[5], 0) << "nothing below the chat line";
  EXPECT_GT(grey, 20) << "the cursor's block";
}

}  // namespace
