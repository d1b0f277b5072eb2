// Milliseconds per frame on the software rasteriser (Mesa llvmpipe) at
// 1280 x 720: the frame pass with nothing in the world yet (projection,
// clear, swap), and reading a frame back for the recorded video or a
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
#include "render/scene.h"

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
    return true;
  }();
  return open;
}

void BM_EmptyFramePass(benchmark::State& state) {
  if (!open_window()) {
    state.SkipWithError("no window");
    return;
  }
  CameraFrame camera;
  camera.fov = 110;
  for (auto _ : state) {
    int w, h;
    if (!window_driver().begin_frame(&w, &h)) continue;
    setup_projection(w, h, camera.fov);
    scene_render(camera);
    glFinish();
    window_driver().end_frame();
  }
}
BENCHMARK(BM_EmptyFramePass)->Unit(benchmark::kMillisecond)->UseRealTime();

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
