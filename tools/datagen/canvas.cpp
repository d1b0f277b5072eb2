/*
 * Rasterises into a buffer of four doubles per pixel (red, green, blue, alpha), then turns it into
 * PNG or PPM bytes. Rectangles, ellipses, lines and text all end in `paint`, which blends one
 * pixel by a coverage amount, so anti-aliased edges and clipping are handled in one place. The
 * hash and noise helpers give repeatable pseudo-random values for a seed, and the noise wraps so a
 * picture can tile.
 */
#include "tools/datagen/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "images/image.h"

// `t` is not clamped, so values outside 0..1 extrapolate past `a` or `b`.
Rgb mix(const Rgb& a, const Rgb& b, double t) { return a * (1 - t) + b * t; }

double hash01(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return (h & 0xffffff) / 16777215.0;
}

// Value noise on a `period` by `period` lattice, eased with 3f² - 2f³. Lattice indices wrap, for
// example i = -1 with period 8 gives 7, so u and u + 1 give the same value. `period` must be
// positive because the wrap divides by it.
double tile_noise(double u, double v, int period, uint32_t seed) {
  const double x = u * period, y = v * period;
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  double fx = x - x0, fy = y - y0;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  auto at = [&](int i, int j) { return hash01(((i % period) + period) % period, ((j % period) + period) % period, seed); };
  const double a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
  return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Four octaves, each with double the period and its own seed. The weights 0.5, 0.25, 0.125 and
// 0.0625 sum to 0.9375, and dividing by that keeps the result in 0..1.
double tile_fbm(double u, double v, int period, uint32_t seed) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int o = 0; o < 4; ++o) {
    sum += amp * tile_noise(u, v, period << o, seed + o * 7919);
    norm += amp;
    amp *= 0.5;
  }
  return sum / norm;
}

// Pixels are stored row-major in `px`, four doubles each.
Canvas::Canvas(int w, int h, const Rgb& fill, double alpha) : width(w), height(h), px(static_cast<size_t>(w) * h * 4) {
  for (size_t i = 0; i < px.size(); i += 4) px[i] = fill.r, px[i + 1] = fill.g, px[i + 2] = fill.b, px[i + 3] = alpha;
}

// The colour moves toward `c` by `coverage`, while alpha is composited as a + (1 - a)·coverage:
// from 0, two paints at 0.5 give 0.5, then 0.75. Off-canvas pixels and coverage of zero or less
// are ignored, and coverage above 1 is treated as 1.
void Canvas::paint(int x, int y, const Rgb& c, double coverage) {
  if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0) return;
  coverage = std::min(coverage, 1.0);
  double* p = at(x, y);
  p[0] += (c.r - p[0]) * coverage;
  p[1] += (c.g - p[1]) * coverage;
  p[2] += (c.b - p[2]) * coverage;
  p[3] = p[3] + (1 - p[3]) * coverage;
}

// Half-open: fills x0 ≤ x < x1 and y0 ≤ y < y1, clipped to the canvas, and draws nothing when x1 ≤
// x0 or y1 ≤ y0.
void Canvas::rect(int x0, int y0, int x1, int y1, const Rgb& c, double coverage) {
  for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(width, x1); ++x) paint(x, y, c, coverage);
}

// The scan covers the bounding box plus a pixel of margin so the soft edge is reached.
void Canvas::ellipse(double cx, double cy, double rx, double ry, const Rgb& c, double coverage) {
  for (int y = std::max(0, static_cast<int>(cy - ry - 1)); y < std::min(height, static_cast<int>(cy + ry + 2)); ++y)
    for (int x = std::max(0, static_cast<int>(cx - rx - 1)); x < std::min(width, static_cast<int>(cx + rx + 2)); ++x) {
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      // 0.5 - d ramps coverage across about one pixel. A pixel centre on the edge gets 0.5, and
      // one a pixel inside gets 1.
      const double d = (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);  // about pixels outside the edge
      paint(x, y, c, coverage * std::clamp(0.5 - d, 0.0, 1.0));
    }
}

// Draws a capsule: each pixel's distance to the nearest point of the segment, minus half the
// width, drives the same one-pixel ramp. The 1e-9 floor on `l2` turns a zero-length segment into a
// disc of diameter `w`.
void Canvas::line(double x0, double y0, double x1, double y1, double w, const Rgb& c, double coverage) {
  const double dx = x1 - x0, dy = y1 - y0, l2 = std::max(dx * dx + dy * dy, 1e-9);
  const int xa = static_cast<int>(std::min(x0, x1) - w - 1), xb = static_cast<int>(std::max(x0, x1) + w + 2);
  const int ya = static_cast<int>(std::min(y0, y1) - w - 1), yb = static_cast<int>(std::max(y0, y1) + w + 2);
  for (int y = std::max(0, ya); y < std::min(height, yb); ++y)
    for (int x = std::max(0, xa); x < std::min(width, xb); ++x) {
      const double px0 = x + 0.5 - x0, py0 = y + 0.5 - y0;
      const double t = std::clamp((px0 * dx + py0 * dy) / l2, 0.0, 1.0);
      const double ex = px0 - t * dx, ey = py0 - t * dy;
      const double d = std::sqrt(ex * ex + ey * ey) - w / 2;
      paint(x, y, c, coverage * std::clamp(0.5 - d, 0.0, 1.0));
    }
}

namespace {
// 5 x 7 glyphs, one row a byte (bit 4 the left column).
struct Glyph {
  // Characters not in the table, such as a space, get no glyph but still take up their width.
  char c;
  uint8_t rows[7];
};
const Glyph kFont[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}}, {'C', {14, 17, 16, 16, 16, 17, 14}},
    {'D', {30, 17, 17, 17, 17, 17, 30}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
    {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}}, {'M', {17, 27, 21, 21, 17, 17, 17}},
    {'N', {17, 25, 21, 19, 17, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
    {'R', {30, 17, 17, 30, 20, 18, 17}}, {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},
    {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}},  {'W', {17, 17, 17, 21, 21, 21, 10}},
    {'X', {17, 17, 10, 4, 10, 17, 17}},  {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},      {'2', {14, 17, 1, 2, 4, 8, 31}},
    {'3', {30, 1, 1, 14, 1, 1, 30}},     {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},       {'8', {14, 17, 17, 14, 17, 17, 14}},
    {'9', {14, 17, 17, 15, 1, 2, 12}},
};
const Glyph* glyph(char c) {
  for (const Glyph& g : kFont)
    if (g.c == c) return &g;
  return nullptr;
}
}  // namespace

// Each glyph takes 6·scale pixels (5 columns and a gap), less the last gap: "KIWI RIDGE" at scale
// 3 is 10·18 - 3 = 177.
int Canvas::text_width(const char* s, int scale) { return static_cast<int>(std::strlen(s)) * 6 * scale - scale; }

int Canvas::text(int x, int y, int scale, const char* s, const Rgb& c) {
  int at_x = x;
  for (; *s; ++s, at_x += 6 * scale) {
    const Glyph* g = glyph(*s);
    if (!g) continue;
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (g->rows[row] & (16 >> col)) rect(at_x + col * scale, y + row * scale, at_x + (col + 1) * scale, y + (row + 1) * scale, c);
  }
  // Returns the same width `text_width` computes for `s`.
  return at_x - x - scale;
}

namespace {
// Rounds v·255 and clamps it to 0..255.
uint8_t byte_of(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v * 255), 0L, 255L)); }
}  // namespace

// Alpha is dropped, as it is in `ppm`.
std::string Canvas::png_rgb() const {
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i)
    for (int k = 0; k < 3; ++k) out[i * 3 + k] = byte_of(px[i * 4 + k]);
  return png_encode_rgb(out.data(), width, height);
}

std::string Canvas::png_rgba() const {
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < out.size(); ++i) out[i] = byte_of(px[i]);
  return png_encode_rgba(out.data(), width, height);
}

std::string Canvas::ppm() const {
  // A binary P6 header followed by raw RGB bytes.
  std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i)
    for (int k = 0; k < 3; ++k) out += static_cast<char>(byte_of(px[i * 4 + k]));
  return out;
}
