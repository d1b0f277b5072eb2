// The game in its window, run as a player (or a script) would: recorded
// video, the camera lines, the shader programs, headless and under a real
// X server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/game_process.h"
#include "tests/app/video_frames.h"
#include "tests/support/gl/gl_window.h"
#include "tests/support/test_env.h"

namespace {

const char kSmallWindow[] = "video_mode=Windowed\nxres=160\nyres=120\n";

// Until the world is drawn, a frame is the sky's colour: blue over the
// whole frame, and above all at the top.
void expect_sky(const RgbFrame& f, const std::string& what) {
  MeanColour top = f.mean(0, 0, f.width, f.height / 4);
  EXPECT_GT(top.blue, 150) << what;
  EXPECT_GT(top.blue, top.red + 50) << what;
}

TEST(GameWindow, TwoSecondsAtALockedThirtyTwoFramesGiveSixtyFourFrames) {
  GameRun r = run_game({"--track", "rabbithill", "--lock-fps", "32", "--record-video", "--quit-after", "2",
                        "--nosound"},
                       kSmallWindow);
  ASSERT_EQ(r.status, 0) << r.err << r.log;
  std::string problem;
  std::vector<RgbFrame> frames = frames_of(r.out, &problem);
  EXPECT_EQ(problem, "");
  ASSERT_EQ(frames.size(), 64u) << r.log;
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].width, 160);
    EXPECT_EQ(frames[i].height, 120);
    expect_sky(frames[i], "frame " + std::to_string(i));
  }
  save_frame_for_eyes(frames[32], "game_frame_32");
  for (const char* line : {"Options:\n", " threaded: [off]\n", "Creating OpenGL context\n", "GL_VENDOR: ",
                           "GL_RENDERER: ", "GL_VERSION: ", "GL_EXTENSIONS: ", "Using shader programs\n",
                           "Window shutdown complete\n"})
    EXPECT_TRUE(logged(r, line)) << line << r.log;
  EXPECT_EQ(r.log.find("GL state after"), std::string::npos) << r.log;
}

TEST(GameWindow, PrintOrientationGivesTheRidersCameraEveryFrame) {
  GameRun r = run_game({"--track", "rabbithill", "--lock-fps", "32", "--print-orientation", "--quit-after", "0.5",
                        "--nosound"},
                       kSmallWindow);
  ASSERT_EQ(r.status, 0) << r.err << r.log;
  std::istringstream lines(r.out);
  std::string line;
  std::vector<double> times;
  while (std::getline(lines, line)) {
    double t, p[3], x[3], z[3];
    ASSERT_EQ(std::sscanf(line.c_str(), "t=%lf p0=%lf p1=%lf p2=%lf x0=%lf x1=%lf x2=%lf z0=%lf z1=%lf z2=%lf", &t,
                          &p[0], &p[1], &p[2], &x[0], &x[1], &x[2], &z[0], &z[1], &z[2]),
              10)
        << line;
    times.push_back(t);
    EXPECT_NEAR(x[0] * x[0] + x[1] * x[1] + x[2] * x[2], 1, 1e-4) << line;
    EXPECT_NEAR(z[0] * z[0] + z[1] * z[1] + z[2] * z[2], 1, 1e-4) << line;
    EXPECT_NEAR(x[0] * z[0] + x[1] * z[1] + x[2] * z[2], 0, 1e-4) << line;
    for (double v : p) EXPECT_TRUE(std::isfinite(v)) << line;
  }
  ASSERT_EQ(times.size(), 16u) << r.out;
  for (size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 0.03125, 1e-6) << "four steps a frame";
}

// The start-up choices: "Use Shader Programs" off builds none; the
// platform's "threaded" option is taken, and the window's messages still
// run on the main thread, where SDL wants them.
TEST(GameWindow, WithShaderProgramsOffNoneIsBuiltAndThreadedRunsOnTheMainThread) {
  GameRun r = run_game({"--track", "rabbithill", "--quit-after", "0.1", "--nosound"},
                       std::string(kSmallWindow) + "use_shader=No\n", {"TARN_OPTIONS=[threaded:on]"});
  ASSERT_EQ(r.status, 0) << r.err << r.log;
  EXPECT_TRUE(logged(r, " threaded: [on]\n")) << r.log;
  EXPECT_TRUE(logged(r, "Window messages are handled on the main thread\n")) << r.log;
  EXPECT_TRUE(logged(r, "Shader programs turned off\n")) << r.log;
  EXPECT_FALSE(logged(r, "Using shader programs\n")) << r.log;
  EXPECT_TRUE(logged(r, "GL_VERSION: ")) << r.log;
}

// No display to open a window on: the game says why and exits 1.
TEST(GameWindow, WithoutAWindowTheGameStopsWithStatusOne) {
  GameRun r = run_game({"--track", "rabbithill", "--nosound"}, kSmallWindow, {"SDL_VIDEODRIVER=no_such_display"});
  EXPECT_EQ(r.status, 1) << r.err << r.log;
  EXPECT_TRUE(logged(r, "Error: Can't create window!\n")) << r.log;
  EXPECT_FALSE(logged(r, "GL_VENDOR: ")) << r.log;
}

// Under a real X server the window is double-buffered (the offscreen one
// is not) and goes through the X11 driver, and full screen takes the X
// screen's own size, which the offscreen display does not show.
TEST(GameWindowOnX, RecordsWhatEachFrameDrewWindowedAndFullScreen) {
  XServer x(320, 240);
  ASSERT_FALSE(x.display.empty()) << x.failure;
  struct Case {
    const char* config;
    int width, height;
  } cases[] = {{kSmallWindow, 160, 120}, {"video_mode=Default Fullscreen\n", 320, 240}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    GameRun r = run_game({"--track", "rabbithill", "--lock-fps", "32", "--record-video", "--quit-after", "0.5",
                          "--nosound"},
                         c.config, {"DISPLAY=" + x.display, "SDL_VIDEODRIVER=x11"});
    ASSERT_EQ(r.status, 0) << r.err << r.log;
    std::string problem;
    std::vector<RgbFrame> frames = frames_of(r.out, &problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(frames.size(), 16u) << r.log;
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].width, c.width);
      EXPECT_EQ(frames[i].height, c.height);
      expect_sky(frames[i], "frame " + std::to_string(i));
    }
  }
}

}  // namespace
