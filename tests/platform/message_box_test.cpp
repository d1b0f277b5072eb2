// A message box reaches standard error every time, and the display's box
// when one is installed, so a player who started the game from a terminal
// sees why it stopped either way.
#include <gtest/gtest.h>

#include <string>

#include "platform/fatal.h"

namespace {

std::string g_shown;
bool show(const char* title, const char* text) {
  g_shown = std::string(title) + "|" + text;
  return true;
}

}  // namespace

TEST(MessageBox, GoesToStandardErrorWithAndWithoutTheDisplaysBox) {
  for (bool with_box : {false, true}) {
    g_shown.clear();
    set_message_box_hook(with_box ? show : nullptr);
    testing::internal::CaptureStderr();
    message_box("Error", "No tracks in %s", "the data");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Error: No tracks in the data\n") << "with the box: " << with_box;
    EXPECT_EQ(g_shown, with_box ? "Error|No tracks in the data" : "");
  }
  set_message_box_hook(nullptr);
}
