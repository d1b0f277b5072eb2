// Making a mipmapped texture on the GL driver: every level built on the CPU
// and uploaded (what the texture cache does), against level 0 uploaded with
// the driver generating the rest (GL_SGIS_generate_mipmap). A window with a
// GL context is opened offscreen (SDL_VIDEODRIVER=offscreen).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "assets/texture_pixels.h"
#include "render/gl_api.h"
#include "render/gl_extensions.h"
#include "tests/support/gl/gl_window.h"

namespace {

// Fills each byte with (i * 31 + (i >> 9)) cut to 8 bits, so neighbouring bytes differ; for
// example, i = 9 gives 279, which wraps to 23. The size is side * side * 3 bytes (RGB), held in
// size_t so that the product cannot overflow int.
Image picture(int side) {
  Image img{side, side, 3, std::vector<uint8_t>(static_cast<size_t>(side) * side * 3)};
  for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
  return img;
}

// A setenv overwrite flag of 0 keeps any video driver the caller already chose. The static window
// is made on the first call and shared by every benchmark here; its small size does not matter
// because nothing is drawn to it.
GlTestWindow& window() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  static GlTestWindow w(64, 64);
  return w;
}

// glFinish runs inside the timed loop, so the driver's queued upload work is counted in the
// iteration that caused it, before the texture is freed.
void finish_and_delete(GLuint id) {
  glFinish();
  glDeleteTextures(1, &id);
}

// Each iteration builds the whole chain on the CPU and then uploads every level k at that level's
// own width and height.
void BM_BuildAndUploadEveryLevel(benchmark::State& state) {
  if (!window().ok()) return state.SkipWithError(window().why().c_str());
  const Image img = picture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const MipChain chain = build_mip_chain(img, false);
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    for (size_t k = 0; k < chain.levels.size(); ++k)
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(k), GL_RGB, chain.levels[k].width, chain.levels[k].height, 0, GL_RGB,
                   GL_UNSIGNED_BYTE, chain.levels[k].pixels.data());
    finish_and_delete(id);
  }
}

// The parameter is set before level 0 is specified, because the driver regenerates the lower
// levels when level 0 is loaded.
void BM_UploadLevelZeroDriverGenerates(benchmark::State& state) {
  if (!window().ok()) return state.SkipWithError(window().why().c_str());
  if (!gl_extensions().generate_mipmap) return state.SkipWithError("no GL_SGIS_generate_mipmap");
  const Image img = picture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, img.width, img.height, 0, GL_RGB, GL_UNSIGNED_BYTE, img.pixels.data());
    finish_and_delete(id);
  }
}

// Level 0 alone gives the baseline: uploading the other levels, or generating them, costs what
// these runs add to it.
void BM_UploadLevelZeroOnly(benchmark::State& state) {
  if (!window().ok()) return state.SkipWithError(window().why().c_str());
  const Image img = picture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, img.width, img.height, 0, GL_RGB, GL_UNSIGNED_BYTE, img.pixels.data());
    finish_and_delete(id);
  }
}

// Needs no window or GL context; DoNotOptimize keeps the discarded chain from being optimised
// away.
void BM_BuildChainOnly(benchmark::State& state) {
  const Image img = picture(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(build_mip_chain(img, false));
}

// The chain is built once, outside the loop, so this time minus BM_BuildAndUploadEveryLevel's
// leaves the build cost alone.
void BM_UploadEveryLevelPrebuilt(benchmark::State& state) {
  if (!window().ok()) return state.SkipWithError(window().why().c_str());
  const MipChain chain = build_mip_chain(picture(static_cast<int>(state.range(0))), false);
  for (auto _ : state) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    for (size_t k = 0; k < chain.levels.size(); ++k)
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(k), GL_RGB, chain.levels[k].width, chain.levels[k].height, 0, GL_RGB,
                   GL_UNSIGNED_BYTE, chain.levels[k].pixels.data());
    finish_and_delete(id);
  }
}

// Each benchmark runs at sides 256 and 512; they are reported in the order they are registered
// here.
BENCHMARK(BM_BuildChainOnly)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadEveryLevelPrebuilt)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndUploadEveryLevel)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadLevelZeroDriverGenerates)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadLevelZeroOnly)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace
