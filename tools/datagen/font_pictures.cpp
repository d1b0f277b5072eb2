// The three fonts as pictures the game cuts into glyphs by their marker
// pixels: "font.png" (white letters "!".."~" on transparent, for all text),
// "numbers.png" and "numbers-condensed.png" (black digits for rider
// numbers on plates). Each picture is made of bands of cells: the first row
// of a band carries a marker pixel (the colour of pixel (0, 0)) at column 0
// and at the right edge of every cell; a band's last cell runs to the
// picture's right edge.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "images/image.h"
#include "tools/datagen/datagen.h"
#include "tools/datagen/glyphs.h"

namespace {

constexpr uint8_t kMarker[4] = {255, 0, 255, 255};

struct FontStyle {
  int cell_height;   // pixels, the marker row included
  double cap;        // capital height, pixels
  double baseline;   // from the cell's top, pixels
  double pen;        // stroke width, pixels
  double bearing;    // free pixels either side of the ink
  double squeeze;    // across / down scale of the letters
  uint8_t ink[3];    // colour of the strokes (alpha is the coverage)
};

struct Cell {
  unsigned char c;
  int width;
};

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

int ink_width(const FontStyle& s, unsigned char c) {
  const Glyph* g = glyph_of(c);
  const double ink = g ? g->width * s.cap * s.squeeze : 0;
  return static_cast<int>(std::lround(ink + s.pen + 2 * s.bearing));
}

// Digits all take the widest digit's cell, so numbers keep their width as
// they count.
int natural_width(const FontStyle& s, unsigned char c) {
  if (!is_digit(c)) return ink_width(s, c);
  int widest = 0;
  for (unsigned char d = '0'; d <= '9'; ++d) widest = std::max(widest, ink_width(s, d));
  return widest;
}

// Splits the characters into bands of `width` pixels. Every band but the
// last must end exactly at the right edge (its last cell runs there), so
// its spare pixels are shared out among its cells; digits are left as they
// are so that numbers keep one width per digit.
std::vector<std::vector<Cell>> pack(const FontStyle& s, const std::string& chars, int width) {
  std::vector<std::vector<Cell>> bands(1);
  int used = 0;
  for (unsigned char c : chars) {
    const int w = natural_width(s, c);
    if (used + w > width && !bands.back().empty()) {
      bands.emplace_back();
      used = 0;
    }
    bands.back().push_back({c, w});
    used += w;
  }
  for (size_t b = 0; b + 1 < bands.size(); ++b) {
    std::vector<Cell>& band = bands[b];
    int spare = width;
    for (const Cell& cell : band) spare -= cell.width;
    std::vector<Cell*> widenable;
    for (Cell& cell : band)
      if (!is_digit(cell.c)) widenable.push_back(&cell);
    if (widenable.empty()) widenable.push_back(&band.back());
    for (size_t i = 0; spare > 0; i = (i + 1) % widenable.size(), --spare) widenable[i]->width++;
  }
  return bands;
}

std::string font_picture(const FontStyle& s, const std::string& chars, int width, int min_height) {
  const std::vector<std::vector<Cell>> bands = pack(s, chars, width);
  const int height = std::max(min_height, static_cast<int>(bands.size()) * s.cell_height);
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 1] = px[i + 2] = 255, px[i + 3] = 0;
  auto mark = [&](int x, int y) { std::copy(kMarker, kMarker + 4, &px[(static_cast<size_t>(y) * width + x) * 4]); };
  for (size_t b = 0; b < bands.size(); ++b) {
    const int top = static_cast<int>(b) * s.cell_height;
    mark(0, top);
    int x = 0;
    for (const Cell& cell : bands[b]) {
      const Glyph* g = glyph_of(cell.c);
      Coverage cover(cell.width, s.cell_height);
      if (g) {
        // The ink centred in its cell.
        const double ink = g->width * s.cap * s.squeeze;
        GlyphPlacement at;
        at.x = (cell.width - ink) / 2;
        at.y = s.baseline;
        at.scale_x = s.cap * s.squeeze;
        at.scale_y = s.cap;
        at.pen = s.pen;
        draw_glyph(*g, at, cover);
      }
      for (int y = 1; y < s.cell_height; ++y)
        for (int cx = 0; cx < cell.width; ++cx) {
          const float c = cover.at(cx, y);
          if (c <= 0) continue;
          uint8_t* p = &px[(static_cast<size_t>(top + y) * width + x + cx) * 4];
          std::copy(s.ink, s.ink + 3, p);
          p[3] = static_cast<uint8_t>(std::lround(c * 255));
        }
      x += cell.width;
      if (x < width) mark(x, top);
    }
  }
  // Rows left over below the last band: a marker ends that band there.
  const int used = static_cast<int>(bands.size()) * s.cell_height;
  if (used < height) mark(0, used);
  return png_encode_rgba(px.data(), width, height);
}

// The text font: 64-pixel lines, so text stays sharp on a 1080-line screen
// and mipmaps carry it down to small windows.
const FontStyle kTextStyle = {64, 34, 47, 5.2, 3.1, 1, {255, 255, 255}};
// Plate digits: 80 pixels high in cells 112 high, bold, in black (the plate
// colours them).
const FontStyle kNumberStyle = {112, 80, 96, 14, 2.5, 1, {0, 0, 0}};
const FontStyle kCondensedStyle = {112, 80, 96, 11, 1.5, 0.4, {0, 0, 0}};

}  // namespace

void gen_font_pictures(DataSet& ds) {
  std::string text_chars;
  for (int c = 33; c <= 126; ++c) text_chars += static_cast<char>(c);
  ds.add_core("font.png", font_picture(kTextStyle, text_chars, 1024, 256));
  const std::string digits = "0123456789";
  ds.add_core("numbers.png", font_picture(kNumberStyle, digits, 10 * natural_width(kNumberStyle, '0'), 0));
  ds.add_core("numbers-condensed.png",
              font_picture(kCondensedStyle, digits, 10 * natural_width(kCondensedStyle, '0'), 0));
}
