// The pictures the tracks' ground decals name, shared by every track in the
// core archive: "decal-lapline.png", the white line across the course where
// a lap is timed, and "decal-startlogo.png", the painted emblem in front of
// the starting gates (a kiwi over a ridge, in the game's green).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "images/image.h"
#include "tools/datagen/datagen.h"

namespace {

uint8_t byte_of(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v * 255), 0L, 255L)); }

// A small repeatable grain, so that paint on dirt is not perfectly flat.
double grain(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xffff) / 65535.0;
}

void put(std::vector<uint8_t>& px, int w, int x, int y, const double rgb[3], double alpha) {
  uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
  for (int k = 0; k < 3; ++k) p[k] = byte_of(rgb[k]);
  p[3] = byte_of(alpha);
}

// Painted white, worn at random and soft at its long edges.
std::string lap_line() {
  const int w = 256, h = 16;
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    const double v = (y + 0.5) / h;
    const double edge = std::clamp((0.5 - std::fabs(v - 0.5)) * 8, 0.0, 1.0);
    for (int x = 0; x < w; ++x) {
      const double wear = 0.75 + 0.25 * grain(x, y, 11);
      const double white[3] = {0.95 * wear, 0.95 * wear, 0.92 * wear};
      put(px, w, x, y, white, edge * (0.7 + 0.3 * grain(x / 4, y / 4, 12)));
    }
  }
  return png_encode_rgba(px.data(), w, h);
}

// Inside an ellipse centred (cx, cy) with half-axes (rx, ry)?
bool in_ellipse(double x, double y, double cx, double cy, double rx, double ry) {
  const double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1;
}

std::string start_logo() {
  const int w = 256, h = 128;  // the decal's aspect is one half
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  const double green[3] = {0.30, 0.62, 0.18}, dark[3] = {0.12, 0.20, 0.08}, cream[3] = {0.93, 0.90, 0.78};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w, v = (y + 0.5) / h;  // v down the picture
      const double* colour = nullptr;
      // The ridge: a green band whose top rises to a peak right of centre.
      const double ridge_top = 0.62 - 0.22 * std::max(0.0, 1 - std::fabs(u - 0.6) / 0.45);
      if (v > ridge_top && v < 0.86 && u > 0.06 && u < 0.94) colour = green;
      // The kiwi on the ridge: a round body, a small head and a long beak.
      const double bx = 0.36, by = 0.46;
      if (in_ellipse(u, v, bx, by, 0.13, 0.2)) colour = dark;
      if (in_ellipse(u, v, bx + 0.13, by - 0.1, 0.05, 0.09)) colour = dark;
      if (u > bx + 0.15 && u < bx + 0.27 && std::fabs(v - (by - 0.08 + (u - bx - 0.15) * 0.9)) < 0.015) colour = dark;
      if (in_ellipse(u, v, bx + 0.14, by - 0.12, 0.008, 0.016)) colour = cream;  // the eye
      // Legs down to the ridge.
      for (double lx : {bx - 0.03, bx + 0.04})
        if (std::fabs(u - lx) < 0.008 && v > by + 0.18 && v < by + 0.26) colour = dark;
      if (!colour) continue;
      const double wear = 0.85 + 0.15 * grain(x, y, 21);
      const double c[3] = {colour[0] * wear, colour[1] * wear, colour[2] * wear};
      put(px, w, x, y, c, 0.9);
    }
  }
  return png_encode_rgba(px.data(), w, h);
}

}  // namespace

void gen_decal_pictures(DataSet& ds) {
  ds.add_core("decal-lapline.png", lap_line());
  ds.add_core("decal-startlogo.png", start_logo());
}
