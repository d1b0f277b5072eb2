// The bitmap fonts: glyphs cut out of a picture by marker pixels. The
// picture is cut into bands of rows and each band into cells; the marker
// colour is that of pixel (0, 0), and a pixel is a marker when its four
// bytes equal it. A band starts at row 0 or at a row whose pixel in column
// 0 is a marker; the markers on a band's first row end its cells, and a
// band's last cell runs to the picture's right edge. The characters of the
// glyph string take the cells in order, band after band.
//
// Three fonts are loaded at start-up: the text font (characters "!".."~")
// that every GL text is drawn with, and the number font and its condensed
// form that rider numbers are drawn into plates with, in software.
#pragma once
#include <string>

#include "images/image.h"

// Characters the font lacks take this advance (in line heights).
constexpr float kMissingGlyphAdvance = 2.0f / 3.0f;

struct Font {
  unsigned texture = 0;  // GL texture (the text font only)
  Image pixels;          // RGBA, markers cleaned; kept for the number fonts
  int width = 0, height = 0;
  // Per byte value: the glyph cell in texture coordinates (s0, t0, s1, t1),
  // t0 at the cell's top; all 0 for characters the font lacks.
  float rect[256][4] = {};
  // Per byte value: the cell's width in units of its height.
  float advance[256] = {};

  Font();
  bool has_glyph(unsigned char c) const { return rect[c][2] > rect[c][0]; }
};

// Cuts an RGBA picture into the glyphs of `glyphs` (characters in cell
// order) and cleans the markers (transparent white). The advance of " "
// becomes that of "-". False, leaving the font at its defaults, for a
// picture that is not RGBA or has no pixels.
bool font_cut(Font& font, Image picture, const std::string& glyphs);

// Reads the picture (PNG, J6/J7 or PPM) and cuts it. On failure the
// console shows "Can't open font '<name>'" and the font keeps its defaults.
bool font_load(Font& font, const char* name, const std::string& glyphs);

// The 94 characters "!".."~" in ascending order, and the digits.
const std::string& text_font_glyphs();
const std::string& number_font_glyphs();

// The three fonts of the program (loaded by fonts_load, which needs the GL
// context for the text font's texture).
Font& text_font();
Font& number_font();
Font& condensed_number_font();
void fonts_load();
// Frees the text font's texture (before the context goes).
void fonts_free();
