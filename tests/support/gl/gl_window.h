// A window with a GL context for tests that draw, and pixel statistics of
// what they read back. Tests judge a frame by statistics (a mean colour, a
// count of pixels, where something lies), never by comparing with a stored
// picture.
//
//   GlTestWindow window(64, 64);
//   ASSERT_TRUE(window.ok()) << window.why();
//   ... draw with GL ...
//   RgbFrame frame = window.read();
//   EXPECT_GT(frame.mean(0, 0, 32, 32).red, 200);
//
// The window is opened through the game's own SDL window driver (headless
// with SDL_VIDEODRIVER=offscreen, as ctest runs every test), with the
// extension flags and entry points loaded, and a frame begun: draw, read,
// and next_frame() to swap. One window at a time; keep them small, the
// software rasteriser is slow.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MeanColour {
  double red = 0, green = 0, blue = 0;
};

// Pixels read back from GL, rows top first.
struct RgbFrame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;

  // The pixel at column x, row y counted from the top.
  const uint8_t* at(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
  // Over the columns x0..x1-1 and rows y0..y1-1 (from the top), clipped.
  MeanColour mean(int x0, int y0, int x1, int y1) const;
  MeanColour mean() const { return mean(0, 0, width, height); }
  // Pixels within tolerance of the colour in each channel.
  int count_near(int red, int green, int blue, int tolerance = 2) const;
  // Bounding box of the pixels near the colour; false when there is none.
  bool box_of(int red, int green, int blue, int* x0, int* y0, int* x1, int* y1, int tolerance = 2) const;
};

class GlTestWindow {
 public:
  // begin_frame false leaves the frames to the caller (the main loop
  // begins and ends its own through the window driver).
  explicit GlTestWindow(int width = 64, int height = 64, bool begin_frame = true);
  ~GlTestWindow();
  GlTestWindow(const GlTestWindow&) = delete;
  GlTestWindow& operator=(const GlTestWindow&) = delete;

  bool ok() const { return ok_; }
  // Why the window did not open (the SDL and log messages).
  const std::string& why() const { return why_; }
  // The drawable size of the current frame.
  int width() const { return width_; }
  int height() const { return height_; }

  // The current frame's colour buffer (read before the swap).
  RgbFrame read() const;
  // Swaps and begins the next frame; false when it cannot be drawn.
  bool next_frame();

 private:
  bool ok_ = false;
  bool in_frame_ = false;
  int width_ = 0, height_ = 0;
  std::string why_;
};

// Writes the frame as a PNG into the folder named by KR_TEST_FRAMES, when
// that is set, so a developer can look at what a test drew; does nothing
// otherwise.
void save_frame_for_eyes(const RgbFrame& frame, const std::string& name);
