// The game's lettering: every printable character as pen strokes (lines and
// elliptic arcs) in units of the capital height, baseline at y = 0 and
// capitals reaching y = 1; and a rasteriser that draws strokes of a given
// width with smooth edges. The fonts, the rev counter's numerals, the
// shifter's digits and the title are all written with it.
#pragma once
#include <cstddef>
#include <vector>

struct GlyphPoint {
  double x, y;
};

struct Glyph {
  double width = 0;  // ink width between the strokes' centre lines
  std::vector<std::vector<GlyphPoint>> strokes;  // a one-point stroke is a dot
};

// The glyph of a character "!".."~"; null for any other.
const Glyph* glyph_of(unsigned char c);

// Coverage (0..1) per pixel of a w x h area, rows top first.
struct Coverage {
  int width = 0, height = 0;
  std::vector<float> value;
  Coverage(int w, int h) : width(w), height(h), value(static_cast<std::size_t>(w) * h, 0.0f) {}
  float at(int x, int y) const { return value[static_cast<std::size_t>(y) * width + x]; }
};

// Where and how big a glyph is drawn: the point of the area that the
// glyph's origin (left end of its baseline) lands on, in pixels, and the
// pixels per unit across and down. The stroke is `pen` pixels wide.
struct GlyphPlacement {
  double x = 0, y = 0;
  double scale_x = 1, scale_y = 1;
  double pen = 1;
  double slant = 0;  // x shift per unit of height (italic lean)
};

// Adds the glyph's strokes to the coverage (the larger value wins).
void draw_glyph(const Glyph& g, const GlyphPlacement& at, Coverage& out);

// A line of text: each glyph followed by `spacing` units; the advance of a
// character without a glyph (a space) is `space` units. Returns the width
// in units (without the last spacing).
double draw_glyph_line(const char* text, const GlyphPlacement& at, double spacing, double space, Coverage& out);
double glyph_line_width(const char* text, double spacing, double space);
