// The game's own frames of the world, recorded headless with a locked frame
// rate: the rider's view, the orbit camera and a track camera of each
// track (Tab moves from one to the next), each with the sky box above the
// ground, and two runs recording the same frames.
//
// KR_TEST_FRAMES=/some/folder keeps a frame of each view as a PNG.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/game_process.h"
#include "tests/app/video_frames.h"
#include "tests/support/gl/gl_window.h"
#include "tests/support/test_env.h"

namespace {

const char kWindow[] = "video_mode=Windowed\nxres=192\nyres=108\n";
// Half a second of each view: the rider's, the orbit camera's, a track
// camera's.
const char kViews[] = "0.5 Tab down\n0.53 Tab up\n1.0 Tab down\n1.03 Tab up\n";
const char* const kViewNames[] = {"rider", "orbit", "track_camera"};
constexpr int kFramesPerView = 16;  // at 32 frames a second

// The clear colour: where nothing is drawn.
constexpr int kClear[3] = {50, 153, 204};

std::vector<RgbFrame> record(const std::string& track, std::string* log) {
  TempDir scratch;
  const std::string script = scratch.write("views.txt", kViews);
  GameRun r = run_game({"--track", track, "--lock-fps", "32", "--record-video", "--quit-after", "1.5", "--nosound",
                        "--input-script", script},
                       kWindow);
  *log = r.err + r.log;
  EXPECT_EQ(r.status, 0) << *log;
  return frames_of(r.out);
}

TEST(GameSceneFrames, EveryViewShowsSkyAboveGroundAndTwoRunsRecordTheSameFrames) {
  for (const char* track : {"rabbithill", "gullyrun"}) {
    SCOPED_TRACE(track);
    std::string log;
    const std::vector<RgbFrame> frames = record(track, &log);
    ASSERT_EQ(frames.size(), 3u * kFramesPerView) << log;
    for (int view = 0; view < 3; ++view) {
      SCOPED_TRACE(kViewNames[view]);
      // The last frame of each view: its ground composed for a while.
      const RgbFrame& f = frames[(view + 1) * kFramesPerView - 1];
      save_frame_for_eyes(f, std::string("game_scene_") + track + "_" + kViewNames[view]);
      const int h = f.height;
      const MeanColour sky = f.mean(0, 0, f.width, h / 10);
      const MeanColour ground = f.mean(0, h * 7 / 10, f.width, h);
      EXPECT_GT(sky.blue, sky.red) << "no blue sky at the top";
      EXPECT_GT(sky.blue, ground.blue) << "the ground is not below the sky";
      EXPECT_LT(f.count_near(kClear[0], kClear[1], kClear[2]), f.width * h / 20)
          << "the clear colour shows: no sky box";
    }
    if (std::string(track) == "rabbithill") {
      const std::vector<RgbFrame> again = record(track, &log);
      ASSERT_EQ(again.size(), frames.size()) << log;
      for (size_t k = 0; k < frames.size(); ++k) EXPECT_TRUE(again[k].rgb == frames[k].rgb) << "frame " << k;
    }
  }
}

}  // namespace
