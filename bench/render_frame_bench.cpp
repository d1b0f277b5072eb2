// Milliseconds per frame on the software rasteriser (Mesa llvmpipe) at
// 1280 x 720: the frame pass with nothing in the world yet (projection,
// clear, swap), the same with the race display and overlays of a full
// field over it, and reading a frame back for the recorded video or a
// screenshot. Headless unless a display is given:
//   SDL_VIDEODRIVER=offscreen build/bench/render_frame_bench
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstdio>

#include "platform/sdl/window_sdl.h"
#include "render/gl_api.h"
#include "render/gl_extensions.h"
#include "render/read_back.h"
#include "render/render.h"
#include "render/render_assets.h"
#include "assets/texture_cache.h"
#include "render/scene.h"
#include "files/data_files.h"
#include "platform/messages.h"
#include "render/font.h"
#include "render/pictures.h"
#include "render/screen2d.h"
#include "render/text.h"
#include "session/session.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// One window for the whole run.
bool open_window() {
  static bool open = [] {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    set_window_driver(&sdl_window_driver());
    WindowRequest r;
    r.title = "render bench";
    r.width = kWidth;
    r.height = kHeight;
    r.colour_bits = 32;
    r.depth_bits = 24;
    if (!window_driver().create(r)) return false;
    gl_extensions_init(window_driver().gl_proc);
    set_initial_gl_state(false);
    // Textures through the cache, as the game makes them.
    install_render_assets(false);
    return true;
  }();
  return open;
}

void BM_EmptyFramePass(benchmark::State& state) {
  if (!open_window()) {
    state.SkipWithError("no window");
    return;
  }
  // No track is loaded: the process's session has no race to draw.
  const Session& session = current_session();
  CameraFrame camera;
  camera.fov = 110;
  for (auto _ : state) {
    int w, h;
    if (!window_driver().begin_frame(&w, &h)) continue;
    setup_projection(w, h, camera.fov);
    scene_render(session, camera);
    glFinish();
    window_driver().end_frame();
  }
}
BENCHMARK(BM_EmptyFramePass)->Unit(benchmark::kMillisecond)->UseRealTime();

// A race display as busy as it gets: 40 riders on the map and in the
// results, the pitboard with a lapping warning, counters and five message
// lines.
HudFrame busy_display() {
  HudFrame f;
  f.has_bike = true;
  f.rpm = 11500;
  f.gear = 2;
  f.pit = {"104", "L3 P12", "-4.2 ", "Last - 1:32.4 ", "Best - 1:31.9", " 7 (1.4)  12 (2.8) "};
  f.lean_shown = true;
  f.lean = 0.4;
  f.map_texture = texture_get("@rabbithill/map.png");
  f.results.shown = true;
  f.results.title = "Final Results";
  for (int i = 0; i < 40; ++i) {
    f.map_riders.push_back({0.2 + 0.015 * i, 0.3 + 0.01 * i, i < 10});
    f.results.rows.push_back({std::to_string(i + 1), "104", "L3", "  1.234", "1:31.937", "(2)", i});
  }
  f.results.total = "Total Race Time: 4:45.125";
  f.results.penalties = {" 12 penalized 1 lap 2.50 seconds for cutting track"};
  f.arrow_shown = true;
  f.arrow = {0.5, 0.5, false};
  return f;
}

void BM_RaceDisplayFramePass(benchmark::State& state) {
  if (!open_window()) {
    state.SkipWithError("no window");
    return;
  }
  setenv("KR_HOME", KR_GAME_DIR, 0);
  data_files_reset();
  fonts_load();
  fixed_pictures_load();
  if (!text_font().texture) {
    state.SkipWithError("no font in " KR_GAME_DIR);
    return;
  }
  const HudFrame display = busy_display();
  for (int i = 0; i < 5; ++i) show_message("Message line %d of the race", i);
  OverlayOptions overlays;
  overlays.fps = overlays.time = overlays.render_stats = true;
  overlays.frame_seconds = 0.02;
  // No track is loaded: the process's session has no race to draw.
  const Session& session = current_session();
  CameraFrame camera;
  camera.fov = 110;
  for (auto _ : state) {
    int w, h;
    if (!window_driver().begin_frame(&w, &h)) continue;
    setup_projection(w, h, camera.fov);
    scene_render(session, camera);
    hud_draw(display);
    draw_overlays(overlays);
    glFinish();
    window_driver().end_frame();
  }
}
BENCHMARK(BM_RaceDisplayFramePass)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame of 240 short texts (a full results table's cells): each text is
// one call with its own state changes.
void BM_ShortTexts(benchmark::State& state) {
  if (!open_window()) {
    state.SkipWithError("no window");
    return;
  }
  setenv("KR_HOME", KR_GAME_DIR, 0);
  data_files_reset();
  fonts_load();
  for (auto _ : state) {
    int w, h;
    if (!window_driver().begin_frame(&w, &h)) continue;
    setup_projection(w, h, 110);
    glClear(GL_COLOR_BUFFER_BIT);
    text_screen_begin(24);
    for (int i = 0; i < 240; ++i) {
      glTranslated(0.15, i % 2 ? -0.1 : 0.1, 0);
      text_white("12");
    }
    screen_end();
    glFinish();
    window_driver().end_frame();
  }
}
BENCHMARK(BM_ShortTexts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VideoFrameReadBack(benchmark::State& state) {
  if (!open_window()) {
    state.SkipWithError("no window");
    return;
  }
  FILE* out = std::fopen("/dev/null", "wb");
  for (auto _ : state) benchmark::DoNotOptimize(write_ppm_frame(out, kWidth, kHeight));
  std::fclose(out);
}
BENCHMARK(BM_VideoFrameReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
