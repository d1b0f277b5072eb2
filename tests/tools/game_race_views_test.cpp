// A recorded race played back by the game with the picture, headless: the
// recorded video at a locked 32 frames a second. Skip and rewind jump the
// picture with the demo's clock; ten riders at the gate drop and in the
// first turn from the rider's eyes, the orbit camera and two track cameras
// (the one the track chooses for the rider's gate, and another), on both
// tracks, each view with sky above ground, and two runs recording the same
// frames.
//
// KR_TEST_FRAMES=/some/folder keeps a frame of each view as a PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/game_process.h"
#include "tests/app/video_frames.h"
#include "tests/support/gl/gl_window.h"
#include "tests/support/test_env.h"
#include "tests/tools/krsim_support.h"

namespace {

const char kWindow[] = "video_mode=Windowed\nxres=192\nyres=108\n";
constexpr double kFrame = 1.0 / 32;
// The clear colour: where nothing is drawn.
constexpr int kClear[3] = {50, 153, 204};

// Mean absolute difference per channel of two frames of one size.
double difference(const RgbFrame& a, const RgbFrame& b) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 0;
  double sum = 0;
  for (size_t k = 0; k < a.rgb.size(); ++k) sum += std::abs(a.rgb[k] - b.rgb[k]);
  return sum / static_cast<double>(a.rgb.size());
}

// The key presses of a script: one down and one up a hundredth of a second
// later, in order from `at` on, a twentieth of a second apart. A control
// read as held (not typed) is held over a few frames with hold().
struct Script {
  std::ostringstream text;
  void press(double at, const std::string& key, int times = 1) {
    for (int i = 0; i < times; ++i, at += 0.05) text << at << " " << key << " down\n" << at + 0.01 << " " << key << " up\n";
  }
  void hold(double at, const std::string& key) { text << at << " " << key << " down\n" << at + 0.1 << " " << key << " up\n"; }
};

// A race of robots on a track, recorded by krsim: the demo and the step the
// gate dropped at.
struct Recorded {
  std::string demo;
  int drop_step = 0;
  std::string csv;  // every bike's state every 4 steps
};

Recorded record_race(const TempDir& scratch, const std::string& track, int riders, int steps) {
  Recorded r;
  r.demo = scratch.file(track + ".krdemo");
  TempDir home;
  CommandResult race = run_command("XDG_DATA_HOME='" + home.path + "' " + krsim_path() + " race --track " + track +
                                       " --riders " + std::to_string(riders) + " --steps " + std::to_string(steps) +
                                       " --grid --record '" + r.demo + "'",
                                   scratch.path);
  EXPECT_EQ(race.status, 0) << race.err;
  const size_t at = race.out.find("gate drop at step ");
  EXPECT_NE(at, std::string::npos) << race.out;
  if (at != std::string::npos) r.drop_step = std::atoi(race.out.c_str() + at + 18);
  CommandResult play = run_command("XDG_DATA_HOME='" + home.path + "' " + krsim_path() + " play '" + r.demo +
                                       "' --csv --every 4",
                                   scratch.path);
  EXPECT_EQ(play.status, 0) << play.err;
  r.csv = play.out;
  return r;
}

// Where the replayed bike of a slot stood at a step (x, z of its frame), by
// krsim's replay of the same demo.
bool bike_at(const std::string& csv, int slot, int step, double* x, double* z) {
  std::istringstream lines(csv);
  std::string line;
  while (std::getline(lines, line)) {
    int s, k;
    double t, px, py, pz;
    if (std::sscanf(line.c_str(), "%d,%d,%lf,%lf,%lf,%lf", &s, &k, &t, &px, &py, &pz) != 6) continue;
    if (s == slot && k == step) {
      *x = px, *z = pz;
      return true;
    }
  }
  return false;
}

GameRun play(const std::string& demo, const std::string& script_text, double seconds, bool video) {
  TempDir scratch;
  const std::string script = scratch.write("keys.txt", script_text);
  char quit[32];
  std::snprintf(quit, sizeof quit, "%.3f", seconds);
  std::vector<std::string> args = {"--lock-fps", "32", "--quit-after", quit, "--nosound", "--input-script", script};
  args.push_back(video ? "--record-video" : "--print-orientation");
  args.push_back(demo);
  return run_game(args, kWindow);
}

// The eye and the demo clock of each frame drawn from the rider's eyes.
struct Eye {
  double t, p[3];
};
std::vector<Eye> eyes_of(const std::string& out) {
  std::vector<Eye> eyes;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    Eye e;
    if (std::sscanf(line.c_str(), "t=%lf p0=%lf p1=%lf p2=%lf", &e.t, &e.p[0], &e.p[1], &e.p[2]) == 4) eyes.push_back(e);
  }
  return eyes;
}

// Skip ("/") and rewind ("\"), one second a press, once Esc has closed the
// main menu the game opens with. The rider's eye follows the demo's clock:
// it jumps with each, and after each jump it is where the recorded race
// had the rider at the new clock (his eye a few feet above and behind his
// bike's frame); the picture jumps with it, into the race and back to the
// gate.
TEST(GameDemoPlayback, SkipAndRewindJumpTheClockAndThePicture) {
  TempDir scratch;
  // Four riders; the gate drops 13 to 15 s in.
  const Recorded race = record_race(scratch, "rabbithill", 4, 2600);
  ASSERT_GT(race.drop_step, 0);
  // To the riders settled at the gate, on past the drop, and back to the
  // gate.
  const int settle = 5, skip = 12, rewind = 9;
  Script keys;
  keys.press(0.1, "Esc");
  keys.press(0.3, "/", settle);
  keys.press(0.9, "/", skip);
  keys.press(1.6, "\\", rewind);
  const double seconds = 2.5;

  const GameRun eyes_run = play(race.demo, keys.text.str(), seconds, false);
  ASSERT_EQ(eyes_run.status, 0) << eyes_run.err << eyes_run.log;
  const std::vector<Eye> eyes = eyes_of(eyes_run.out);
  ASSERT_EQ(eyes.size(), static_cast<size_t>(std::lround(seconds / kFrame))) << eyes_run.out;
  // The clock from frame to frame: a frame's worth, but where a press
  // takes effect (each a second less one step, the step a seek lands
  // before its target). Presses a few frames apart make one jump.
  struct Jump {
    size_t first = 0, last = 0;  // the frames after the first and the last change
    double by = 0;
  };
  std::vector<Jump> jumps;
  for (size_t i = 1; i < eyes.size(); ++i) {
    const double d = eyes[i].t - eyes[i - 1].t;
    if (std::abs(d - kFrame) < 1e-6) continue;
    if (jumps.empty() || i > jumps.back().last + 4 || (d > 0) != (jumps.back().by > 0)) jumps.push_back({i, i, 0});
    jumps.back().last = i;
    jumps.back().by += d - kFrame;
  }
  ASSERT_EQ(jumps.size(), 3u);
  EXPECT_NEAR(jumps[0].by, settle * (1 - 1.0 / 128), 1e-3);
  EXPECT_NEAR(jumps[1].by, skip * (1 - 1.0 / 128), 1e-3);
  EXPECT_NEAR(jumps[2].by, -rewind * (1 + 1.0 / 128), 1e-3);
  // After each jump and at the last frame: the eye is where the replayed
  // rider is at that clock.
  for (size_t i : {jumps[0].last, jumps[1].last, jumps[2].last, eyes.size() - 1}) {
    const Eye& e = eyes[i];
    const int step = static_cast<int>(std::lround(e.t * 128));
    double x, z;
    ASSERT_TRUE(bike_at(race.csv, 0, step - step % 4, &x, &z)) << "step " << step;
    EXPECT_LT(std::hypot(e.p[0] - x, e.p[2] - z), 6) << "at " << e.t << " s the eye is not on the rider's bike";
  }
  // The skip took the riders past the drop: the rider has left his gate.
  const Eye& before = eyes[jumps[1].first - 1];
  const Eye& after = eyes[jumps[1].last];
  EXPECT_LT(before.t * 128, race.drop_step);
  EXPECT_GT(after.t * 128, race.drop_step + 128);
  EXPECT_GT(std::hypot(after.p[0] - before.p[0], after.p[2] - before.p[2]), 20) << "the rider did not move";

  // The same script with the picture: it changes at the jumps more than
  // from any frame to the next played through.
  const GameRun video_run = play(race.demo, keys.text.str(), seconds, true);
  ASSERT_EQ(video_run.status, 0) << video_run.err << video_run.log;
  const std::vector<RgbFrame> frames = frames_of(video_run.out);
  ASSERT_EQ(frames.size(), eyes.size());
  const size_t first = jumps[1].first, last = jumps[1].last;
  save_frame_for_eyes(frames[first - 1], "demo_before_skip");
  save_frame_for_eyes(frames[last], "demo_after_skip");
  save_frame_for_eyes(frames[jumps[2].last], "demo_after_rewind");
  // The skip leaves the gate for the race, the rewind (to before the
  // drop) comes back to the gate: its picture is nearer the one before the
  // skip than the one after.
  const RgbFrame &at_gate = frames[first - 1], &racing = frames[last], &back = frames[jumps[2].last];
  EXPECT_GT(difference(at_gate, racing), 15) << "the picture did not jump";
  EXPECT_LT(difference(back, at_gate), difference(back, racing) / 2) << "the rewind did not come back to the gate";
}

// The places of a track's cameras (x, z), in the order of its cameras file.
std::vector<std::array<double, 2>> camera_places(const std::string& track) {
  std::vector<std::array<double, 2>> places;
  std::ifstream file(std::string(KR_GAME_DIR) + "/" + track + "/cameras");
  std::string line;
  while (std::getline(file, line)) {
    double x, y, z;
    if (std::sscanf(line.c_str(), "addcamera %lf %lf %lf", &x, &y, &z) == 3) places.push_back({x, z});
  }
  return places;
}

// A second track camera for a moment, left where its file puts it (looking
// along +z): of the cameras within 600 ft of the rider, other than the one
// nearest him (the one the track's map chooses for his gate), the one that
// has him nearest its line of sight. Its digit key, "1" for the first.
int second_camera_digit(const std::vector<std::array<double, 2>>& places, double x, double z) {
  int nearest = -1, best = -1;
  double nearest_d = 1e18, best_cos = -2;
  for (size_t i = 0; i < places.size(); ++i) {
    const double d = std::hypot(x - places[i][0], z - places[i][1]);
    if (d < nearest_d) nearest_d = d, nearest = static_cast<int>(i);
  }
  for (size_t i = 0; i < places.size() && i < 9; ++i) {
    const double dx = x - places[i][0], dz = z - places[i][1], d = std::hypot(dx, dz);
    if (static_cast<int>(i) == nearest || d > 600 || d < 1) continue;
    if (dz / d > best_cos) best_cos = dz / d, best = static_cast<int>(i);
  }
  return best + 1;
}

const char* const kViewNames[] = {"rider", "orbit", "track_camera", "second_track_camera"};

// Each view's last frame: sky (or, from a zoomed track camera, at least
// something bluer) above the ground, no clear colour; the views differ from
// each other.
void expect_views(const std::vector<RgbFrame>& frames, const std::vector<size_t>& last, const std::string& track,
                  const char* moment) {
  for (size_t v = 0; v < last.size(); ++v) {
    SCOPED_TRACE(std::string(moment) + " " + kViewNames[v]);
    ASSERT_LT(last[v], frames.size());
    const RgbFrame& f = frames[last[v]];
    save_frame_for_eyes(f, std::string("race_") + track + "_" + moment + "_" + kViewNames[v]);
    const int h = f.height;
    // The track cameras' standings ticker covers the top 2.25 rows of 40.
    const int top = v >= 2 ? h / 16 : 0;
    const MeanColour sky = f.mean(0, top, f.width, top + h / 10);
    const MeanColour ground = f.mean(0, h * 7 / 10, f.width, h);
    // An aimed track camera zooms in on the rider and may see only trees
    // above him.
    if (v < 2) {
      EXPECT_GT(sky.blue, sky.red) << "no blue sky at the top";
    }
    EXPECT_GT(sky.blue, ground.blue) << "the ground is not below the sky";
    EXPECT_LT(f.count_near(kClear[0], kClear[1], kClear[2]), f.width * h / 20) << "the clear colour shows";
    if (v >= 2) {
      // The ticker's strip: black cells with white boxes, across the top.
      const MeanColour strip = f.mean(0, 0, f.width, h / 40);
      EXPECT_LT(strip.green, 140) << "no standings ticker across the top";
      int black = 0;
      for (int y = 0; y < std::max(1, h / 40); ++y)
        for (int x = 0; x < f.width; ++x) {
          const uint8_t* p = f.at(x, y);
          black += p[0] < 30 && p[1] < 30 && p[2] < 30;
        }
      EXPECT_GT(black, f.width / 4) << "no standings ticker across the top";
    }
    for (size_t w = 0; w < v; ++w) EXPECT_GT(difference(f, frames[last[w]]), 8) << "the same as " << kViewNames[w];
  }
}

// Ten riders at the gate drop and in the first turn, each moment from the
// rider's eyes, the orbit camera and two track cameras, half a second
// each: the one the track's camera map chooses for the rider's gate and
// aims at him (Right Ctrl there turns the auto camera on, and it cuts to
// that camera from another), then, with the auto camera off again, another
// one by its digit, looking where its file puts it. The demo is skipped to a second before the drop and over the
// straight between. Two runs record the same frames.
TEST(GameRaceViews, TenRidersFromEveryViewAtTheDropAndInTheFirstTurn) {
  const struct {
    const char* track;
    int to_turn;  // seconds from the drop to the first turn
  } tracks[] = {{"rabbithill", 9}, {"gullyrun", 6}};
  for (const auto& t : tracks) {
    const std::string track = t.track;
    SCOPED_TRACE(track);
    TempDir scratch;
    const Recorded race = record_race(scratch, track, 10, 15 * 128 + (t.to_turn + 3) * 128);
    ASSERT_GT(race.drop_step, 0);
    const std::vector<std::array<double, 2>> places = camera_places(track);
    ASSERT_GE(places.size(), 3u) << track << " has too few cameras";
    const double drop = race.drop_step / 128.0;
    const int to_drop = static_cast<int>(drop) - 2;  // presses of "/" before
    const double view = 0.5;
    Script keys;
    keys.press(0.1, "Esc");
    keys.press(0.2, "/", to_drop);
    // From here the game time g shows the demo's clock near g + to_drop:
    // the rider's view starts a second before the drop.
    double g = drop - to_drop - 1;
    std::vector<size_t> last;
    for (int moment = 0; moment < 2; ++moment) {
      // Where the rider is while the track cameras show him.
      const int step = race.drop_step + (moment == 0 ? 96 : t.to_turn * 128);
      double x = 0, z = 0;
      ASSERT_TRUE(bike_at(race.csv, 0, step - step % 4, &x, &z)) << "step " << step;
      const int digit = second_camera_digit(places, x, z);
      ASSERT_GT(digit, 0) << "no second camera near the rider";
      // The last frame of each view: the one before the key that ends it.
      for (int v = 1; v <= 4; ++v) last.push_back(static_cast<size_t>(std::floor((g + v * view) / kFrame)) - 1);
      keys.press(g + view, "Tab");
      keys.press(g + 2 * view, "Tab");
      // The track camera: the other camera by its digit first, so that the
      // auto camera, once on, cuts to the map's camera and aims at once;
      // then the auto camera off again and the other camera back.
      keys.press(g + 2 * view + 0.02, std::to_string(digit));
      keys.hold(g + 2 * view + 0.07, "Right Ctrl");
      keys.hold(g + 3 * view, "Right Ctrl");
      keys.press(g + 3 * view + 0.15, std::to_string(digit));
      keys.press(g + 4 * view, "Tab");
      // Over the straight: the track cameras of the turn show the demo's
      // clock from half a second before to half a second after the drop
      // plus to_turn.
      keys.press(g + 4 * view + 0.05, "/", t.to_turn - 3);
      g += 4 * view + 0.5;
    }
    const double seconds = g - 0.5;

    const GameRun run = play(race.demo, keys.text.str(), seconds, true);
    ASSERT_EQ(run.status, 0) << run.err << run.log;
    const std::vector<RgbFrame> frames = frames_of(run.out);
    ASSERT_EQ(frames.size(), static_cast<size_t>(std::lround(seconds / kFrame)));
    expect_views(frames, {last[0], last[1], last[2], last[3]}, track, "drop");
    expect_views(frames, {last[4], last[5], last[6], last[7]}, track, "turn");
    const GameRun again = play(race.demo, keys.text.str(), seconds, true);
    ASSERT_EQ(again.status, 0) << again.err;
    const std::vector<RgbFrame> same = frames_of(again.out);
    ASSERT_EQ(same.size(), frames.size());
    for (size_t k = 0; k < frames.size(); ++k) EXPECT_TRUE(same[k].rgb == frames[k].rgb) << "frame " << k;
  }
}

}  // namespace
