// The game run headless with its own main loop, its SDL window and input
// driver: key presses played by --input-script as SDL key events ride the
// player's bike off the start of Rabbit Hill and through its first gates.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/game_process.h"
#include "tests/support/test_env.h"

namespace {

struct PlayerLine {
  int gates = 0, step = 0;
  double x = 0, y = 0, z = 0, mph = 0;
};

// The log's "Player: ..." lines, one for each gate the player passed.
std::vector<PlayerLine> player_lines(const std::string& log) {
  std::vector<PlayerLine> lines;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    size_t at = line.find("] Player: ");
    if (at == std::string::npos) continue;
    PlayerLine p;
    if (std::sscanf(line.c_str() + at, "] Player: %d gates at step %d, x %lf y %lf z %lf, %lf mph", &p.gates, &p.step,
                    &p.x, &p.y, &p.z, &p.mph) == 6) {
      lines.push_back(p);
    }
  }
  return lines;
}

// The gate drops 13 to 15 s after the reset; the throttle opens after it,
// a touch of right steering lines the bike up for the next gates, and the
// screenshot key is pressed on the way.
const char kRide[] =
    "# The player's ride off the start\n"
    "15.5 x down\n"
    "16.25 right down\n"
    "16.35 right up\n"
    "19 s down\n"
    "19.1 s up\n"
    "21.8 x up\n"
    "21.8 c down\n";
constexpr int kThrottleStep = 1984;  // 15.5 s of 1/128 s

TEST(ScriptedRide, KeyPressesRideThePlayersBikeThroughTheFirstGates) {
  TempDir scratch, xdg;
  const std::string home = xdg.path + "/Kiwi Ridge/";
  // The player alone at the first place of the grid.
  xdg.write("Kiwi Ridge/config",
            "video_mode=Windowed\nslot00=Human\nslot17=Empty\nslot18=Empty\nslot19=Empty\nslot20=Empty\n"
            "slot21=Empty\nslot22=Empty\n");
  const std::string script = scratch.write("ride.txt", kRide);
  GameProcess g = start_game_process(
      scratch,
      {"--track", "rabbithill", "--race", "--input-script", script, "--debug", "--lock-fps", "32", "--quit-after",
       "22.5", "--nosound"},
      {"KR_HOME=" KR_GAME_DIR, "XDG_DATA_HOME=" + xdg.path, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
       "TARN_OPTIONS"});
  ASSERT_EQ(wait_for_game(g, kGamePatience), 0) << slurp(g.stderr_path);
  const std::string log = slurp(home + "lastlog.txt");
  const std::vector<PlayerLine> lines = player_lines(log);
  ASSERT_FALSE(lines.empty()) << log;
  // At the start, standing at the gate.
  EXPECT_EQ(lines.front().gates, 0);
  EXPECT_LT(lines.front().x, 305);
  EXPECT_LT(lines.front().mph, 1);
  // Then through the lap line and the two gates after it, each passed
  // after the throttle opened, further on and at speed.
  ASSERT_GE(lines.back().gates, 3) << log;
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].gates, lines[i - 1].gates + 1);
    EXPECT_GT(lines[i].step, kThrottleStep);
    EXPECT_GT(lines[i].x, lines[i - 1].x);
  }
  EXPECT_GT(lines[3].mph, 40) << "the third gate from the start is taken flat out";
  // The second gate (x 529, z 170, 15 ft either side) asks for the touch
  // of right steering: straight on, the bike passes it at its edge.
  EXPECT_GT(lines[2].z, 158) << log;
  EXPECT_TRUE(file_exists(home + "screenshot001.png")) << "the screenshot key was pressed";
}

}  // namespace
