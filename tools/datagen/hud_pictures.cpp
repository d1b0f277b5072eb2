// The race display's fixed pictures and the title: "tach.png" (the rev
// counter's dial: a tick every 1000 rpm where the needle points at that
// speed, numerals every 2000, a red zone from 13000), "shifter.png" (the
// gears 1 to 9 in a 3 x 3 grid of cells), "pitboard.png" (the board the
// pit crew holds out) and "title.png" (a rider over the ridge, 2:1).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "images/image.h"
#include "tools/datagen/datagen.h"
#include "tools/datagen/glyphs.h"

namespace {

struct Colour {
  double r, g, b, a = 1;
};

// A picture being painted: straight (not premultiplied) RGBA in 0..1.
struct Painting {
  int w, h;
  std::vector<double> px;
  Painting(int width, int height, Colour fill = {0, 0, 0, 0})
      : w(width), h(height), px(static_cast<size_t>(width) * height * 4) {
    for (int i = 0; i < w * h; ++i) px[4 * i] = fill.r, px[4 * i + 1] = fill.g, px[4 * i + 2] = fill.b, px[4 * i + 3] = fill.a;
  }
  // Paints over what is there with `cover` of the colour.
  void over(int x, int y, const Colour& c, double cover) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    const double a = std::clamp(c.a * cover, 0.0, 1.0);
    if (a <= 0) return;
    double* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    const double out_a = a + p[3] * (1 - a);
    for (int k = 0; k < 3; ++k) {
      const double src = k == 0 ? c.r : k == 1 ? c.g : c.b;
      p[k] = out_a > 0 ? (src * a + p[k] * p[3] * (1 - a)) / out_a : 0;
    }
    p[3] = out_a;
  }
  // A shape given by an inside test in pixel coordinates, sampled 4 x 4
  // per pixel over the box.
  void fill(double x0, double y0, double x1, double y1, const std::function<bool(double, double)>& inside,
            const std::function<Colour(double, double)>& colour) {
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0))), iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    const int ix1 = std::min(w - 1, static_cast<int>(std::ceil(x1))), iy1 = std::min(h - 1, static_cast<int>(std::ceil(y1)));
    for (int y = iy0; y <= iy1; ++y)
      for (int x = ix0; x <= ix1; ++x) {
        int n = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) n += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
        if (n) over(x, y, colour(x + 0.5, y + 0.5), n / 16.0);
      }
  }
  void fill(double x0, double y0, double x1, double y1, const std::function<bool(double, double)>& inside,
            const Colour& c) {
    fill(x0, y0, x1, y1, inside, [&](double, double) { return c; });
  }
  void ink(const Coverage& cover, int ox, int oy, const Colour& c) {
    for (int y = 0; y < cover.height; ++y)
      for (int x = 0; x < cover.width; ++x)
        if (cover.at(x, y) > 0) over(ox + x, oy + y, c, cover.at(x, y));
  }
  std::string png_rgba() const {
    std::vector<uint8_t> out(px.size());
    for (size_t i = 0; i < px.size(); ++i) out[i] = static_cast<uint8_t>(std::lround(std::clamp(px[i], 0.0, 1.0) * 255));
    return png_encode_rgba(out.data(), w, h);
  }
  std::string png_rgb() const {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3);
    for (int i = 0; i < w * h; ++i)
      for (int k = 0; k < 3; ++k) out[3 * i + k] = static_cast<uint8_t>(std::lround(std::clamp(px[4 * i + k], 0.0, 1.0) * 255));
    return png_encode_rgb(out.data(), w, h);
  }
};

double grain(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xffff) / 65535.0;
}

// Smooth value noise over a grid of `cell` pixels.
double smooth_noise(double x, double y, double cell, uint32_t seed) {
  const double gx = x / cell, gy = y / cell;
  const int ix = static_cast<int>(std::floor(gx)), iy = static_cast<int>(std::floor(gy));
  const double fx = gx - ix, fy = gy - iy;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = grain(ix, iy, seed), b = grain(ix + 1, iy, seed), c = grain(ix, iy + 1, seed),
               d = grain(ix + 1, iy + 1, seed);
  return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// Text centred on (cx, baseline) with capitals `cap` pixels high.
void write(Painting& p, const char* text, double cx, double baseline, double cap, double pen, const Colour& c,
           double spacing = 0.16, double slant = 0) {
  Coverage cover(p.w, p.h);
  const double width = glyph_line_width(text, spacing, 0.4) * cap;
  GlyphPlacement at;
  at.x = cx - width / 2 - slant * cap * 0.5;
  at.y = baseline;
  at.scale_x = at.scale_y = cap;
  at.pen = pen;
  at.slant = slant;
  draw_glyph_line(text, at, spacing, 0.4, cover);
  p.ink(cover, 0, 0, c);
}

// The needle's clockwise angle from straight up at an engine speed.
double needle_radians(double rpm) { return (rpm * 0.000046875 - 0.375) * 2 * M_PI; }

std::string tach() {
  const int s = 256;
  const double c = s / 2.0;
  Painting p(s, s);
  auto radius = [&](double x, double y) { return std::hypot(x - c, y - c); };
  // The bezel, lit from above, and the face.
  p.fill(0, 0, s, s, [&](double x, double y) { return radius(x, y) < 127; },
         [&](double, double y) {
           const double v = 0.55 + 0.3 * (1 - y / s);
           return Colour{v, v, v * 1.03, 1};
         });
  p.fill(0, 0, s, s, [&](double x, double y) { return radius(x, y) < 117; },
         [&](double x, double y) {
           const double v = 0.05 + 0.05 * (1 - radius(x, y) / 117) + 0.01 * grain(static_cast<int>(x), static_cast<int>(y), 3);
           return Colour{v, v, v * 1.1, 0.94};
         });
  // The red zone from 13000 rpm to the end of the scale.
  const double red0 = needle_radians(13000), red1 = needle_radians(16000);
  p.fill(0, 0, s, s,
         [&](double x, double y) {
           const double r = radius(x, y);
           const double a = std::atan2(x - c, c - y);
           return r > 94 && r < 112 && a >= red0 && a <= red1 + 0.02;
         },
         Colour{0.85, 0.08, 0.05, 1});
  // A tick every 1000 rpm, long and bold at the numbered ones.
  Coverage ticks(s, s);
  for (int k = 0; k <= 16; ++k) {
    const double a = needle_radians(k * 1000.0);
    const double dx = std::sin(a), dy = -std::cos(a);
    const bool major = k % 2 == 0;
    const double r0 = major ? 90 : 100, r1 = 112;
    Glyph line;
    line.width = 0;
    line.strokes = {{{c + dx * r0, -(c + dy * r0)}, {c + dx * r1, -(c + dy * r1)}}};
    GlyphPlacement at;
    at.pen = major ? 5 : 3;
    draw_glyph(line, at, ticks);
  }
  p.ink(ticks, 0, 0, {1, 1, 1, 1});
  for (int k = 0; k <= 16; k += 2) {
    const double a = needle_radians(k * 1000.0);
    const std::string n = std::to_string(k);
    const double r = 72;
    write(p, n.c_str(), c + std::sin(a) * r, c - std::cos(a) * r + 8, 16, 3.2, {0.95, 0.95, 0.95, 1}, 0.18);
  }
  write(p, "rpm x1000", c, c - 34, 9, 1.8, {0.7, 0.7, 0.72, 1}, 0.2);
  return p.png_rgba();
}

std::string shifter() {
  const int s = 256;
  const double cell = s / 3.0;
  Painting p(s, s);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      const double x0 = column * cell, y0 = row * cell;
      const double m = 5, round = 12;
      // A rounded dark window with the gear in amber.
      p.fill(x0, y0, x0 + cell, y0 + cell,
             [&](double x, double y) {
               const double qx = std::max(std::fabs(x - (x0 + cell / 2)) - (cell / 2 - m - round), 0.0);
               const double qy = std::max(std::fabs(y - (y0 + cell / 2)) - (cell / 2 - m - round), 0.0);
               return std::hypot(qx, qy) < round;
             },
             [&](double, double y) {
               const double v = 0.1 + 0.08 * (1 - (y - y0) / cell);
               return Colour{v, v, v * 1.1, 0.92};
             });
      const std::string gear = std::to_string(row * 3 + column + 1);
      write(p, gear.c_str(), x0 + cell / 2, y0 + cell / 2 + 24, 48, 8, {1, 0.78, 0.25, 1});
    }
  return p.png_rgba();
}

std::string pitboard() {
  const int s = 256;
  Painting p(s, s);
  const double m = 4, round = 14;
  auto rounded = [&](double inset) {
    return [=](double x, double y) {
      const double half = s / 2.0 - m - inset;
      const double qx = std::max(std::fabs(x - s / 2.0) - (half - round), 0.0);
      const double qy = std::max(std::fabs(y - s / 2.0) - (half - round), 0.0);
      return std::hypot(qx, qy) < round;
    };
  };
  // An aluminium frame round a black board with a scuffed surface, and the
  // team's orange strip at the top.
  p.fill(0, 0, s, s, rounded(0), [&](double, double y) {
    const double v = 0.62 + 0.2 * (1 - y / s);
    return Colour{v, v, v, 1};
  });
  p.fill(0, 0, s, s, rounded(7), [&](double x, double y) {
    const double v = 0.06 + 0.035 * smooth_noise(x, y, 24, 7) + 0.015 * grain(static_cast<int>(x), static_cast<int>(y), 8);
    return Colour{v, v, v * 1.05, 0.93};
  });
  p.fill(0, 0, s, s, [&](double x, double y) { return rounded(7)(x, y) && y < 26; }, Colour{0.95, 0.45, 0.08, 1});
  return p.png_rgba();
}

// The ridge line of a range of hills across the picture: its height above
// the picture's bottom at x.
double ridge(double x, double base, double amplitude, double wavelength, uint32_t seed) {
  return base + amplitude * (0.6 * std::sin(x / wavelength + seed) + 0.4 * smooth_noise(x, 0, wavelength * 0.7, seed));
}

std::string title() {
  const int w = 1024, h = 512;
  Painting p(w, h, {0, 0, 0, 1});
  // Sky: deep blue overhead to a warm haze at the horizon, the sun high left.
  p.fill(0, 0, w, h, [](double, double) { return true; }, [&](double x, double y) {
    const double t = y / h;
    const double sun = std::exp(-std::hypot(x - 230, y - 110) / 120);
    return Colour{0.3 + 0.55 * t + 0.5 * sun, 0.52 + 0.38 * t + 0.45 * sun, 0.85 + 0.1 * t + 0.3 * sun, 1};
  });
  // Three ranges of hills, paler with distance.
  struct Range {
    double base, amplitude, wavelength;
    uint32_t seed;
    Colour near, far;
  };
  const Range ranges[] = {
      {250, 40, 90, 11, {0.45, 0.6, 0.62}, {0.6, 0.72, 0.78}},
      {195, 45, 70, 23, {0.2, 0.42, 0.22}, {0.3, 0.52, 0.3}},
      {130, 30, 120, 37, {0.2, 0.45, 0.15}, {0.32, 0.58, 0.2}},
  };
  for (const Range& r : ranges) {
    p.fill(0, 0, w, h, [&](double x, double y) { return h - y < ridge(x, r.base, r.amplitude, r.wavelength, r.seed); },
           [&](double x, double y) {
             const double n = smooth_noise(x, y, 18, r.seed);
             const double t = std::clamp((h - y) / (r.base + r.amplitude), 0.0, 1.0);
             return Colour{r.near.r + (r.far.r - r.near.r) * t + 0.05 * n, r.near.g + (r.far.g - r.near.g) * t + 0.06 * n,
                           r.near.b + (r.far.b - r.near.b) * t, 1};
           });
  }
  // The dirt track sweeping up from the front and over a jump on the right.
  auto track_centre = [](double x) { return 470 - 0.25 * x + 60 * std::sin(x / 160); };
  auto track_half = [](double x) { return 22 + 0.06 * (1024 - x); };
  p.fill(0, 0, w, h, [&](double x, double y) { return std::fabs(y - track_centre(x)) < track_half(x); },
         [&](double x, double y) {
           const double rut = 0.06 * std::sin((y - track_centre(x)) / track_half(x) * 9);
           const double n = smooth_noise(x, y, 6, 5) * 0.1 + grain(static_cast<int>(x), static_cast<int>(y), 6) * 0.05;
           return Colour{0.52 + rut + n, 0.36 + rut * 0.8 + n * 0.8, 0.2 + n * 0.5, 1};
         });
  // A rider in the air over the crest, nose up: knobby wheels, the engine
  // between them, the orange plastics and the rider standing on the pegs.
  const double bx = 380, by = 345, tilt = -0.22, k = 1.2;
  auto rot = [&](double x, double y) {
    x *= k, y *= k;
    return std::pair<double, double>{bx + x * std::cos(tilt) - y * std::sin(tilt), by + x * std::sin(tilt) + y * std::cos(tilt)};
  };
  Coverage dark(w, h), grey(w, h), orange(w, h), white(w, h), blue(w, h);
  auto stroke = [&](Coverage& into, std::vector<std::pair<double, double>> pts, double pen) {
    Glyph g;
    std::vector<GlyphPoint> line;
    for (auto [x, y] : pts) {
      auto [rx, ry] = rot(x, y);
      line.push_back({rx, -ry});
    }
    g.strokes = {line};
    GlyphPlacement at;
    at.pen = pen * k;
    draw_glyph(g, at, into);
  };
  auto wheel = [&](double cx, double cy) {
    std::vector<std::pair<double, double>> ring;
    for (int i = 0; i <= 48; ++i) ring.push_back({cx + 27 * std::cos(i * M_PI / 24), cy + 27 * std::sin(i * M_PI / 24)});
    stroke(dark, ring, 12);
    for (int i = 0; i < 20; ++i) {
      const double a = i * M_PI / 10;
      stroke(dark, {{cx + 33 * std::cos(a), cy + 33 * std::sin(a)}}, 5);
    }
    std::vector<std::pair<double, double>> rim;
    for (int i = 0; i <= 32; ++i) rim.push_back({cx + 20 * std::cos(i * M_PI / 16), cy + 20 * std::sin(i * M_PI / 16)});
    stroke(grey, rim, 3);
    stroke(grey, {{cx, cy}}, 8);
  };
  wheel(-58, 36);
  wheel(64, 36);
  stroke(grey, {{-58, 36}, {-8, 16}}, 7);                          // swingarm
  stroke(grey, {{64, 36}, {40, -20}}, 8);                          // fork
  stroke(dark, {{-12, 8}, {10, 12}, {18, 0}, {-4, -6}, {-12, 8}}, 14);  // engine
  stroke(grey, {{12, 14}, {-30, 18}, {-62, 4}}, 5);                // pipe
  stroke(orange, {{-70, -14}, {-44, -12}}, 9);                     // rear fender
  stroke(orange, {{-46, -12}, {-8, -16}}, 13);                     // seat
  stroke(orange, {{-6, -18}, {24, -24}, {38, -24}}, 17);           // tank and shrouds
  stroke(orange, {{48, -6}, {78, -12}}, 8);                        // front fender
  stroke(white, {{-42, -2}, {-26, 0}}, 12);                        // side plate
  stroke(white, {{40, -34}, {48, -38}}, 9);                        // front plate
  stroke(dark, {{30, -38}, {44, -40}}, 5);                         // bars
  stroke(blue, {{-14, -44}, {4, -78}}, 18);                        // jersey
  stroke(blue, {{4, -74}, {26, -56}, {36, -42}}, 10);              // arm to the bars
  stroke(white, {{-14, -44}, {10, -26}, {2, -10}}, 12);            // pants to the peg
  stroke(dark, {{2, -10}, {12, -8}}, 8);                           // boot
  stroke(white, {{8, -90}, {10, -91}}, 24);                        // helmet
  stroke(orange, {{16, -86}, {24, -84}}, 9);                       // visor
  p.ink(dark, 0, 0, {0.07, 0.07, 0.09, 1});
  p.ink(grey, 0, 0, {0.55, 0.56, 0.6, 1});
  p.ink(orange, 0, 0, {0.96, 0.46, 0.08, 1});
  p.ink(white, 0, 0, {0.95, 0.95, 0.92, 1});
  p.ink(blue, 0, 0, {0.12, 0.25, 0.62, 1});
  // The name, bold and leaning forward, with a dark edge and a shadow.
  const char* name = "KIWI RIDGE";
  // Centred: a 2:1 picture shown on a 4:3 or 5:4 screen loses its sides.
  const double nx = w / 2.0;
  write(p, name, nx + 6, 120 + 6, 76, 24, {0, 0, 0, 0.45}, 0.2, 0.18);
  write(p, name, nx, 120, 76, 24, {0.1, 0.16, 0.08, 1}, 0.2, 0.18);
  write(p, name, nx, 120, 76, 14, {1, 0.97, 0.9, 1}, 0.2, 0.18);
  write(p, "MOTOCROSS", nx + 6, 168 + 3, 24, 9, {0.1, 0.16, 0.08, 1}, 0.5, 0.18);
  write(p, "MOTOCROSS", nx, 168, 24, 5, {1, 0.62, 0.15, 1}, 0.5, 0.18);
  return p.png_rgb();
}

}  // namespace

void gen_hud_pictures(DataSet& ds) {
  ds.add_core("tach.png", tach());
  ds.add_core("shifter.png", shifter());
  ds.add_core("pitboard.png", pitboard());
  ds.add_core("title.png", title());
}
