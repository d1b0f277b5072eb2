// Painting the generated pictures: a float RGBA canvas with rectangles,
// discs, blended strokes, a small block font and tileable noise, written
// out as PNG or PPM.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
  double r = 0, g = 0, b = 0;
  Rgb operator*(double k) const { return {r * k, g * k, b * k}; }
  Rgb operator+(const Rgb& o) const { return {r + o.r, g + o.g, b + o.b}; }
  static Rgb bytes(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }
};
Rgb mix(const Rgb& a, const Rgb& b, double t);

// Value noise in 0..1 that repeats every `period` cells over 0..1.
double tile_noise(double u, double v, int period, uint32_t seed);
// Four octaves of it.
double tile_fbm(double u, double v, int period, uint32_t seed);
// A repeatable number in 0..1 for an integer point.
double hash01(int x, int y, uint32_t seed);

struct Canvas {
  int width, height;
  std::vector<double> px;  // RGBA, rows top first

  Canvas(int w, int h, const Rgb& fill = {}, double alpha = 1);
  double* at(int x, int y) { return &px[(static_cast<size_t>(y) * width + x) * 4]; }
  // Blends a colour over the pixel by `coverage` (0..1), raising its alpha.
  void paint(int x, int y, const Rgb& c, double coverage = 1);
  void rect(int x0, int y0, int x1, int y1, const Rgb& c, double coverage = 1);
  // An ellipse centred (cx, cy) with half-axes (rx, ry), edges smoothed.
  void ellipse(double cx, double cy, double rx, double ry, const Rgb& c, double coverage = 1);
  // A stroke of width w from (x0, y0) to (x1, y1), round-ended.
  void line(double x0, double y0, double x1, double y1, double w, const Rgb& c, double coverage = 1);
  // Text in the 5 x 7 block font, each font pixel `scale` pixels; upper-case
  // letters, digits and spaces. Returns the width drawn.
  int text(int x, int y, int scale, const char* s, const Rgb& c);
  static int text_width(const char* s, int scale);

  std::string png_rgb() const;
  std::string png_rgba() const;
  std::string ppm() const;
};
