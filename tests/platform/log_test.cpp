/*
 * Tests for the logging module: which file it opens, how it writes and closes, the last-error
 * text, the timestamp prefix and the option text. A first message of the form TARN_LOGFILE=path
 * opens the file unless TARN_LOGFILE in the environment gives its own path. A leading ">>" or ">"
 * on that path, or TARN_LOGFILE_FLAGS, picks append or overwrite. Control messages change
 * flushing, and a null message closes the log for the rest of the process. TARN_OPTIONS is parsed
 * for flags and numbers, with unrecognised values logged.
 */
#include "platform/log.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/test_env.h"

namespace {

// Each test starts with a fresh log and no TARN_* variables.
class LogTest : public ::testing::Test {
 protected:
  // Clears every TARN_* variable before resetting, so no test sees another test's path, flags or
  // cached option text.
  void SetUp() override {
    unsetenv("TARN_LOGFILE");
    unsetenv("TARN_LOGFILE_FLAGS");
    unsetenv("TARN_OPTIONS");
    tarn_log_reset_for_tests();
  }
  void TearDown() override {
    // The log is closed first; after a null message it stays closed, so the reset in SetUp is what
    // lets the next test open it again.
    tarn_log(nullptr);
    SetUp();
  }
  TempDir dir;
};

TEST_F(LogTest, ConfigurationMessageOpensFileWithBanner) {
  std::string path = dir.file("lastlog.txt");
  tarn_log("TARN_LOGFILE=%s", path.c_str());
  tarn_log("hello %d\n", 42);
  std::string text = slurp(path);
  EXPECT_NE(text.find("Logfile \"" + path + "\" opened\n"), std::string::npos);
  EXPECT_NE(text.find("] TARN 0.31\n"), std::string::npos);
  EXPECT_NE(text.find("] hello 42\n"), std::string::npos);
  // The configuration message selects the file but is not written to it.
  EXPECT_EQ(text.find("TARN_LOGFILE="), std::string::npos);
}

TEST_F(LogTest, EnvironmentPathOverridesAndAppendsWithDoubleAngle) {
  std::string path = dir.write("user.log", "earlier run\n");
  // The environment path beats the one in the message, and ">>" appends, so the earlier content
  // stays at offset 0 and lastlog.txt is never created.
  setenv("TARN_LOGFILE", (">>" + path).c_str(), 1);
  tarn_log("TARN_LOGFILE=%s", dir.file("lastlog.txt").c_str());
  tarn_log("second run\n");
  std::string text = slurp(path);
  // rfind from position 0 succeeds only when the text begins with the string.
  EXPECT_EQ(text.rfind("earlier run\n", 0), 0u);
  EXPECT_NE(text.find("second run"), std::string::npos);
  EXPECT_FALSE(file_exists(dir.file("lastlog.txt")));
}

TEST_F(LogTest, FlagsVariableGivesOpenMode) {
  std::string path = dir.write("lastlog.txt", "kept\n");
  // With "a" as the flags, an existing file is appended to rather than overwritten.
  setenv("TARN_LOGFILE_FLAGS", "a", 1);
  tarn_log("TARN_LOGFILE=%s", path.c_str());
  tarn_log("more\n");
  EXPECT_EQ(slurp(path).rfind("kept\n", 0), 0u);
}

TEST_F(LogTest, SingleAngleWritesAfresh) {
  std::string path = dir.write("x.log", "old\n");
  // A single ">" overwrites: the old content is gone.
  setenv("TARN_LOGFILE", (">" + path).c_str(), 1);
  tarn_log("new\n");
  std::string text = slurp(path);
  EXPECT_EQ(text.find("old"), std::string::npos);
  EXPECT_NE(text.find("new"), std::string::npos);
}

TEST_F(LogTest, NoFlushBuffersUntilFlushOrClose) {
  std::string path = dir.file("lastlog.txt");
  tarn_log("TARN_LOGFILE=%s", path.c_str());
  // A message that starts with this byte is a control message; NOFLUSH leaves the following writes
  // buffered, so the file does not yet show them.
  tarn_log("\x13NOFLUSH");
  tarn_log("buffered\n");
  EXPECT_EQ(slurp(path).find("buffered"), std::string::npos);
  // The literal is split so that the F is not read as another hex digit of the escape.
  tarn_log("\x13" "FLUSH");
  EXPECT_NE(slurp(path).find("buffered"), std::string::npos) << "out with the control message itself";
  tarn_log("now\n");
  EXPECT_NE(slurp(path).find("now"), std::string::npos);
  // Control text is never written to the file.
  EXPECT_EQ(slurp(path).find("FLUSH"), std::string::npos);
}

TEST_F(LogTest, NullMessageClosesForGood) {
  std::string path = dir.file("lastlog.txt");
  tarn_log("TARN_LOGFILE=%s", path.c_str());
  tarn_log(nullptr);
  // After the null message, even a new configuration message opens nothing.
  tarn_log("TARN_LOGFILE=%s", dir.file("other.txt").c_str());
  tarn_log("dropped\n");
  EXPECT_EQ(slurp(path).find("dropped"), std::string::npos);
  EXPECT_FALSE(file_exists(dir.file("other.txt")));
}

TEST_F(LogTest, WithoutPathThereIsNoLog) {
  // The first message names no path, so logging stays off and a later configuration message is
  // ignored.
  tarn_log("ordinary first message\n");
  tarn_log("TARN_LOGFILE=%s", dir.file("late.txt").c_str());
  EXPECT_FALSE(file_exists(dir.file("late.txt")));
}

TEST_F(LogTest, LastErrorIsLoggedAndKept) {
  std::string path = dir.file("lastlog.txt");
  tarn_log("TARN_LOGFILE=%s", path.c_str());
  EXPECT_STREQ(tarn_last_error(), "Unknown");
  static const char kText[] = "can't open audio";
  tarn_set_last_error(kText);
  // Pointers are compared, so the very pointer passed in is returned; the string is static so it
  // outlives the call.
  EXPECT_EQ(tarn_last_error(), kText);
  EXPECT_NE(slurp(path).find("Error: can't open audio\n"), std::string::npos);
}

// Hours keep counting past 24, and microseconds are cut to hundredths without rounding: 9999 µs
// gives .00 and 990000 gives .99. For example, 3725 s is 1 h 2 min 5 s, and 500000 µs gives .50.
TEST(LogPrefix, CountsHoursWithoutWrapping) {
  struct Case {
    long s, us;
    const char* want;
  } cases[] = {
      {3600 + 120 + 5, 500000, "[1:02:05.50] "},
      {0, 9999, "[0:00:00.00] "},
      {100 * 3600 + 59 * 60 + 59, 990000, "[100:59:59.99] "},
  };
  for (const Case& c : cases) {
    char buf[64];
    tarn_format_log_prefix(buf, sizeof buf, c.s, c.us);
    EXPECT_STREQ(buf, c.want) << c.s;
  }
}

TEST_F(LogTest, OptionsFlagsAndNumbers) {
  std::string path = dir.file("lastlog.txt");
  tarn_log("TARN_LOGFILE=%s", path.c_str());
  // Only recognised words change a flag: yes gives 1 and off gives 0. "maybe" keeps the default
  // and logs a warning, while an absent name takes its default silently. "44100Hz" still reads as
  // 44100, but "x" is logged and keeps the default.
  setenv("TARN_OPTIONS", "[threaded:yes] [dsnd:off][waveout:maybe] [sound-rate:44100Hz] [sound-channels:x]", 1);
  struct FlagCase {
    const char* name;
    int def, want;
  } flags[] = {{"threaded", 0, 1}, {"dsnd", 1, 0}, {"waveout", 1, 1}, {"dinput", 1, 1}, {"dinput", 0, 0}};
  for (const FlagCase& c : flags) EXPECT_EQ(tarn_option_flag(c.name, c.def), c.want) << c.name;
  EXPECT_EQ(tarn_option_number("sound-rate", 22050), 44100);
  EXPECT_EQ(tarn_option_number("sound-channels", 16), 16);
  EXPECT_EQ(tarn_option_number("sound-mixahead", 125), 125);
  std::string text = slurp(path);
  EXPECT_NE(text.find("unrecognized setting for waveout\n"), std::string::npos);
  EXPECT_NE(text.find("unrecognized setting for sound-channels\n"), std::string::npos);
  EXPECT_EQ(text.find("unrecognized setting for dinput"), std::string::npos);
}

TEST_F(LogTest, OptionsTextIsReadOnce) {
  setenv("TARN_OPTIONS", "[threaded:on]", 1);
  EXPECT_EQ(tarn_option_flag("threaded", 0), 1);
  // The first query fixes the option text, so this later change is not seen.
  setenv("TARN_OPTIONS", "[threaded:off]", 1);
  EXPECT_EQ(tarn_option_flag("threaded", 0), 1);
}

}  // namespace
