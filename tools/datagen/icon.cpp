// The game's icon, as a desktop shows it in its menus and task bar: a round
// badge with an orange rim around a daylight sky, a green ridge with the
// dirt track over its crest, and a dirt bike in the air above the jump.
// The emblem is described as shapes over the unit square and sampled 4 x 4
// times per pixel, so every size is drawn sharp from the same picture
// rather than scaled from another.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/datagen/canvas.h"
#include "tools/datagen/datagen.h"

namespace {

struct Rgba {
  Rgb c;
  double a = 0;
};

// Paints colour c over the sample by coverage k (0..1).
void over(Rgba& s, const Rgb& c, double k) {
  if (k <= 0) return;
  s.c = mix(s.c, c, k);
  s.a = s.a + (1 - s.a) * k;
}

double distance_to_segment(double x, double y, double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double length2 = dx * dx + dy * dy;
  const double t = length2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0, 1.0) : 0.0;
  return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
}

// Heights of the ridges at u (v up, the badge spans -1..1).
double far_hills(double u) { return -0.02 + 0.07 * std::sin(3.1 * u + 0.6) + 0.04 * std::sin(7.3 * u); }
double ridge(double u) { return -0.42 + 0.46 * std::exp(-std::pow((u + 0.28) / 0.55, 2)); }

// The bike in the air, nose up: wheels, frame, fork, plastics and rider,
// drawn in a frame turned by `pitch` about its middle.
void bike(Rgba& s, double u, double v) {
  const double cx = 0.30, cy = 0.30, pitch = 0.32;
  const double cs = std::cos(-pitch), sn = std::sin(-pitch);
  // To the bike's own frame: x forward (to the right), y up.
  const double x = (u - cx) * cs - (v - cy) * sn, y = (u - cx) * sn + (v - cy) * cs;
  const Rgb tyre = Rgb::bytes(28, 26, 24), frame = Rgb::bytes(55, 58, 62);
  const Rgb plastic = Rgb::bytes(235, 110, 25), white = Rgb::bytes(245, 245, 240);
  const Rgb kit = Rgb::bytes(30, 70, 150), helmet = Rgb::bytes(250, 205, 40);
  const double wheel_r = 0.115, tyre_w = 0.045;
  const double rear[2] = {-0.21, -0.07}, front[2] = {0.22, -0.07};
  auto ring = [&](const double* c) {
    const double d = std::abs(std::hypot(x - c[0], y - c[1]) - (wheel_r - tyre_w / 2));
    return d - tyre_w / 2;
  };
  auto stroke = [&](double x0, double y0, double x1, double y1, double w) {
    return distance_to_segment(x, y, x0, y0, x1, y1) - w / 2;
  };
  // Coverage of a shape from its signed distance, over about a pixel of a
  // 256 badge's span.
  auto cover = [](double d) { return std::clamp(0.5 - d / 0.008, 0.0, 1.0); };
  over(s, tyre, cover(ring(rear)));
  over(s, tyre, cover(ring(front)));
  over(s, frame, cover(std::hypot(x - rear[0], y - rear[1]) - 0.025));
  over(s, frame, cover(std::hypot(x - front[0], y - front[1]) - 0.025));
  // Swing arm, frame and fork.
  over(s, frame, cover(stroke(rear[0], rear[1], -0.02, 0.0, 0.03)));
  over(s, frame, cover(stroke(-0.02, 0.0, 0.12, 0.07, 0.035)));
  over(s, frame, cover(stroke(front[0], front[1], 0.14, 0.12, 0.03)));
  // Tank and seat, rear fender, front fender and number plate.
  over(s, plastic, cover(stroke(-0.08, 0.075, 0.11, 0.085, 0.06)));
  over(s, plastic, cover(stroke(-0.25, 0.07, -0.07, 0.075, 0.035)));
  over(s, plastic, cover(stroke(0.18, 0.07, 0.29, 0.03, 0.03)));
  over(s, white, cover(stroke(0.11, 0.10, 0.15, 0.14, 0.05)));
  // Handlebar.
  over(s, frame, cover(stroke(0.13, 0.15, 0.10, 0.19, 0.022)));
  // The rider standing on the pegs: legs, body, arm, helmet.
  over(s, kit, cover(stroke(-0.04, 0.02, -0.02, 0.16, 0.05)));
  over(s, kit, cover(stroke(-0.02, 0.16, 0.04, 0.28, 0.065)));
  over(s, kit, cover(stroke(0.04, 0.26, 0.11, 0.19, 0.038)));
  over(s, helmet, cover(std::hypot(x - 0.07, y - 0.34) - 0.058));
  over(s, tyre, cover(stroke(0.085, 0.33, 0.125, 0.325, 0.022)));
}

Rgba emblem(double u, double v) {
  Rgba s;
  const double r = std::hypot(u, v);
  const double pixel = 0.008;
  auto cover = [&](double d) { return std::clamp(0.5 - d / pixel, 0.0, 1.0); };
  const double inner = 0.84, outer = 0.97;
  if (r > outer + pixel) return s;
  // Sky: deep blue overhead to haze at the horizon, and the sun.
  const double t = std::clamp((v + 0.1) / 1.0, 0.0, 1.0);
  over(s, mix(Rgb::bytes(225, 240, 248), Rgb::bytes(70, 150, 220), t), 1);
  over(s, Rgb::bytes(255, 236, 150), cover(std::hypot(u + 0.42, v - 0.46) - 0.19));
  over(s, Rgb::bytes(255, 214, 70), cover(std::hypot(u + 0.42, v - 0.46) - 0.14));
  // The far hills in haze, then the ridge with the track over its crest.
  over(s, Rgb::bytes(120, 170, 110), cover(v - far_hills(u)));
  const double h = ridge(u);
  const double shade = std::clamp((h - v) / 0.5, 0.0, 1.0);
  over(s, mix(Rgb::bytes(70, 140, 55), Rgb::bytes(35, 85, 35), shade), cover(v - h));
  over(s, Rgb::bytes(160, 100, 55), cover(std::max(v - (h - 0.015), (h - 0.085) - v)));
  over(s, Rgb::bytes(120, 70, 38), cover(std::max(v - (h - 0.06), (h - 0.085) - v)));
  bike(s, u, v);
  // Only the inside of the badge shows the scene; the rim goes round it.
  Rgba badge;
  over(badge, s.c, s.a * cover(r - inner));
  over(badge, Rgb::bytes(232, 112, 24), cover(std::max(r - outer, inner - r)));
  over(badge, Rgb::bytes(255, 170, 80), cover(std::max(r - (inner + 0.035), inner - r)) * 0.8);
  over(badge, Rgb::bytes(150, 60, 10), cover(std::max(r - outer, (outer - 0.02) - r)));
  return badge;
}

Canvas icon(int size) {
  Canvas c(size, size, {}, 0);
  constexpr int kSub = 4;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Rgb sum;
      double alpha = 0;
      for (int j = 0; j < kSub; ++j)
        for (int i = 0; i < kSub; ++i) {
          const double u = ((x + (i + 0.5) / kSub) / size) * 2 - 1;
          const double v = 1 - ((y + (j + 0.5) / kSub) / size) * 2;
          const Rgba s = emblem(u, v);
          sum = sum + s.c * s.a;
          alpha += s.a;
        }
      double* p = c.at(x, y);
      const double a = alpha / (kSub * kSub);
      // Colour not premultiplied: the samples' colour weighted by their cover.
      const Rgb colour = alpha > 0 ? sum * (1 / alpha) : Rgb{};
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
      p[3] = a;
    }
  return c;
}

// The sizes a desktop's icon theme looks for (the build installs each).
const int kIconSizes[] = {32, 48, 64, 128, 256};

}  // namespace

void gen_icons(DataSet& ds) {
  for (int size : kIconSizes) {
    char name[64];
    std::snprintf(name, sizeof name, "icons/kiwiridge-%d.png", size);
    ds.write(name, icon(size).png_rgba());
  }
}
