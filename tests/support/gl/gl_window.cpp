/*
 * Gives GL tests a real window through the SDL window driver and reads its pixels back as an RGB
 * frame that can be averaged, counted or boxed by colour. The constructor installs the driver,
 * opens the window, loads GL extensions and, if asked, begins a frame; why_ holds the reason when
 * it fails. The destructor ends any open frame before destroying the window and clearing the
 * driver.
 */
#include "tests/support/gl/gl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "images/image.h"
#include "platform/log.h"
#include "platform/sdl/window_sdl.h"
#include "platform/window.h"
#include "render/gl_extensions.h"
#include "render/read_back.h"

// The box is half-open and clamped to the frame, so (-5,-5,2,2) averages the 4 pixels from (0,0)
// to (1,1); if nothing is left, n stays 0 and the sums are returned undivided.
MeanColour RgbFrame::mean(int x0, int y0, int x1, int y1) const {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, width), y1 = std::min(y1, height);
  MeanColour m;
  long n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = at(x, y);
      m.red += p[0], m.green += p[1], m.blue += p[2];
      ++n;
    }
  }
  if (n > 0) m.red /= n, m.green /= n, m.blue /= n;
  return m;
}

namespace {
// Each channel must lie within tolerance inclusive; the bytes promote to int, so differences can
// go negative before abs.
bool near(const uint8_t* p, int r, int g, int b, int tolerance) {
  return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}
}  // namespace

int RgbFrame::count_near(int red, int green, int blue, int tolerance) const {
  int n = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) n += near(at(x, y), red, green, blue, tolerance);
  return n;
}

// The bounds are inclusive; the first match seeds all four, and when nothing matches the outputs
// are left untouched.
bool RgbFrame::box_of(int red, int green, int blue, int* x0, int* y0, int* x1, int* y1, int tolerance) const {
  bool found = false;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!near(at(x, y), red, green, blue, tolerance)) continue;
      if (!found) *x0 = *x1 = x, *y0 = *y1 = y;
      *x0 = std::min(*x0, x), *x1 = std::max(*x1, x);
      *y0 = std::min(*y0, y), *y1 = std::max(*y1, y);
      found = true;
    }
  }
  return found;
}

GlTestWindow::GlTestWindow(int width, int height, bool begin_frame) {
  // The game's shutdown owns SIGINT and SIGTERM, and so does the test runner.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  set_window_driver(&sdl_window_driver());
  WindowRequest request;
  request.title = "Kiwi Ridge test";
  request.width = width;
  request.height = height;
  request.colour_bits = 32;
  request.depth_bits = 24;
  if (!window_driver().create(request)) {
    why_ = std::string("the window did not open: ") + SDL_GetError() + " " + tarn_last_error();
    set_window_driver(nullptr);
    return;
  }
  gl_extensions_init(window_driver().gl_proc);
  // Without a frame the size is the one requested; otherwise begin_frame reports the size actually
  // drawn.
  if (!begin_frame) {
    width_ = width;
    height_ = height;
    ok_ = true;
    return;
  }
  in_frame_ = window_driver().begin_frame(&width_, &height_);
  if (!in_frame_) {
    why_ = "the window cannot be drawn";
    return;
  }
  ok_ = true;
}

GlTestWindow::~GlTestWindow() {
  if (in_frame_) window_driver().end_frame();
  window_driver().destroy();
  set_window_driver(nullptr);
}

RgbFrame GlTestWindow::read() const {
  RgbFrame f;
  f.width = width_;
  f.height = height_;
  f.rgb = flip_rows(read_frame_rgb(width_, height_), width_, height_);
  return f;
}

// Ends the open frame before starting the next, and refreshes the size from the driver.
bool GlTestWindow::next_frame() {
  if (in_frame_) window_driver().end_frame();
  in_frame_ = window_driver().begin_frame(&width_, &height_);
  return in_frame_;
}

void save_frame_for_eyes(const RgbFrame& frame, const std::string& name) {
  // Frames are written only when KR_TEST_FRAMES names a folder.
  const char* folder = std::getenv("KR_TEST_FRAMES");
  if (!folder || !*folder || frame.rgb.empty()) return;
  std::string png = png_encode_rgb(frame.rgb.data(), frame.width, frame.height);
  std::string path = std::string(folder) + "/" + name + ".png";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
  }
}
