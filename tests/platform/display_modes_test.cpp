// Which display modes are listed and which one a full-screen window gets.
#include "platform/display_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The five reported modes include the desktop's own, a 4-bit mode, two 1024x768 modes that differ
// only in refresh, and a 640x480 mode at 16 bits. Three entries are expected. The desktop's mode
// comes first, then a single 1024x768, then 640x480, so the 4-bit mode is dropped.
TEST(DisplayModes, TheDesktopComesFirstAndUnusableDepthsAreLeftOut) {
  DisplayMode desktop{1280, 1024, 32, 60};
  std::vector<DisplayMode> reported = {
      {1280, 1024, 32, 60}, {800, 600, 4, 60}, {1024, 768, 32, 75}, {1024, 768, 32, 60}, {640, 480, 16, 60}};
  std::vector<DisplayMode> list = build_display_mode_list(&desktop, reported);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].width, 1280);
  EXPECT_EQ(list[1].width, 1024) << "one entry per size and depth, whatever the refresh";
  EXPECT_EQ(list[2].bits, 16);
  // The menu offers the sizes at the desktop's depth.
  EXPECT_EQ(display_mode_names(list), (std::vector<std::string>{"1280x1024", "1024x768"}));

  // The desktop is 4 bits deep here, so the first entry is the reported 1280x1024 at 32 bits, not
  // the desktop's own mode.
  DisplayMode odd_desktop{1280, 1024, 4, 60};
  list = build_display_mode_list(&odd_desktop, reported);
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0].width, 1280);
  EXPECT_EQ(list[0].bits, 32) << "an unusable desktop depth is not listed";
  // A null desktop with nothing reported gives an empty list, and so no names.
  EXPECT_TRUE(display_mode_names(build_display_mode_list(nullptr, {})).empty());
}

// The 1100x1000 tie holds because both 1280x1024 and 1204x1100 cover the request and both sum to
// 2304. For 800x900, 1024x768 is too short, so 1280x1024 is the smallest that covers it.
TEST(DisplayModes, FullScreenTakesTheSmallestListedModeThatCoversTheRequest) {
  const DisplayMode desktop{1920, 1080, 32, 60};
  const std::vector<DisplayMode> modes = {
      {1920, 1080, 32, 60}, {1280, 1024, 32, 60}, {1024, 768, 32, 60}, {800, 600, 32, 60}, {1204, 1100, 32, 60}};
  struct Case {
    int w, h;
    bool have_desktop;
    int want_w, want_h;
    const char* why;
  } cases[] = {
      {1000, 700, true, 1024, 768, "the smallest that covers"},
      {1024, 768, true, 1024, 768, "an exact fit"},
      {1100, 1000, true, 1280, 1024, "first listed on a tie of width + height (1280+1024 = 1204+1100)"},
      {800, 900, true, 1280, 1024, "both sides must be covered"},
      {2560, 1440, true, 1920, 1080, "nothing covers it: the desktop"},
      {0, 768, true, 1920, 1080, "a zero side asks for the desktop"},
      {1024, 0, true, 1920, 1080, "a zero side asks for the desktop"},
      {0, 0, false, 640, 480, "an unreadable desktop stands in as 640 x 480"},
      {4000, 4000, false, 640, 480, "nothing covers it and the desktop is unknown"},
  };
  for (const Case& c : cases) {
    // Both outputs start at -1, so a call that writes nothing fails every expectation.
    int w = -1, h = -1;
    choose_fullscreen_size(modes, c.have_desktop ? &desktop : nullptr, c.w, c.h, &w, &h);
    EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h << ": " << c.why;
    EXPECT_EQ(h, c.want_h) << c.w << "x" << c.h << ": " << c.why;
  }
}

// 32 and 24 bits ask for 8 bits per channel, 16 asks for 5-6-5 and 15 for 5-5-5. Zero, 8 and
// negative depths ask for nothing.
TEST(DisplayModes, ColourBitsAskForChannelSizes) {
  struct Case {
    int bits, r, g, b;
  } cases[] = {{32, 8, 8, 8}, {24, 8, 8, 8}, {16, 5, 6, 5}, {15, 5, 5, 5}, {0, 0, 0, 0}, {8, 0, 0, 0}, {-3, 0, 0, 0}};
  for (const Case& c : cases) {
    ChannelBits bits = colour_channel_bits(c.bits);
    EXPECT_EQ(bits.red, c.r) << c.bits;
    EXPECT_EQ(bits.green, c.g) << c.bits;
    EXPECT_EQ(bits.blue, c.b) << c.bits;
  }
}

}  // namespace
