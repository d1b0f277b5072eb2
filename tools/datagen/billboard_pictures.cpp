// The pictures of the upright sprites: banners along the start straight,
// the trees around the course (kowhai, cabbage trees and pines, with
// "[mip_max_alpha]" so their thin edges stay in the distance), the flag
// marshals in every pose the race shows, and the lens flares' glare, ring
// and disc. A sprite is drawn as a quad `aspect` times as wide as high, so
// each picture is painted already squeezed to its square or 1:2 texture.
#include <algorithm>
#include <cmath>

#include "tools/datagen/canvas.h"
#include "tools/datagen/datagen.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- banner: white cloth on two poles; the track tints it per banner ----

std::string banner_picture() {
  const int w = 256, h = 128;
  Canvas c(w, h, {}, 0);
  const Rgb cloth = Rgb::bytes(250, 250, 248), print = Rgb::bytes(60, 60, 64), pole = Rgb::bytes(150, 150, 155);
  // The quad is 2.5 times as wide as high: a pole every end, the cloth in
  // the top two thirds.
  c.rect(4, 0, 9, h, pole);
  c.rect(w - 9, 0, w - 4, h, pole);
  c.rect(9, 6, w - 9, 84, cloth);
  c.rect(9, 6, w - 9, 11, print);
  c.rect(9, 79, w - 9, 84, print);
  // Lettering that fits between the poles with cloth to spare (at 5 it
  // ran past both ends and lost its first and last letters; 4 would touch
  // the poles).
  const char* name = "KIWI RIDGE";
  const int scale = 3;
  c.text((w - Canvas::text_width(name, scale)) / 2, (11 + 79 - 7 * scale) / 2, scale, name, print);
  for (int y = 6; y < 84; ++y)
    for (int x = 9; x < w - 9; ++x) c.paint(x, y, Rgb{0, 0, 0}, 0.08 * tile_noise((x + 0.5) / w, (y + 0.5) / h, 8, 91));
  return c.png_rgba();
}

// ---- trees ----

// Paints leaves as many small clumps inside a crown shape; `inside(u, v)`
// (u across, v down, both 0..1 of the picture) gives the crown's density.
template <typename Crown>
void foliage(Canvas& c, double squeeze, int clumps, uint32_t seed, const Rgb& dark, const Rgb& light, Crown inside,
             double size) {
  for (int k = 0; k < clumps; ++k) {
    const double u = hash01(k, 1, seed), v = hash01(k, 2, seed);
    if (hash01(k, 3, seed) > inside(u, v)) continue;
    // Lit from above: clumps higher up are lighter.
    const double shade = std::clamp(0.25 + 0.75 * (1 - v) * 0.8 + 0.3 * (hash01(k, 4, seed) - 0.5), 0.0, 1.0);
    const double r = size * (0.6 + 0.8 * hash01(k, 5, seed));
    c.ellipse(u * c.width, v * c.height, r * squeeze, r, mix(dark, light, shade));
  }
}

std::string kowhai_picture() {
  const int n = 256;
  const double squeeze = 1 / 0.8;
  Canvas c(n, n, {}, 0);
  const Rgb bark = Rgb::bytes(92, 74, 56);
  // A short trunk forking into three limbs.
  c.line(128, 255, 126, 170, 14, bark);
  c.line(126, 180, 90, 120, 8, bark);
  c.line(127, 178, 160, 110, 8, bark);
  c.line(127, 175, 128, 95, 7, bark);
  // A broad, uneven crown of fine olive leaves.
  foliage(c, squeeze, 1400, 101, Rgb::bytes(46, 66, 28), Rgb::bytes(128, 150, 58),
          [](double u, double v) {
            const double dx = (u - 0.5) / 0.46, dy = (v - 0.4) / 0.34;
            return dx * dx + dy * dy < 1 ? 1.0 - 0.3 * (dx * dx + dy * dy) : 0.0;
          },
          5.5);
  // Its yellow flowers.
  for (int k = 0; k < 120; ++k) {
    const double u = 0.12 + 0.76 * hash01(k, 7, 103), v = 0.12 + 0.5 * hash01(k, 8, 103);
    const double dx = (u - 0.5) / 0.44, dy = (v - 0.4) / 0.32;
    if (dx * dx + dy * dy < 1) c.ellipse(u * n, v * n, 2.2 * squeeze, 2.2, Rgb::bytes(236, 196, 40));
  }
  return c.png_rgba();
}

std::string cabbage_tree_picture() {
  const int n = 256;
  const double squeeze = 1 / 0.6;
  Canvas c(n, n, {}, 0);
  const Rgb bark = Rgb::bytes(120, 104, 84), leaf_dark = Rgb::bytes(72, 92, 40), leaf = Rgb::bytes(150, 164, 84);
  // A slim trunk that forks twice, each stem crowned by a tuft of long
  // narrow leaves, the old ones hanging brown beneath.
  struct Stem {
    double x0, y0, x1, y1;
  } const stems[] = {{128, 256, 128, 150}, {128, 152, 96, 90}, {128, 152, 158, 78}, {128, 150, 130, 60}};
  for (const Stem& s : stems) c.line(s.x0, s.y0, s.x1, s.y1, s.y0 > 200 ? 9 : 6, bark);
  for (int t = 1; t < 4; ++t) {
    const double cx = stems[t].x1, cy = stems[t].y1;
    for (int k = 0; k < 46; ++k) {
      const double a = -kPi / 2 + (hash01(k, t, 111) - 0.5) * 2.6;  // up and out, fanning
      const double len = 26 + 14 * hash01(k, t + 9, 111);
      c.line(cx, cy, cx + std::cos(a) * len / squeeze * 1.3, cy + std::sin(a) * len, 1.8,
             mix(leaf_dark, leaf, hash01(k, t + 20, 111)));
    }
    for (int k = 0; k < 18; ++k) {
      const double a = kPi / 2 + (hash01(k, t, 113) - 0.5) * 1.6;  // the dead skirt
      c.line(cx, cy + 4, cx + std::cos(a) * 16, cy + 4 + std::sin(a) * 20, 1.6, Rgb::bytes(140, 112, 72));
    }
  }
  return c.png_rgba();
}

std::string pine_picture() {
  const int n = 256;
  const double squeeze = 1 / 0.8;
  Canvas c(n, n, {}, 0);
  c.line(128, 256, 128, 20, 9, Rgb::bytes(84, 62, 46));
  // Tiers of drooping branches, widest at the bottom, dark blue-green.
  foliage(c, squeeze, 2200, 121, Rgb::bytes(22, 48, 34), Rgb::bytes(64, 102, 62),
          [](double u, double v) {
            if (v < 0.04 || v > 0.86) return 0.0;
            const double half = 0.05 + 0.42 * (v - 0.04) / 0.82;
            const double tier = 0.65 + 0.35 * std::cos(v * 2 * kPi * 7);
            return std::fabs(u - 0.5) < half ? tier : 0.0;
          },
          4.5);
  return c.png_rgba();
}

// ---- flag marshals: 3 x 6 ft, a 128 x 256 picture ----

struct Marshal {
  // Hand positions as (x, y) in the picture; the shoulders are fixed.
  double left_hand[2], right_hand[2];
  bool walking = false;
};

const Rgb kSkin = Rgb::bytes(214, 170, 136), kVest = Rgb::bytes(255, 122, 20), kShirt = Rgb::bytes(236, 236, 230),
          kTrousers = Rgb::bytes(44, 52, 70), kBoot = Rgb::bytes(40, 34, 30), kCap = Rgb::bytes(30, 60, 130);

void draw_marshal(Canvas& c, const Marshal& m) {
  const double hip_y = 150, shoulder_y = 78;
  // Legs: apart and striding when walking.
  const double stride = m.walking ? 16 : 6;
  c.line(58, hip_y, 64 - stride, 236, 14, kTrousers);
  c.line(70, hip_y, 64 + stride, 236, 14, kTrousers);
  c.ellipse(64 - stride - 2, 240, 10, 6, kBoot);
  c.ellipse(64 + stride + 2, 240, 10, 6, kBoot);
  // Body: a white shirt under a high-visibility vest with its stripes.
  c.rect(46, static_cast<int>(shoulder_y), 82, static_cast<int>(hip_y) + 4, kShirt);
  c.rect(48, static_cast<int>(shoulder_y) + 2, 80, static_cast<int>(hip_y) + 2, kVest);
  c.rect(48, 128, 80, 133, Rgb::bytes(220, 220, 210));
  c.rect(48, 112, 80, 117, Rgb::bytes(220, 220, 210));
  // Arms from the shoulders to the hands.
  const double ls[2] = {48, shoulder_y + 6}, rs[2] = {80, shoulder_y + 6};
  c.line(ls[0], ls[1], m.left_hand[0], m.left_hand[1], 10, kShirt);
  c.line(rs[0], rs[1], m.right_hand[0], m.right_hand[1], 10, kShirt);
  c.ellipse(m.left_hand[0], m.left_hand[1], 5, 5, kSkin);
  c.ellipse(m.right_hand[0], m.right_hand[1], 5, 5, kSkin);
  // Head and cap.
  c.rect(59, 64, 69, 80, kSkin);
  c.ellipse(64, 54, 13, 15, kSkin);
  c.ellipse(64, 44, 14, 8, kCap);
  c.rect(64, 44, 82, 49, kCap);
}

// A flag on a short stick held at `hand`, the cloth blowing out to the side
// (`side` -1 left, 1 right) and up.
void draw_flag(Canvas& c, const double hand[2], double side, const Rgb& cloth, bool chequered, double raise) {
  const double top[2] = {hand[0] + side * 6, hand[1] - 30 * raise - 4};
  c.line(hand[0], hand[1], top[0], top[1], 3, Rgb::bytes(70, 50, 30));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 28; ++x) {
      const double wave = 3 * std::sin(x * 0.3);
      const int px = static_cast<int>(top[0] + side * (x + 1)), py = static_cast<int>(top[1] + y + wave);
      const bool dark = chequered && (((x / 6) + (y / 6)) % 2 == 1);
      c.paint(px, py, dark ? Rgb::bytes(20, 20, 20) : cloth);
    }
}

// The starter's board: white with a number, held up or down.
void draw_board(Canvas& c, double cx, double cy, double w, double h, const char* label) {
  c.rect(static_cast<int>(cx - w / 2) - 2, static_cast<int>(cy - h / 2) - 2, static_cast<int>(cx + w / 2) + 2,
         static_cast<int>(cy + h / 2) + 2, Rgb::bytes(30, 30, 30));
  c.rect(static_cast<int>(cx - w / 2), static_cast<int>(cy - h / 2), static_cast<int>(cx + w / 2), static_cast<int>(cy + h / 2),
         Rgb::bytes(248, 248, 244));
  if (w > 24) {
    const int tw = Canvas::text_width(label, 3);
    c.text(static_cast<int>(cx) - tw / 2, static_cast<int>(cy) - 10, 3, label, Rgb::bytes(200, 30, 20));
  }
}

std::string marshal_picture(int kind, int pose) {
  Canvas c(128, 256, {}, 0);
  const Rgb yellow = Rgb::bytes(250, 214, 20), white = Rgb::bytes(250, 250, 250), green = Rgb::bytes(40, 160, 60);
  Marshal m{{40, 140}, {88, 140}};
  if (kind == 0) {  // the starter: board up, lowering, down, walking off, standing aside
    switch (pose) {
      case 0:
        m = {{46, 34}, {82, 34}};
        draw_marshal(c, m);
        draw_board(c, 64, 22, 56, 34, "5");
        break;
      case 1:
        m = {{46, 70}, {82, 70}};
        draw_marshal(c, m);
        draw_board(c, 64, 64, 16, 40, "5");  // turned edge-on
        break;
      case 2:
        m = {{38, 140}, {90, 140}};
        draw_marshal(c, m);
        draw_board(c, 100, 150, 10, 40, "");
        break;
      case 3:
        m = {{36, 130}, {94, 146}, true};
        draw_marshal(c, m);
        draw_board(c, 104, 156, 10, 40, "");
        break;
      default:
        m = {{50, 134}, {78, 134}};
        draw_marshal(c, m);
        break;
    }
  } else if (kind == 1) {  // the finish: waiting, halfway, last lap, chequered
    switch (pose) {
      case 0:
        draw_marshal(c, m);
        break;
      case 1:
        m = {{52, 44}, {76, 44}};
        draw_marshal(c, m);
        draw_flag(c, m.left_hand, -1, green, false, 1);
        draw_flag(c, m.right_hand, 1, green, false, 1);
        break;
      case 2:
        m = {{40, 140}, {94, 52}};
        draw_marshal(c, m);
        draw_flag(c, m.right_hand, -1, white, false, 1);
        break;
      default:
        m = {{40, 140}, {94, 52}};
        draw_marshal(c, m);
        draw_flag(c, m.right_hand, -1, white, true, 1);
        break;
    }
  } else {  // a course marshal: yellow flag held down, or waved
    if (pose == 0) {
      draw_marshal(c, m);
      c.line(88, 140, 96, 200, 3, Rgb::bytes(70, 50, 30));
      c.rect(94, 168, 104, 204, yellow);
    } else {
      m = {{40, 140}, {94, 52}};
      draw_marshal(c, m);
      draw_flag(c, m.right_hand, -1, yellow, false, 1);
    }
  }
  return c.png_rgba();
}

// ---- lens flares: drawn additively, black adds nothing ----

std::string flare_picture(int kind) {
  const int n = 64;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double dx = (x + 0.5) / n * 2 - 1, dy = (y + 0.5) / n * 2 - 1, r = std::sqrt(dx * dx + dy * dy);
      double v = 0;
      if (kind == 0) {  // glare: a hot core, a soft halo and faint rays
        const double a = std::atan2(dy, dx);
        const double rays = std::pow(std::fabs(std::cos(a * 3)), 24) + 0.5 * std::pow(std::fabs(std::cos(a * 5 + 0.4)), 40);
        v = std::exp(-r * r * 18) + 0.35 * std::exp(-r * 4) + 0.25 * rays * std::max(0.0, 1 - r);
      } else if (kind == 1) {  // ring
        v = 0.8 * std::exp(-std::pow((r - 0.8) / 0.06, 2)) + 0.08 * std::max(0.0, 1 - r);
      } else {  // disc with a soft edge
        v = 0.6 * std::clamp((0.85 - r) / 0.15, 0.0, 1.0);
      }
      c.paint(x, y, Rgb{1, 1, 1} * std::clamp(v, 0.0, 1.0));
    }
  return c.png_rgb();
}

}  // namespace

void gen_billboard_pictures(DataSet& ds) {
  ds.add_core("banner.png", banner_picture());
  ds.add_core("tree-kowhai.png", kowhai_picture());
  ds.add_core("tree-cabbage.png", cabbage_tree_picture());
  ds.add_core("tree-pine.png", pine_picture());
  for (const char* tree : {"tree-kowhai.png", "tree-cabbage.png", "tree-pine.png"})
    ds.add_core(std::string(tree) + ".info", "[mip_max_alpha]\n");
  for (int p = 0; p < 5; ++p) ds.add_core("flagger-start" + std::to_string(p) + ".png", marshal_picture(0, p));
  for (int p = 0; p < 4; ++p) ds.add_core("flagger-finish" + std::to_string(p) + ".png", marshal_picture(1, p));
  for (int p = 0; p < 2; ++p) ds.add_core("flagger-yellow" + std::to_string(p) + ".png", marshal_picture(2, p));
  ds.add_core("flare-sun.png", flare_picture(0));
  ds.add_core("flare-ring.png", flare_picture(1));
  ds.add_core("flare-disc.png", flare_picture(2));
}
