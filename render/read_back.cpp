/*
 * Reads the colour buffer as packed RGB rows, bottom row first. flip_rows copies them in reverse
 * order, and write_ppm_frame writes them to the stream in reverse order. save_frame_png passes the
 * rows as read to png_write_rgb.
 */
#include "render/read_back.h"

#include <cstring>

#include "images/image.h"
#include "render/gl_api.h"

std::vector<uint8_t> read_frame_rgb(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  // Rows of 3-byte pixels are packed: no padding at the row ends.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  return rgb;
}

std::vector<uint8_t> flip_rows(const std::vector<uint8_t>& rgb, int width, int height) {
  std::vector<uint8_t> flipped(rgb.size());
  size_t row = static_cast<size_t>(width) * 3;
  // Input shorter than width * height * 3 bytes, or a bad size, yields a zero-filled buffer of the
  // input's size rather than a read past its end.
  if (width <= 0 || height <= 0 || rgb.size() < row * height) return flipped;
  for (int y = 0; y < height; ++y) std::memcpy(flipped.data() + y * row, rgb.data() + (height - 1 - y) * row, row);
  return flipped;
}

bool write_ppm_frame(FILE* out, int width, int height) {
  std::vector<uint8_t> rgb = read_frame_rgb(width, height);
  if (rgb.empty() || !out) return false;
  if (std::fprintf(out, "P6\n%d %d\n255\n", width, height) < 0) return false;
  size_t row = static_cast<size_t>(width) * 3;
  // GL's last row is the image's top, so the rows go out from y = height - 1 down.
  for (int y = height - 1; y >= 0; --y) {
    if (std::fwrite(rgb.data() + y * row, 1, row, out) != row) return false;
  }
  // The frame is pushed out now, and a failed flush also reports false.
  return std::fflush(out) == 0;
}

bool save_frame_png(const char* name, int width, int height) {
  std::vector<uint8_t> rgb = read_frame_rgb(width, height);
  if (rgb.empty()) return false;
  return png_write_rgb(name, rgb.data(), width, height);
}
