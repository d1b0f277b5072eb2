// The whole way into a race through the menus, as a player would take it:
// the game starts on the title with the main menu, and key presses played
// by --input-script choose New Race, Gully Run and 3 laps, leave one robot
// at the gate and start; the race is run and its results are written.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/app/game_process.h"
#include "tests/app/key_script.h"
#include "tests/support/test_env.h"

namespace {

std::string new_race_script() {
  KeyScript s;
  s.opens("enter");  // New Race
  s.press("down", 2);
  s.opens("enter");  // Track: the chooser
  s.press("down", 2);
  s.opens("enter");  // Gully Run, back in New Race
  s.press("down", 6);
  s.press("left", 2);   // Laps 5 -> 3
  s.press("down", 19);  // Gate 19
  s.press("left", 2);   // Robot -> Empty
  s.press("down");
  s.press("left");  // Gate 20, the player: Human -> Empty
  for (int gate = 21; gate <= 23; ++gate) {
    s.press("down");
    s.press("left", 2);
  }
  s.press("up", 40);
  s.press("down");  // Start
  s.t += 1;
  s.press("enter");
  return s.text;
}

TEST(MenuRace, NewRaceOnGullyRunForThreeLapsFromTheMainMenu) {
  TempDir scratch, xdg;
  const std::string home = xdg.path + "/Kiwi Ridge/";
  xdg.write("Kiwi Ridge/config", "video_mode=Windowed\nxres=320\nyres=240\n");
  const std::string script = scratch.write("menu.txt", new_race_script());
  GameProcess g = start_game_process(scratch,
                                     {"--input-script", script, "--warp", "--quit-after", "400", "--nosound"},
                                     {"KR_HOME=" KR_GAME_DIR, "XDG_DATA_HOME=" + xdg.path,
                                      "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "TARN_OPTIONS"});
  ASSERT_EQ(wait_for_game(g, kGamePatience), 0) << slurp(g.stderr_path);
  const std::string log = slurp(home + "lastlog.txt");
  EXPECT_NE(log.find("New race on gullyrun: 1 riders, 3 laps, 0 minutes"), std::string::npos) << log;
  EXPECT_NE(log.find("Race over: number"), std::string::npos) << log;
  const std::string results = slurp(home + "results.txt");
  EXPECT_EQ(results.rfind("Time=0.00|Laps=3|Track=gullyrun|", 0), 0u) << results;
  EXPECT_NE(results.find("|    3 |"), std::string::npos) << "the robot rode three laps\n" << results;
  // What was chosen is kept in the configuration.
  const std::string config = slurp(home + "config");
  EXPECT_EQ(config_value(config, "track"), "gullyrun");
  EXPECT_EQ(config_value(config, "laps"), "3.000000");
  EXPECT_EQ(config_value(config, "slot17"), "Robot");
  EXPECT_EQ(config_value(config, "slot19"), "Empty");
}

}  // namespace
