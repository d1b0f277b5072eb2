// The race display in the game's own frames: a race recorded by krsim is
// played back headless with --warp and --record-video, and its frames are
// read. The opening caption shows at the start, the rev counter's needle
// follows the watched rider's engine speed as krsim replays it (the demo's
// rpm ramps up and down all race long), and the results table shows once
// the winner is home.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "images/image.h"
#include "render/hud.h"
#include "tests/app/game_process.h"
#include "tests/support/test_env.h"
#include "tests/tools/krsim_support.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr int kWarpSteps = 100;

struct Frame {
  std::vector<uint8_t> rgb;
  const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * kWidth + x) * 3]; }
};

// The P6 frames of the stream, each checked to be kWidth x kHeight.
std::vector<Frame> frames_of(const std::string& video) {
  std::vector<Frame> frames;
  const std::string header = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
  const size_t size = static_cast<size_t>(kWidth) * kHeight * 3;
  for (size_t at = 0; at + header.size() + size <= video.size(); at += header.size() + size) {
    if (video.compare(at, header.size(), header) != 0) break;
    frames.push_back({std::vector<uint8_t>(video.begin() + at + header.size(), video.begin() + at + header.size() + size)});
  }
  return frames;
}

void save_for_eyes(const Frame& f, const std::string& name) {
  const char* folder = std::getenv("KR_TEST_FRAMES");
  if (!folder || !*folder) return;
  const std::string png = png_encode_rgb(f.rgb.data(), kWidth, kHeight);
  FILE* out = std::fopen((std::string(folder) + "/" + name + ".png").c_str(), "wb");
  if (!out) return;
  std::fwrite(png.data(), 1, png.size(), out);
  std::fclose(out);
}

// The needle's angle (clockwise from up) from the centroid of its red
// between the hub and the ticks; NAN when it is not there.
double needle_angle(const Frame& f, const DialPlace& d) {
  double sx = 0, sy = 0;
  int n = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double r = std::hypot(x + 0.5 - d.cx, y + 0.5 - d.cy);
      const uint8_t* p = f.at(x, y);
      if (r < 0.15 * d.radius || r > 0.62 * d.radius || !(p[0] > 200 && p[1] < 90 && p[2] < 90)) continue;
      sx += x + 0.5, sy += y + 0.5, ++n;
    }
  return n > 5 ? std::atan2(sx / n - d.cx, d.cy - sy / n) : NAN;
}

// Pixels at least this light in every channel, in a box.
int lights(const Frame& f, int x0, int y0, int x1, int y1, int least = 220) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += f.at(x, y)[0] > least && f.at(x, y)[1] > least && f.at(x, y)[2] > least;
  return n;
}

// Pixels of the caption's yellow (1, 0.9, 0.5) in a box.
int yellows(const Frame& f, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = f.at(x, y);
      n += p[0] > 200 && p[1] > 160 && p[2] < 170 && p[0] - p[2] > 70;
    }
  return n;
}

// Mean brightness of a box.
double brightness(const Frame& f, int x0, int y0, int x1, int y1) {
  double s = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) s += f.at(x, y)[0] + f.at(x, y)[1] + f.at(x, y)[2];
  return s / (3.0 * (x1 - x0) * (y1 - y0));
}

TEST(GameHudFrames, CaptionNeedleAndResultsInARecordedRace) {
  TempDir scratch, krsim_home, game_home;
  const std::string demo = scratch.file("race.krdemo");
  const std::string env = "XDG_DATA_HOME='" + krsim_home.path + "' ";
  CommandResult race = run_command(env + krsim_path() + " race --riders 3 --laps 1 --record '" + demo + "'", scratch.path);
  ASSERT_EQ(race.status, 0) << race.err;
  // The watched rider's engine speed at every step, as krsim replays it.
  CommandResult play = run_command(env + krsim_path() + " play '" + demo + "' --csv --every 1", scratch.path);
  ASSERT_EQ(play.status, 0) << play.err;
  std::map<int, double> rpm;  // slot 0's, by the step it was posed for
  std::istringstream lines(play.out);
  std::string line;
  std::getline(lines, line);
  ASSERT_NE(line.find(",rpm,"), std::string::npos) << line;
  while (std::getline(lines, line)) {
    std::vector<std::string> cells;
    std::istringstream row(line);
    for (std::string c; std::getline(row, c, ',');) cells.push_back(c);
    if (cells.size() > 16 && cells[0] == "0" && std::atoi(cells[1].c_str()) % kWarpSteps == kWarpSteps - 1)
      rpm[std::atoi(cells[1].c_str())] = std::atof(cells[15].c_str());
  }
  ASSERT_GT(rpm.size(), 100u);

  game_home.write("Kiwi Ridge/config", "video_mode=Windowed\nxres=320\nyres=240\n");
  GameProcess game = start_game_process(
      scratch, {"--nosound", "--warp", "--record-video", "--quit-after", "140", demo},
      {"KR_HOME=" KR_GAME_DIR, "XDG_DATA_HOME=" + game_home.path, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"});
  ASSERT_EQ(wait_for_game(game, 120), 0) << slurp(game_home.path + "/Kiwi Ridge/lastlog.txt");
  const std::vector<Frame> frames = frames_of(slurp(game.stdout_path));
  ASSERT_GE(frames.size(), 140u * 128 / kWarpSteps) << "a frame every 100 steps";

  // The opening caption in the middle of the first frame, gone later on.
  const int mid = static_cast<int>(frames.size()) / 2;
  save_for_eyes(frames[0], "game_hud_start");
  save_for_eyes(frames[mid], "game_hud_mid");
  EXPECT_GT(lights(frames[0], kWidth / 4, kHeight / 4, 3 * kWidth / 4, kHeight * 3 / 8), 25) << "the track's name";
  // Clouds are as light as the name, so its going is told by the yellow
  // line under it, which fades with it: the sky, clouds and ground have no
  // such colour.
  EXPECT_GT(yellows(frames[0], kWidth / 4, kHeight / 4, 3 * kWidth / 4, kHeight * 3 / 8), 8) << "the lap line";
  EXPECT_LT(yellows(frames[mid], kWidth / 4, kHeight / 4, 3 * kWidth / 4, kHeight * 3 / 8), 3) << "the caption stays";

  // The results table: a dark panel left of the rev counter once the
  // winner is home, and not before.
  int results_frame = -1;
  for (size_t k = 0; k < frames.size() && results_frame < 0; ++k)
    if (brightness(frames[k], 60, 40, 180, 60) < 80) results_frame = static_cast<int>(k);
  ASSERT_GE(results_frame, 0) << "no frame shows the results";
  EXPECT_GT(results_frame, mid) << "the results come at the end";
  // The needle follows the watched rider's rpm, frame after frame until
  // the next race starts: frame k is drawn after 100 k steps, with the
  // bikes as posed for step 100 k - 1.
  const DialPlace dial = rev_dial_pixels(kWidth, kHeight);
  int compared = 0;
  double lowest = 1e9, highest = 0;
  for (int k = 1; k <= results_frame; ++k) {
    const auto it = rpm.find(k * kWarpSteps - 1);
    if (it == rpm.end()) continue;
    const double seen = needle_angle(frames[k], dial);
    ASSERT_FALSE(std::isnan(seen)) << "frame " << k;
    const double law = rev_needle_turns(it->second) * 2 * M_PI;
    EXPECT_NEAR(std::remainder(seen - law, 2 * M_PI) * 180 / M_PI, 0, 4) << "frame " << k << " at " << it->second << " rpm";
    lowest = std::min(lowest, it->second), highest = std::max(highest, it->second);
    ++compared;
  }
  EXPECT_GT(compared, 100);
  EXPECT_GT(highest - lowest, 6000) << "the engine's speed ranged widely over the race";

  save_for_eyes(frames[results_frame], "game_hud_results");
  int text = 0;  // letters light on the dark panel
  for (int y = 40; y < 80; ++y)
    for (int x = 20; x < 200; ++x) text += frames[results_frame].at(x, y)[0] > 110;
  EXPECT_GT(text, 20) << "rows of the table";
}

}  // namespace
