/*
 * Builds stroke outlines for the printable characters from the pen-move table below and draws them
 * into a Coverage grid with soft edges. The first call to glyph_of makes glyph_table parse every
 * table entry once, with add_arc cutting arcs into short straight pieces. draw_glyph scales and
 * places each stroke in pixels, then measures every pixel near a segment with segment_distance.
 * Values combine by maximum, so strokes and glyphs may be drawn into the same Coverage in any
 * order. draw_glyph_line and glyph_line_width step along a text with the same advances, one
 * drawing and the other only measuring.
 */
#include "tools/datagen/glyphs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// Each glyph: its ink width, then pen moves. "M x y" starts a stroke, "L x y"
// draws on to a point, "A cx cy rx ry a0 a1" draws an elliptic arc from
// angle a0 to a1 (degrees, counter-clockwise from the right; a1 < a0 turns
// clockwise) joined to the stroke in hand, "E cx cy rx ry" a whole ellipse
// as a stroke of its own and "D x y" a dot. Capitals are 1 high, the
// x-height is 0.7, descenders reach -0.3.
struct GlyphSource {
  // The character; it is also the glyph's index in glyph_table.
  unsigned char c;
  // Ink width in capital-height units; zero for glyphs drawn as a single upright stroke, such as
  // '!' or '|'.
  double width;
  // Read by parse; an operator it does not know aborts the program.
  const char* moves;
};

// Entry order does not matter, because glyph_table files each entry under its character.
constexpr GlyphSource kGlyphs[] = {
    {'!', 0, "M 0 1 L 0 0.3 D 0 0"},
    {'"', 0.26, "M 0 1.02 L 0 0.72 M 0.26 1.02 L 0.26 0.72"},
    {'#', 0.62, "M 0.24 0.95 L 0.14 0.05 M 0.52 0.95 L 0.42 0.05 M 0.02 0.66 L 0.62 0.66 M 0 0.34 L 0.6 0.34"},
    {'$', 0.56,
     "A 0.28 0.75 0.27 0.22 15 270 A 0.28 0.28 0.28 0.25 90 -160 M 0.28 1.1 L 0.28 -0.1"},
    {'%', 0.72, "E 0.13 0.8 0.13 0.19 E 0.59 0.2 0.13 0.19 M 0.62 1 L 0.1 0"},
    {'&', 0.68,
     "M 0.68 0 L 0.16 0.62 A 0.29 0.8 0.15 0.2 215 -40 L 0.06 0.36 A 0.26 0.24 0.23 0.24 150 360 L 0.64 0.42"},
    {'\'', 0, "M 0 1.02 L 0 0.72"},
    {'(', 0.2, "A 0.34 0.45 0.34 0.66 120 240"},
    {')', 0.2, "A -0.14 0.45 0.34 0.66 60 -60"},
    {'*', 0.5, "M 0.25 0.98 L 0.25 0.48 M 0.03 0.86 L 0.47 0.6 M 0.03 0.6 L 0.47 0.86"},
    {'+', 0.56, "M 0.28 0.78 L 0.28 0.22 M 0 0.5 L 0.56 0.5"},
    {',', 0.08, "M 0.08 0.04 L 0 -0.22"},
    {'-', 0.3, "M 0 0.42 L 0.3 0.42"},
    {'.', 0, "D 0 0"},
    {'/', 0.44, "M 0 -0.06 L 0.44 1.06"},
    {'0', 0.56, "E 0.28 0.5 0.28 0.5"},
    {'1', 0.56, "M 0.08 0.76 L 0.32 1 L 0.32 0 M 0.06 0 L 0.56 0"},
    {'2', 0.56, "A 0.28 0.72 0.27 0.28 160 -30 L 0 0 L 0.56 0"},
    {'3', 0.56, "A 0.27 0.75 0.26 0.25 150 -90 A 0.27 0.26 0.29 0.26 90 -150"},
    {'4', 0.58, "M 0.42 0 L 0.42 1 L 0 0.3 L 0.58 0.3"},
    {'5', 0.56, "M 0.52 1 L 0.08 1 L 0.04 0.56 A 0.27 0.32 0.29 0.32 130 -150"},
    {'6', 0.56, "E 0.28 0.3 0.28 0.3 A 0.56 0.3 0.56 0.7 180 110"},
    {'7', 0.56, "M 0 1 L 0.56 1 L 0.18 0"},
    {'8', 0.56, "E 0.28 0.76 0.23 0.24 E 0.28 0.26 0.28 0.26"},
    {'9', 0.56, "E 0.28 0.7 0.28 0.3 A 0 0.7 0.56 0.7 0 -70"},
    {':', 0, "D 0 0 D 0 0.55"},
    {';', 0.08, "D 0.08 0.55 M 0.08 0.04 L 0 -0.22"},
    {'<', 0.5, "M 0.5 0.82 L 0 0.5 L 0.5 0.18"},
    {'=', 0.56, "M 0 0.64 L 0.56 0.64 M 0 0.34 L 0.56 0.34"},
    {'>', 0.5, "M 0 0.82 L 0.5 0.5 L 0 0.18"},
    {'?', 0.5, "A 0.25 0.75 0.25 0.25 160 -60 L 0.25 0.3 D 0.25 0"},
    {'@', 0.92,
     "E 0.44 0.42 0.16 0.2 M 0.6 0.62 L 0.6 0.3 A 0.72 0.3 0.12 0.12 180 360 A 0.46 0.42 0.46 0.56 0 300"},
    {'A', 0.72, "M 0 0 L 0.36 1 L 0.72 0 M 0.13 0.34 L 0.59 0.34"},
    {'B', 0.6, "M 0 0 L 0 1 L 0.36 1 A 0.36 0.75 0.22 0.25 90 -90 L 0 0.5 M 0.36 0.5 A 0.36 0.25 0.24 0.25 90 -90 L 0 0"},
    {'C', 0.66, "A 0.38 0.5 0.38 0.5 42 318"},
    {'D', 0.66, "M 0 0 L 0 1 L 0.24 1 A 0.24 0.5 0.42 0.5 90 -90 L 0 0"},
    {'E', 0.54, "M 0.54 1 L 0 1 L 0 0 L 0.54 0 M 0 0.52 L 0.44 0.52"},
    {'F', 0.52, "M 0.52 1 L 0 1 L 0 0 M 0 0.52 L 0.42 0.52"},
    {'G', 0.68, "A 0.37 0.5 0.37 0.5 42 360 L 0.74 0.36 M 0.74 0.46 L 0.42 0.46"},
    {'H', 0.62, "M 0 0 L 0 1 M 0.62 0 L 0.62 1 M 0 0.52 L 0.62 0.52"},
    {'I', 0.3, "M 0 1 L 0.3 1 M 0.15 1 L 0.15 0 M 0 0 L 0.3 0"},
    {'J', 0.5, "M 0.5 1 L 0.5 0.3 A 0.25 0.3 0.25 0.3 0 -180"},
    {'K', 0.6, "M 0 0 L 0 1 M 0.6 1 L 0 0.4 M 0.2 0.59 L 0.62 0"},
    {'L', 0.5, "M 0 1 L 0 0 L 0.5 0"},
    {'M', 0.8, "M 0 0 L 0 1 L 0.4 0.3 L 0.8 1 L 0.8 0"},
    {'N', 0.64, "M 0 0 L 0 1 L 0.64 0 L 0.64 1"},
    {'O', 0.76, "E 0.38 0.5 0.38 0.5"},
    {'P', 0.58, "M 0 0 L 0 1 L 0.33 1 A 0.33 0.74 0.25 0.26 90 -90 L 0 0.48"},
    {'Q', 0.76, "E 0.38 0.5 0.38 0.5 M 0.46 0.24 L 0.78 -0.06"},
    {'R', 0.6, "M 0 0 L 0 1 L 0.33 1 A 0.33 0.74 0.25 0.26 90 -90 L 0 0.48 M 0.3 0.48 L 0.6 0"},
    {'S', 0.58, "A 0.29 0.75 0.28 0.25 20 270 A 0.29 0.25 0.29 0.25 90 -160"},
    {'T', 0.64, "M 0 1 L 0.64 1 M 0.32 1 L 0.32 0"},
    {'U', 0.62, "M 0 1 L 0 0.32 A 0.31 0.32 0.31 0.32 180 360 L 0.62 1"},
    {'V', 0.7, "M 0 1 L 0.35 0 L 0.7 1"},
    {'W', 0.96, "M 0 1 L 0.24 0 L 0.48 0.72 L 0.72 0 L 0.96 1"},
    {'X', 0.64, "M 0 1 L 0.64 0 M 0 0 L 0.64 1"},
    {'Y', 0.66, "M 0 1 L 0.33 0.5 L 0.66 1 M 0.33 0.5 L 0.33 0"},
    {'Z', 0.6, "M 0 1 L 0.6 1 L 0 0 L 0.6 0"},
    {'[', 0.22, "M 0.22 1.1 L 0 1.1 L 0 -0.2 L 0.22 -0.2"},
    {'\\', 0.44, "M 0 1.06 L 0.44 -0.06"},
    {']', 0.22, "M 0 1.1 L 0.22 1.1 L 0.22 -0.2 L 0 -0.2"},
    {'^', 0.5, "M 0 0.66 L 0.25 1 L 0.5 0.66"},
    {'_', 0.6, "M 0 -0.2 L 0.6 -0.2"},
    {'`', 0.14, "M 0 1.02 L 0.14 0.82"},
    {'a', 0.54, "E 0.27 0.35 0.27 0.35 M 0.54 0.7 L 0.54 0"},
    {'b', 0.54, "M 0 1.04 L 0 0 E 0.27 0.35 0.27 0.35"},
    {'c', 0.5, "A 0.28 0.35 0.28 0.35 45 315"},
    {'d', 0.54, "E 0.27 0.35 0.27 0.35 M 0.54 1.04 L 0.54 0"},
    {'e', 0.54, "M 0.02 0.37 L 0.54 0.37 A 0.27 0.35 0.27 0.35 0 315"},
    {'f', 0.4, "A 0.34 0.82 0.18 0.2 45 180 L 0.16 0 M 0 0.68 L 0.38 0.68"},
    {'g', 0.54, "E 0.27 0.38 0.27 0.32 M 0.54 0.7 L 0.54 -0.08 A 0.27 -0.08 0.27 0.22 0 -160"},
    {'h', 0.52, "M 0 1.04 L 0 0 M 0 0.45 A 0.26 0.45 0.26 0.25 180 0 L 0.52 0"},
    {'i', 0, "M 0 0.7 L 0 0 D 0 0.96"},
    {'j', 0.24, "M 0.24 0.7 L 0.24 -0.12 A 0.04 -0.12 0.2 0.18 0 -150 D 0.24 0.96"},
    {'k', 0.5, "M 0 1.04 L 0 0 M 0.48 0.7 L 0 0.28 M 0.16 0.42 L 0.52 0"},
    {'l', 0.16, "M 0 1.04 L 0 0.16 A 0.16 0.16 0.16 0.16 180 270"},
    {'m', 0.8, "M 0 0.7 L 0 0 M 0 0.45 A 0.2 0.45 0.2 0.25 180 0 L 0.4 0 M 0.4 0.45 A 0.6 0.45 0.2 0.25 180 0 L 0.8 0"},
    {'n', 0.52, "M 0 0.7 L 0 0 M 0 0.45 A 0.26 0.45 0.26 0.25 180 0 L 0.52 0"},
    {'o', 0.56, "E 0.28 0.35 0.28 0.35"},
    {'p', 0.54, "M 0 0.7 L 0 -0.3 E 0.27 0.35 0.27 0.35"},
    {'q', 0.54, "E 0.27 0.35 0.27 0.35 M 0.54 0.7 L 0.54 -0.3"},
    {'r', 0.4, "M 0 0.7 L 0 0 M 0 0.4 A 0.26 0.4 0.26 0.3 180 60"},
    {'s', 0.48, "A 0.24 0.525 0.23 0.175 20 270 A 0.24 0.175 0.24 0.175 90 -160"},
    {'t', 0.38, "M 0.14 0.98 L 0.14 0.16 A 0.3 0.16 0.16 0.16 180 300 M 0 0.7 L 0.38 0.7"},
    {'u', 0.52, "M 0 0.7 L 0 0.25 A 0.26 0.25 0.26 0.25 180 360 M 0.52 0.7 L 0.52 0"},
    {'v', 0.56, "M 0 0.7 L 0.28 0 L 0.56 0.7"},
    {'w', 0.82, "M 0 0.7 L 0.2 0 L 0.41 0.52 L 0.62 0 L 0.82 0.7"},
    {'x', 0.52, "M 0 0.7 L 0.52 0 M 0 0 L 0.52 0.7"},
    {'y', 0.56, "M 0 0.7 L 0.29 0.02 M 0.56 0.7 L 0.18 -0.3"},
    {'z', 0.5, "M 0 0.7 L 0.5 0.7 L 0 0 L 0.5 0"},
    {'{', 0.26, "M 0.26 1.1 L 0.16 1.1 L 0.12 1 L 0.12 0.58 L 0 0.45 L 0.12 0.32 L 0.12 -0.1 L 0.16 -0.2 L 0.26 -0.2"},
    {'|', 0, "M 0 1.1 L 0 -0.2"},
    {'}', 0.26, "M 0 1.1 L 0.1 1.1 L 0.14 1 L 0.14 0.58 L 0.26 0.45 L 0.14 0.32 L 0.14 -0.1 L 0.1 -0.2 L 0 -0.2"},
    {'~', 0.56, "A 0.14 0.42 0.14 0.12 180 0 A 0.42 0.42 0.14 0.12 180 360"},
};

// Arcs are cut into pieces no longer than this many degrees.
constexpr double kArcStepDegrees = 6;

// Appends pieces + 1 points from angle a0 to a1, both ends included, after whatever the stroke
// already holds, so the arc joins on from the stroke's last point. A whole ellipse (0 to 360)
// gives 60 pieces and 61 points whose first and last coincide, which closes it. The arc 90 to -90
// gives 30 pieces and runs clockwise because the angle falls.
void add_arc(std::vector<GlyphPoint>& stroke, double cx, double cy, double rx, double ry, double a0, double a1) {
  // The floor of 2 gives even a zero-length arc three points.
  const int pieces = std::max(2, static_cast<int>(std::ceil(std::fabs(a1 - a0) / kArcStepDegrees)));
  for (int i = 0; i <= pieces; ++i) {
    // Converts degrees to radians; y uses sin with y up, so rising angles turn counter-clockwise.
    const double a = (a0 + (a1 - a0) * i / pieces) * M_PI / 180;
    stroke.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
}

// Reads whitespace-separated operators and numbers in turn.
Glyph parse(const GlyphSource& src) {
  Glyph g;
  g.width = src.width;
  std::istringstream in(src.moves);
  std::string op;
  while (in >> op) {
    if (op == "M" || op == "D") {
      GlyphPoint p;
      in >> p.x >> p.y;
      g.strokes.push_back({p});
      // The empty stroke after a dot means a following L or A starts a fresh stroke there, and the
      // dot stays a single point.
      if (op == "D") g.strokes.push_back({});  // a dot stands alone
    } else if (op == "L") {
      GlyphPoint p;
      in >> p.x >> p.y;
      // An L before any M starts a stroke at its own point.
      if (g.strokes.empty()) g.strokes.push_back({});
      g.strokes.back().push_back(p);
    } else if (op == "A" || op == "E") {
      double cx, cy, rx, ry, a0 = 0, a1 = 360;
      in >> cx >> cy >> rx >> ry;
      if (op == "A") in >> a0 >> a1;
      // An A continues the stroke in hand: in 'B', "L 0.36 1 A ... 90 -90" starts the arc at
      // (0.36, 1), where the line ended. An E always starts its own stroke.
      if (op == "E" || g.strokes.empty()) g.strokes.push_back({});
      add_arc(g.strokes.back(), cx, cy, rx, ry, a0, a1);
      // Closes the ellipse off, so an A after it (as in '9') draws as a separate stroke.
      if (op == "E") g.strokes.push_back({});
    } else {
      std::abort();  // a typing error in the table above
    }
  }
  // Drops the empty strokes that D and E leave behind when nothing follows them.
  std::erase_if(g.strokes, [](const std::vector<GlyphPoint>& s) { return s.empty(); });
  return g;
}

// The table is built once, on the first call. Characters missing from kGlyphs keep a default
// Glyph: width 0 and no strokes.
const std::array<Glyph, 256>& glyph_table() {
  static const std::array<Glyph, 256> table = [] {
    std::array<Glyph, 256> t{};
    for (const GlyphSource& s : kGlyphs) t[s.c] = parse(s);
    return t;
  }();
  return table;
}

// Projects the point onto the segment and clamps the parameter to 0..1, giving the distance to the
// nearest point. A zero-length segment gives t = 0, the distance to a. Example: a = (0, 0), b =
// (10, 0), p = (15, 3): t = 1.5 clamps to 1, and the distance is hypot(5, 3) ≈ 5.83.
double segment_distance(double px, double py, const GlyphPoint& a, const GlyphPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a.x + t * dx - px, ey = a.y + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

// The pointer stays valid for the life of the program, because it points into the static table.
const Glyph* glyph_of(unsigned char c) {
  // Space and control characters get null; draw_glyph_line advances these by `space`.
  if (c < 33 || c > 126) return nullptr;
  return &glyph_table()[c];
}

// Glyph units have y up while Coverage rows run top first, so y is flipped about at.y. Example:
// with cap 34 and baseline 47, a capital's top (y = 1) lands on pixel row 13.
void draw_glyph(const Glyph& g, const GlyphPlacement& at, Coverage& out) {
  const double half = at.pen / 2;
  for (const std::vector<GlyphPoint>& stroke : g.strokes) {
    // The stroke's points in pixels.
    std::vector<GlyphPoint> px;
    for (const GlyphPoint& p : stroke)
      px.push_back({at.x + (p.x + p.y * at.slant) * at.scale_x, at.y - p.y * at.scale_y});
    // A lone point becomes a zero-length segment, which draws a round dot one pen width across.
    if (px.size() == 1) px.push_back(px[0]);
    for (size_t i = 0; i + 1 < px.size(); ++i) {
      const GlyphPoint& a = px[i];
      const GlyphPoint& b = px[i + 1];
      // The box is padded by half the pen plus a pixel, then clipped to the area. A segment wholly
      // outside leaves the minimum past the maximum, so the loops below do nothing.
      const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - half - 1)));
      const int x1 = std::min(out.width - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + half + 1)));
      const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - half - 1)));
      const int y1 = std::min(out.height - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + half + 1)));
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          // A pixel is covered by as much of it as lies within the pen.
          const double d = segment_distance(x + 0.5, y + 0.5, a, b);
          // Coverage falls linearly from 1 to 0 over one pixel centred on the pen's edge. Example:
          // pen 5.2 gives half = 2.6, so d ≤ 2.1 gives 1, d = 2.6 gives 0.5, and d ≥ 3.1 gives 0.
          const float c = static_cast<float>(std::clamp(half + 0.5 - d, 0.0, 1.0));
          float& v = out.value[static_cast<size_t>(y) * out.width + x];
          // Taking the maximum keeps pixels shared by joined segments or overlapping strokes from
          // building up beyond one stroke's coverage.
          v = std::max(v, c);
        }
    }
  }
}

// Adds width + spacing for each glyph and `space` for any other character, then takes off one
// trailing spacing. Example: "10" with spacing 0.18 gives 0.56 + 0.18 + 0.56 + 0.18 − 0.18 = 1.3.
// Empty text gives 0.
double glyph_line_width(const char* text, double spacing, double space) {
  double x = 0;
  bool any = false;
  for (const char* p = text; *p; ++p) {
    const Glyph* g = glyph_of(static_cast<unsigned char>(*p));
    x += g ? g->width + spacing : space;
    any = true;
  }
  return any ? x - spacing : 0;
}

// The pen copy moves in pixels (units times scale_x); slant moves no advance.
double draw_glyph_line(const char* text, const GlyphPlacement& at, double spacing, double space, Coverage& out) {
  GlyphPlacement pen = at;
  for (const char* p = text; *p; ++p) {
    const Glyph* g = glyph_of(static_cast<unsigned char>(*p));
    if (!g) {
      pen.x += space * at.scale_x;
      continue;
    }
    draw_glyph(*g, pen, out);
    pen.x += (g->width + spacing) * at.scale_x;
  }
  // Returns units, not pixels; callers multiply by their scale.
  return glyph_line_width(text, spacing, space);
}
