// The message lines: the ring of the last 1000, each cut to 127 characters
// but logged whole, the visible lines up to the limit, and their expiry on
// the game clock.
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "tests/support/test_env.h"

namespace {

class MessageLines : public ::testing::Test {
 protected:
  TempDir dir;
  std::string log_path = dir.file("lastlog.txt");
  void SetUp() override {
    unsetenv("TARN_LOGFILE_FLAGS");
    setenv("TARN_LOGFILE", log_path.c_str(), 1);
    tarn_log_reset_for_tests();
    set_message_clock(0);
    set_message_line_limit(5);
    clear_messages();
  }
  void TearDown() override {
    tarn_log(nullptr);
    unsetenv("TARN_LOGFILE");
    tarn_log_reset_for_tests();
    set_message_line_limit(5);
    set_message_clock(0);
    clear_messages();
  }
  std::string log() {
    tarn_log(nullptr);
    return slurp(log_path);
  }
};

TEST_F(MessageLines, ALongMessageIsLoggedWholeAndKeptCut) {
  const std::string long_text(300, 'x');
  show_message("%s", long_text.c_str());
  ASSERT_EQ(recent_messages().size(), 1u);
  EXPECT_EQ(recent_messages().back(), std::string(127, 'x'));
  EXPECT_NE(log().find("] " + long_text + "\n"), std::string::npos);
}

TEST_F(MessageLines, EveryMessageIsLoggedOnceWithItsColourReset) {
  show_message("plain");
  show_message("with its own line end\n");
  show_message("\033[31mred");
  const std::string text = log();
  EXPECT_NE(text.find("] plain\n"), std::string::npos);
  EXPECT_NE(text.find("] with its own line end\n"), std::string::npos);
  EXPECT_EQ(text.find("line end\n\n"), std::string::npos) << "no second line end";
  EXPECT_NE(text.find("] \033[31mred\033[0m\n"), std::string::npos);
  EXPECT_EQ(recent_messages()[1], "with its own line end") << "kept without its line end";
}

TEST_F(MessageLines, TheRingKeepsTheLastThousand) {
  for (int i = 0; i < kMessagesKept + 5; ++i) show_message("%d", i);
  ASSERT_EQ(recent_messages().size(), static_cast<size_t>(kMessagesKept));
  EXPECT_EQ(recent_messages().front(), "5");
  EXPECT_EQ(recent_messages().back(), std::to_string(kMessagesKept + 4));
}

// Six messages in quick succession with five lines: the oldest of the six
// is not visible; one line goes 2 s after the last message, then one every
// 5 s.
TEST_F(MessageLines, LinesExpireTwoSecondsAfterTheLastThenEveryFive) {
  set_message_clock(10);
  for (int i = 0; i < 6; ++i) show_message("line %d", i);
  EXPECT_EQ(visible_message_count(), 5);
  EXPECT_DOUBLE_EQ(message_expiry(), 12);
  const struct {
    double clock;
    int visible;
  } frames[] = {{11, 5}, {12, 5}, {12.25, 4}, {17, 4}, {17.25, 4}, {17.5, 3}, {22.75, 2}, {28, 1}, {33.25, 0}, {60, 0}};
  for (const auto& f : frames) {
    expire_message_lines(f.clock);
    EXPECT_EQ(visible_message_count(), f.visible) << "at " << f.clock;
  }
  // A new message shows again for 2 s from now.
  show_message("again");
  EXPECT_EQ(visible_message_count(), 1);
  EXPECT_DOUBLE_EQ(message_expiry(), 62);
}

TEST_F(MessageLines, TheLimitCapsTheVisibleLines) {
  for (int i = 0; i < 4; ++i) show_message("%d", i);
  set_message_line_limit(2);
  EXPECT_EQ(visible_message_count(), 2) << "a lower limit hides the oldest at once";
  show_message("more");
  EXPECT_EQ(visible_message_count(), 2);
  set_message_line_limit(-3);
  EXPECT_EQ(visible_message_count(), 0);
  show_message("none shown");
  EXPECT_EQ(visible_message_count(), 0);
  EXPECT_EQ(recent_messages().back(), "none shown") << "but kept";
}

// A race on another thread posts while the main loop reads the ring and
// expires lines each frame: every copy it reads is whole (consecutive
// lines, in order, within the ring's size) and nothing posted is lost.
TEST_F(MessageLines, ReadingWhileAnotherThreadPostsSeesWholeLines) {
  constexpr int kPosted = 300;  // each is logged too, which takes its time
  std::atomic<bool> done{false};
  std::thread poster([&done] {
    for (int i = 0; i < kPosted; ++i) show_message("%d", i);
    done = true;
  });
  auto consecutive = [](const std::vector<std::string>& lines) {
    for (size_t i = 1; i < lines.size(); ++i)
      if (std::stoi(lines[i]) != std::stoi(lines[i - 1]) + 1) return false;
    return true;
  };
  int bad = 0, frames = 0;
  double clock = 0;
  while (!done) {
    const std::vector<std::string> all = recent_messages();
    bad += all.size() > static_cast<size_t>(kMessagesKept) || !consecutive(all);
    bad += !consecutive(newest_messages(20, 3));
    bad += static_cast<int>(visible_messages(5).size()) > 5;
    expire_message_lines(clock += 0.5);
    ++frames;
  }
  poster.join();
  EXPECT_EQ(bad, 0) << "in " << frames << " reads";
  const std::vector<std::string> all = recent_messages();
  ASSERT_EQ(all.size(), static_cast<size_t>(kPosted));
  EXPECT_EQ(all.back(), std::to_string(kPosted - 1));
  EXPECT_TRUE(consecutive(all));
}

// The newest lines before a scroll, and the visible ones, as the overlays
// ask for them.
TEST_F(MessageLines, SlicesOfTheNewestLines) {
  for (int i = 0; i < 10; ++i) show_message("%d", i);
  EXPECT_EQ(newest_messages(3), (std::vector<std::string>{"7", "8", "9"}));
  EXPECT_EQ(newest_messages(3, 2), (std::vector<std::string>{"5", "6", "7"}));
  EXPECT_EQ(newest_messages(3, 9), (std::vector<std::string>{"0"}));
  EXPECT_TRUE(newest_messages(3, 50).empty());
  EXPECT_TRUE(newest_messages(-1).empty());
  EXPECT_EQ(visible_messages(2), (std::vector<std::string>{"8", "9"}));
  EXPECT_EQ(visible_messages(9).size(), 5u) << "at most the limit are visible";
}

}  // namespace
