/*
 * Checks the input scripts a run can play: text is parsed into timed key and mouse-button changes
 * sorted by time, a bad line is reported with its source name and line number and leaves the
 * script as it was, a file is read with a size limit, and play_input_script queues each change
 * once when the given time reaches it.
 */
#include "app/input_script.h"

#include <gtest/gtest.h>

#include "platform/event_queue.h"
#include "platform/input.h"
#include "tests/support/test_env.h"

namespace {

TEST(InputScript, LinesGiveTimedChangesInTimeOrder) {
  InputScript s;
  std::string error;
  // Comment and blank lines are skipped; leading blanks, tabs, runs of spaces and a trailing
  // carriage return are accepted; a key name may hold a space ("Right Ctrl"); and a hex code is
  // read as a key.
  ASSERT_TRUE(parse_input_script("# ride off\n"
                                 "\n"
                                 "15 x down\n"
                                 "  14.5\tRight Ctrl   down  \r\n"
                                 "16 keypad_enter up\n"
                                 "15 mouse left down\n"
                                 "17 0x2d up\n",
                                 "ride.txt", &s, &error))
      << error;
  ASSERT_EQ(s.changes.size(), 5u);
  // Sorted by time, 14.5 comes first although it is the second change; the two changes at 15 keep
  // the file's order, x before the mouse button, and "0x2d" gives the same code as "x".
  const ScriptedChange expected[] = {
      {14.5, 0x111D, true}, {15, 0x102D, true}, {15, 0x2000, true}, {16, 0x111C, false}, {17, 0x102D, false},
  };
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(s.changes[i].time, expected[i].time) << i;
    EXPECT_EQ(s.changes[i].code, expected[i].code) << i;
    EXPECT_EQ(s.changes[i].pressed, expected[i].pressed) << i;
  }
}

TEST(InputScript, ABadLineIsNamedWithItsNumberAndNothingIsKept) {
  struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"x down\n", "ride.txt line 1: the line must begin with a time of 0 s or more: \"x down\"\n"},
      {"1 x\n2 x down\n", "ride.txt line 1: expected SECONDS KEY down|up: \"1 x\"\n"},
      {"# c\n-1 x down\n", "ride.txt line 2: the line must begin with a time of 0 s or more: \"-1 x down\"\n"},
      {"nan x down\n", "ride.txt line 1: the line must begin with a time of 0 s or more: \"nan x down\"\n"},
      {"1x down\n", "ride.txt line 1: expected SECONDS KEY down|up: \"1x down\"\n"},
      {"1 x pressed\n", "ride.txt line 1: the change must be \"down\" or \"up\": \"1 x pressed\"\n"},
      {"1 warp drive down\n", "ride.txt line 1: no key or mouse button is called \"warp drive\": \"1 warp drive down\"\n"},
      {"1 Close down\n", "ride.txt line 1: \"Close\" is not a key or mouse button: \"1 Close down\"\n"},
  };
  for (const auto& c : cases) {
    InputScript s;
    s.changes.push_back({1, 0x1010, true});
    std::string error;
    EXPECT_FALSE(parse_input_script(c.text, "ride.txt", &s, &error));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(s.changes.size(), 1u) << "the script given is left as it was";
  }
}

TEST(InputScript, RandomBytesAreRefusedOrReadButNeverCrash) {
  unsigned seed = 12345;
  for (int round = 0; round < 200; ++round) {
    std::string text;
    for (int i = 0; i < 64; ++i) {
      // A fixed-seed linear congruential generator, so every run feeds the same 200 texts of 64
      // bytes, each byte taken from bits 16 to 23 of the state.
      seed = seed * 1103515245u + 12345u;
      text += static_cast<char>(seed >> 16);
    }
    InputScript s;
    std::string error;
    if (!parse_input_script(text, "noise", &s, &error)) {
      // Whatever the bytes, a refusal still names the source and a line.
      EXPECT_EQ(error.rfind("noise line ", 0), 0u);
    }
  }
}

TEST(InputScript, FilesThatCannotBeReadAreSaid) {
  InputScript s;
  std::string error;
  EXPECT_FALSE(read_input_script("/no/such/script.txt", &s, &error));
  EXPECT_EQ(error, "Can't read the input script \"/no/such/script.txt\"\n");
  TempDir dir;
  // 2 MiB of '#' is a valid comment, so only its size can refuse it: twice the limit.
  EXPECT_FALSE(read_input_script(dir.write("big.txt", std::string(2 << 20, '#')), &s, &error));
  EXPECT_NE(error.find("longer than 1 MiB"), std::string::npos);
  EXPECT_TRUE(read_input_script(dir.write("ok.txt", "0.5 z down\n"), &s, &error)) << error;
  EXPECT_EQ(s.changes.size(), 1u);
}

TEST(InputScript, ChangesArePlayedWhenTheirTimeHasCome) {
  set_input_driver(nullptr);  // the null driver queues what it plays
  clear_events();
  InputScript s;
  std::string error;
  ASSERT_TRUE(parse_input_script("1 x down\n1 c down\n2 x up\n", "s", &s, &error));
  // At 0.99 nothing is due; at 1.5 both changes at 1 are queued; 10 adds the release at 2; 11
  // finds nothing left, so the script keeps track of what it has played.
  EXPECT_TRUE(play_input_script(s, 0.99));
  EXPECT_EQ(queued_event_count(), 0);
  EXPECT_TRUE(play_input_script(s, 1.5));
  EXPECT_EQ(queued_event_count(), 2);
  EXPECT_TRUE(play_input_script(s, 10));
  EXPECT_TRUE(play_input_script(s, 11));
  InputEvent e;
  int codes[3];
  for (int& code : codes) {
    ASSERT_TRUE(next_event(&e));
    // Negating the code of a release lets one number check both the key and its direction.
    code = e.code * (e.pressed ? 1 : -1);
  }
  EXPECT_EQ(codes[0], 0x102D);
  EXPECT_EQ(codes[1], 0x102E);
  EXPECT_EQ(codes[2], -0x102D);
  EXPECT_FALSE(next_event(&e)) << "each change once";
}

}  // namespace
