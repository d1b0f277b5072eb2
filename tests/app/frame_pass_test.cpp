// The main loop's frame pass on a real window: the recorded video and the
// screenshot key read back what the frame drew.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/main_loop.h"
#include "config/config_file.h"
#include "config/settings.h"
#include "images/image.h"
#include "platform/event_queue.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "render/render.h"
#include "render/gl_api.h"
#include "render/text.h"
#include "tests/pacing/scripted_clock.h"
#include "tests/support/gl/gl_window.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kScreenshotKey = TARN_KEY_BASE + 0x58;  // F12
constexpr int kWidth = 96, kHeight = 64;

// Each frame drawn in its own colour, with a white block at the top left
// so that a picture upside down shows.
int g_frames = 0;
// The write_video_frame lambda has no captures, so it reaches the open file through this global
// and ignores the FILE* the loop hands it.
FILE* g_video = nullptr;

void draw_numbered_frame(ViewMode, bool) {
  ++g_frames;
  // The red channel grows by 40 a frame, e.g. 40 on frame 1 and 80 on frame 2, and wraps after six
  // frames (7 × 40 = 280, and 280 % 256 = 24).
  glClearColor(g_frames * 40 % 256 / 255.0f, 0.4f, 0.8f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  // GL counts rows from the bottom, so y = 64 − 8 = 56 puts the white block on the top 8 rows and
  // the leftmost 16 columns.
  glScissor(0, kHeight - 8, 16, 8);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

// Each frame in the video is a binary PPM: a 13-byte header and 96 × 64 × 3 = 18432 bytes, 18445
// in all. The function returns "" when the file is too short or the header differs. The header is
// hardcoded, so changing kWidth or kHeight means changing it too.
std::string frame_bytes(const std::string& video, int index) {
  const std::string header = "P6\n96 64\n255\n";
  const size_t size = header.size() + kWidth * kHeight * 3;
  if (video.size() < (index + 1) * size || video.compare(index * size, header.size(), header) != 0) return "";
  return video.substr(index * size + header.size(), kWidth * kHeight * 3);
}

TEST(FramePass, TheScreenshotKeySavesTheNextFrameAsTheVideoShowsIt) {
  DataSandbox sandbox;
  GlTestWindow window(kWidth, kHeight, false);
  ASSERT_TRUE(window.ok()) << window.why();
  set_initial_gl_state(false);
  settings_defaults();
  control_binding(ScreenshotControl).key_code = kScreenshotKey;
  clear_events();
  clear_messages();
  TempDir dir;
  g_video = std::fopen(dir.file("video.ppm").c_str(), "wb");
  ASSERT_TRUE(g_video);
  g_frames = 0;

  ScriptedClock scripted;
  PacingClock clock = scripted.clock();
  LoopParts parts = idle_loop_parts();
  parts.sim.track_loaded = [] { return true; };
  parts.sim.slot_has_bike = [](int) { return true; };
  parts.draw.setup_projection = [](int width, int height) { setup_projection(width, height, 90); };
  parts.draw.render_view = draw_numbered_frame;
  parts.draw.write_video_frame = [](FILE*, int width, int height) { write_video_frame(g_video, width, height); };
  parts.draw.take_screenshot = game_loop_parts().draw.take_screenshot;
  LoopContext context{&parts, &clock, nullptr, SitToggle()};
  App& a = app();
  a = App();
  a.options.record_video = true;
  a.loop.menu = -1;
  scripted.time = 1.0;
  a.loop.frames.previous = 1.0;

  scripted.time += 4 * kStep;
  // The press is stamped two steps into frame 1's four, so frame 1 takes it and frame 2 is the one
  // saved.
  queue_event({kScreenshotKey, true, 1.0 + 2 * kStep});
  run_frame(a, context);  // frame 1; the key is taken in its steps
  EXPECT_TRUE(a.loop.screenshot_requested);
  scripted.time += 4 * kStep;
  run_frame(a, context);  // frame 2, saved
  EXPECT_FALSE(a.loop.screenshot_requested);
  std::fclose(g_video);
  ASSERT_EQ(g_frames, 2);

  Image png;
  ASSERT_TRUE(png_read((sandbox.home() + "/screenshot001.png").c_str(), png)) << tarn_last_error();
  EXPECT_EQ(png.width, kWidth);
  EXPECT_EQ(png.height, kHeight);
  const std::string video = slurp(dir.file("video.ppm"));
  const std::string first = frame_bytes(video, 0), second = frame_bytes(video, 1);
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(std::string(png.pixels.begin(), png.pixels.end()), second) << "the frame the key press was followed by";
  EXPECT_NE(first, second);
  // The white block is at the top left of both.
  EXPECT_EQ(png.pixels[0], 255);
  // PNG rows run from the top, so this is the bottom-left pixel; its red must be frame 2's 80 and
  // not frame 1's 40.
  EXPECT_EQ(png.pixels[(kHeight - 1) * kWidth * 3], static_cast<uint8_t>(2 * 40));
  ASSERT_FALSE(recent_messages().empty());
  EXPECT_EQ(recent_messages().back(), "Saved \"screenshot001.png\"");
  // Saving screenshot001 moves the counter on to 2.
  EXPECT_EQ(a.loop.next_screenshot, 2u);
  // The events and settings are global, so they are reset here for the tests that follow.
  clear_events();
  settings_defaults();
}

TEST(FramePass, UnderWarpAFrameOfNoMeasurableTimeKeepsTheFrameRateShown) {
  DataSandbox sandbox;
  // Pointing KR_HOME at the shipped data lets load_fonts find a font for the FPS text.
  setenv("KR_HOME", KR_GAME_DIR, 1);
  sandbox.rescan();
  GlTestWindow window(kWidth, kHeight, false);
  ASSERT_TRUE(window.ok()) << window.why();
  set_initial_gl_state(false);
  settings_defaults();
  find_setting("draw_fps")->integer = 1;
  load_fonts();
  clear_events();
  clear_messages();

  ScriptedClock scripted;
  PacingClock clock = scripted.clock();
  LoopParts parts = idle_loop_parts();
  parts.sim.track_loaded = [] { return true; };
  parts.draw.setup_projection = [](int width, int height) { setup_projection(width, height, 90); };
  parts.draw.draw_overlays = game_loop_parts().draw.draw_overlays;
  LoopContext context{&parts, &clock, nullptr, SitToggle()};
  App& a = app();
  a = App();
  a.options.warp = true;
  a.loop.menu = -1;
  scripted.time = 1.0;
  a.loop.frames.previous = 1.0;
  std::vector<DrawnText> drawn;
  text_record_into(&drawn);
  // 0.02 s a frame gives 1 / 0.02 = 50 frames a second.
  scripted.time += 0.02;
  run_frame(a, context);  // its pacing measures 0.02 s
  run_frame(a, context);  // shows 50; the clock stands still
  EXPECT_EQ(a.loop.frames.last_frame, 0);
  run_frame(a, context);  // a frame of no time: still 50
  text_record_into(nullptr);
  std::vector<std::string> shown;
  for (const DrawnText& d : drawn)
    if (!(d.flags & kTextShadowRole)) shown.push_back(d.text);
  // Each frame draws one FPS line besides its shadow. The first line comes before any measurement,
  // so only the later two are checked.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1], "FPS - 50");
  EXPECT_EQ(shown[2], "FPS - 50");
  // Warp runs a fixed 100 steps a frame, so three frames give 300 steps even though the clock
  // moved only once.
  EXPECT_EQ(a.loop.simulated_time, 3 * 100 * kStep) << "warp: 100 steps a frame whatever the clock";
  shutdown_gl();
  settings_defaults();
}

}  // namespace
