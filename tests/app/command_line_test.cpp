/*
 * Drives parse_command_line over argument lists and checks its result: whether it stops, the exit
 * status, the error text, the notices and the parsed values. The cases cover errors, clamping,
 * defaults, the -- separator, --help and --open-home, and that command_line_usage lists each
 * option exactly as the parser takes it.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace {

// Taking the vector by value lets each test pass a brace list directly.
CommandLineResult parse(std::vector<std::string> args) { return parse_command_line(args); }

struct ErrorCase {
  std::vector<std::string> args;
  const char* message;
};

// Every way the command line can stop the program with status 1.
TEST(CommandLine, ErrorsPrintTheirMessageAndExitOne) {
  const ErrorCase cases[] = {
      {{"--bogus"}, "bad option '--bogus'\n"},
      {{"-x.krdemo"}, "bad option '-x.krdemo'\n"},
      {{"--warp=1"}, "bad option '--warp=1'\n"},
      {{"a.krdemo", "b.krdemo"}, "Too many files!\n"},
      {{"--texture-detail", "x"}, "Bad arg for --texture-detail\n"},
      {{"--ground-texture-detail=x"}, "Bad arg for --ground-texture-detail\n"},
      {{"--roostfrequency", ""}, "Bad arg for --roostfrequency\n"},
      {{"--erode", "lots"}, "Bad arg for --erode\n"},
      {{"--detail", "x"}, "Bad arg for --detail\n"},
      {{"--max-detail-distance", "x"}, "Bad arg for --max-detail-distance\n"},
      {{"--lod-scale", "nan"}, "Bad arg for --lod-scale\n"},
      {{"--lod-bias", "inf"}, "Bad arg for --lod-bias\n"},
      {{"--lock-fps", "fast"}, "Bad arg for --lock-fps\n"},
      {{"--quit-after", "soon"}, "Bad arg for --quit-after\n"},
      {{"--quit-after"}, "Bad arg for --quit-after\n"},
      {{"--fake-lag", "x"}, "Bad arg for --fake-lag\n"},
      {{"--fake-loss", "x"}, "Bad arg for --fake-loss\n"},
      {{"--chase-center", "1,2"}, "Bad arg for --chase-center\n"},
      {{"--chase-center=1;2;3"}, "Bad arg for --chase-center\n"},
      // A value option standing last has no value.
      {{"--texture-detail"}, "Bad arg for --texture-detail\n"},
      {{"--fugly", "--track"}, "Bad arg for --track\n"},
      {{"--width"}, "Bad arg for --width\n"},
      {{"--bikes"}, "Bad arg for --bikes\n"},
      {{"--record-audio"}, "Bad arg for --record-audio\n"},
      {{"--connect"}, "Bad arg for --connect\n"},
      {{"--input-script"}, "Bad arg for --input-script\n"},
      {{"--input-script="}, "Bad arg for --input-script\n"},
      // A race of one's own cannot be a demo's or a server's.
      {{"--race", "a.krdemo"}, "--race can't go with a demo file or --connect\n"},
      {{"--connect", "host", "--race"}, "--race can't go with a demo file or --connect\n"},
  };
  for (const ErrorCase& c : cases) {
    CommandLineResult r = parse(c.args);
    // The first argument names the case in a failure report.
    SCOPED_TRACE(c.args[0]);
    EXPECT_TRUE(r.stop);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.error, c.message);
  }
}

TEST(CommandLine, ParsingStopsAtTheFirstError) {
  // Only the first error is reported; the missing value of --texture-detail is never reached.
  CommandLineResult r = parse({"--bogus", "--texture-detail"});
  EXPECT_EQ(r.error, "bad option '--bogus'\n");
}

TEST(CommandLine, TextureDetailIsClampedInBothForms) {
  struct Case {
    std::vector<std::string> args;
    int expected;
  } cases[] = {
      {{"--texture-detail", "9"}, 4},
      {{"--texture-detail=9"}, 4},
      {{"--texture-detail", "-3"}, 0},
      {{"--texture-detail=-3"}, 0},
      {{"--texture-detail", "2"}, 2},
      {{"--texture-detail", "99999999999999999999"}, 4},
  };
  for (const Case& c : cases) {
    CommandLineResult r = parse(c.args);
    ASSERT_FALSE(r.stop) << c.args[0];
    EXPECT_EQ(r.values.texture_detail, c.expected);
    // --texture-detail also sets the ground texture detail.
    EXPECT_EQ(r.values.ground_texture_detail, c.expected) << "sets the ground texture detail too";
  }
}

TEST(CommandLine, ClampsEveryRangedValue) {
  CommandLine v = parse({"--ground-texture-detail", "7", "--roostfrequency", "5000", "--erode", "-1",
                         "--lod-scale", "0", "--fake-lag", "2500", "--fake-loss", "150"})
                      .values;
  EXPECT_EQ(v.ground_texture_detail, 4);
  // Setting only the ground detail leaves the optional texture detail unset.
  EXPECT_FALSE(v.texture_detail.has_value());
  EXPECT_EQ(v.roost_frequency, 1000);
  EXPECT_EQ(v.erode, 0.0);
  // A zero LOD scale is raised to 1e-6, not rejected.
  EXPECT_EQ(v.lod_scale, 1e-6);
  EXPECT_EQ(v.fake_lag, 1.0);
  EXPECT_EQ(v.fake_loss, 100);
  // --fake-lag is divided by 1000: 250 gives 0.25, and 2500 would give 2.5 but is capped at 1.0.
  EXPECT_DOUBLE_EQ(parse({"--fake-lag=250"}).values.fake_lag, 0.25);
  // A locked rate is off at 0 or below and at least one frame a second.
  struct LockCase {
    const char* value;
    double fps;
  } locks[] = {{"30", 30}, {"0", 0}, {"-5", 0}, {"1e-9", 1}, {"5000", 1000}};
  for (const LockCase& c : locks) EXPECT_EQ(parse({"--lock-fps", c.value}).values.lock_fps, c.fps) << c.value;
  // So is quitting after a time.
  EXPECT_EQ(parse({"--quit-after", "2"}).values.quit_after, 2.0);
  // A negative time means off (0), the same as leaving the option out.
  EXPECT_EQ(parse({"--quit-after=-1"}).values.quit_after, 0.0);
  EXPECT_EQ(parse({}).values.quit_after, 0.0);
}

TEST(CommandLine, AfterDoubleDashADashArgumentIsTheFile) {
  // After -- a dash argument is a file, while options before it still apply.
  CommandLineResult r = parse({"--warp", "--", "-x.krdemo"});
  ASSERT_FALSE(r.stop);
  EXPECT_TRUE(r.values.warp);
  EXPECT_TRUE(r.values.has_file);
  EXPECT_EQ(r.values.file, "-x.krdemo");
  // A second -- after the first is itself a file, so two files are given.
  EXPECT_EQ(parse({"--", "--", "x"}).error, "Too many files!\n");
}

TEST(CommandLine, ConnectDropsTheLinkPrefix) {
  // The part up to the first colon is dropped from the server name; the = form takes its value the
  // same way.
  CommandLine v = parse({"--connect", "kiwiridge:race.example.org", "--password=secret"}).values;
  EXPECT_TRUE(v.connect);
  EXPECT_EQ(v.server, "race.example.org");
  EXPECT_EQ(v.password, "secret");
  EXPECT_EQ(parse({"--connect=host"}).values.server, "host");
}

TEST(CommandLine, ChaseCenterNeedsThreeNumbers) {
  CommandLine v = parse({"--chase-center", "1,2,3.5"}).values;
  EXPECT_EQ(v.chase_center[0], 1);
  EXPECT_EQ(v.chase_center[1], 2);
  EXPECT_EQ(v.chase_center[2], 3.5);
  CommandLine d = parse({}).values;
  // Left out, the chase centre keeps its defaults, checked here for Y and Z.
  EXPECT_EQ(d.chase_center[1], 2.52);
  EXPECT_EQ(d.chase_center[2], 0.52);
}

TEST(CommandLine, ValueTakesTheNextArgumentEvenWithADash) {
  // A value option takes the next argument whatever it starts with, so --fugly is read as the
  // track name and does not set its flag.
  CommandLineResult r = parse({"--track", "--fugly"});
  ASSERT_FALSE(r.stop);
  EXPECT_EQ(r.values.track, "--fugly");
  EXPECT_FALSE(r.values.fugly);
}

TEST(CommandLine, OptionsWithoutErrorMessagesKeepTheirValues) {
  // These options report no errors: an unparsable width leaves width unset, and a word for --depth
  // or --rotate-lineup reads as 0.
  CommandLineResult r = parse({"--width", "wide", "--height=600", "--depth", "x", "--zdepth", "24",
                               "--rotate-lineup", "z", "--draw-fps", "1"});
  ASSERT_FALSE(r.stop);
  EXPECT_FALSE(r.values.width.has_value());
  EXPECT_EQ(r.values.height, 600);
  EXPECT_EQ(r.values.colour_bits, 0);  // atoi of a word
  EXPECT_EQ(r.values.depth_bits, 24);
  EXPECT_EQ(r.values.rotate_lineup, 0);
  EXPECT_EQ(r.values.draw_fps, 1);
}

TEST(CommandLine, FlagsAndDefaults) {
  CommandLine d = parse({}).values;
  EXPECT_EQ(d.colour_bits, 16);
  EXPECT_EQ(d.depth_bits, 16);
  EXPECT_TRUE(d.draw_paused);
  EXPECT_TRUE(d.draw_hud);
  EXPECT_FALSE(d.has_file);
  CommandLine v = parse({"--super-debug", "--hidden-pause", "--hidden-hud", "--nolearn", "--editor",
                         "--lock-fps", "30", "demo.krdemo"})
                      .values;
  // --super-debug sets debug level 2.
  EXPECT_EQ(v.debug_level, 2);
  EXPECT_FALSE(v.draw_paused);
  EXPECT_FALSE(v.draw_hud);
  EXPECT_EQ(v.learn, false);
  EXPECT_TRUE(v.editor);
  EXPECT_EQ(v.lock_fps, 30);
  EXPECT_EQ(v.file, "demo.krdemo");
  EXPECT_FALSE(d.race);
  EXPECT_EQ(d.input_script, "");
  CommandLine race = parse({"--race", "--track", "gullyrun", "--input-script=ride.txt"}).values;
  EXPECT_TRUE(race.race);
  EXPECT_EQ(race.input_script, "ride.txt");
}

TEST(CommandLine, BikesOnlyWarns) {
  // --bikes is accepted and skipped with a notice, and parsing continues.
  CommandLineResult r = parse({"--bikes", "3"});
  EXPECT_FALSE(r.stop);
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_EQ(r.notices[0], "--bikes doesn't do anything anymore\n");
}

TEST(CommandLine, OpenHomeStopsAtOnceWithStatusZero) {
  // --open-home stops at once with status 0, before the bogus option is read.
  CommandLineResult r = parse({"--open-home", "--bogus"});
  EXPECT_TRUE(r.stop);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_TRUE(r.values.open_home);
  EXPECT_TRUE(r.error.empty());
}

TEST(CommandLine, HelpStopsWithStatusZeroWhereverItStandsBeforeAnError) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--track", "gullyrun", "--help"}, {"--help", "--bogus"}}) {
    CommandLineResult r = parse(args);
    SCOPED_TRACE(args.back());
    EXPECT_TRUE(r.stop);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(r.values.help);
    EXPECT_TRUE(r.error.empty());
  }
  // --help wins only if no error came before it.
  EXPECT_EQ(parse({"--bogus", "--help"}).error, "bad option '--bogus'\n") << "an error before it still counts";
  EXPECT_EQ(parse({"--help=1"}).error, "bad option '--help=1'\n");
  // After -- even --help is a file, and parsing does not stop.
  CommandLineResult file = parse({"--", "--help"});
  EXPECT_FALSE(file.stop);
  EXPECT_EQ(file.values.file, "--help");
}

// Every option the usage lists is one the parser knows, with a value
// exactly when the usage shows one.
TEST(CommandLine, TheUsageListsEveryOptionAsTheParserTakesIt) {
  const std::string usage = command_line_usage();
  EXPECT_EQ(usage.rfind("usage: kiwiridge ", 0), 0u);
  int listed = 0;
  // Each option line starts with a newline and two spaces; ++at moves past the match so the search
  // goes on.
  for (size_t at = 0; (at = usage.find("\n  --", at)) != std::string::npos; ++at) {
    const std::string line = usage.substr(at + 3, usage.find('\n', at + 1) - at - 3);
    const std::string name = line.substr(0, line.find(' '));
    // After the name, a value placeholder follows a single space (as in "--texture-detail N "),
    // while a flag's description begins after more spaces. So a non-space character right after
    // the first space marks a value option.
    const bool has_value = line.size() > name.size() + 1 && line[name.size() + 1] != ' ';
    SCOPED_TRACE(name);
    ++listed;
    if (has_value) {
      EXPECT_EQ(parse({name}).error, "Bad arg for " + name + "\n") << "a value option standing last lacks it";
    } else {
      EXPECT_EQ(parse({name + "=1"}).error, "bad option '" + name + "=1'\n") << "a flag takes no value";
      EXPECT_TRUE(parse({name}).error.empty());
    }
  }
  // The count guards against the loop passing because the text format changed and no option was
  // found.
  EXPECT_GT(listed, 40) << "the options were found in the text";
  for (const char* shown : {"\n  --texture-detail N ", "\n  --chase-center X,Y,Z ", "\n  --help "})
    EXPECT_NE(usage.find(shown), std::string::npos) << shown;
}

}  // namespace
