#include "render/font.h"

#include <cstring>

#include "assets/texture_cache.h"
#include "platform/messages.h"
#include "render/gl_api.h"

namespace {

constexpr uint8_t kCleaned[4] = {255, 255, 255, 0};

struct Cutter {
  Image& img;
  uint8_t marker[4];

  bool is_marker(int x, int y) const {
    return std::memcmp(&img.pixels[(static_cast<size_t>(y) * img.width + x) * 4], marker, 4) == 0;
  }
  // The row below `start` whose first pixel is a marker, or the bottom.
  int band_end(int start) const {
    for (int y = start + 1; y < img.height; ++y)
      if (is_marker(0, y)) return y;
    return img.height;
  }
  // The first marker on row y at or after x, or the right edge.
  int next_marker(int x, int y) const {
    for (; x < img.width; ++x)
      if (is_marker(x, y)) return x;
    return img.width;
  }
};

}  // namespace

Font::Font() {
  for (float& a : advance) a = kMissingGlyphAdvance;
}

bool font_cut(Font& font, Image picture, const std::string& glyphs) {
  font = Font();
  if (picture.channels != 4 || picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height * 4)
    return false;
  Cutter cut{picture, {}};
  std::memcpy(cut.marker, picture.pixels.data(), 4);
  const int w = picture.width, h = picture.height;
  // The first rows of the bands visited, whose markers are cleaned after.
  std::vector<bool> marker_row(h, false);
  int band_top = 0, band_bottom = cut.band_end(0);
  int cell_right = 0;  // the previous cell's right edge
  marker_row[0] = true;
  bool first = true;
  for (unsigned char c : glyphs) {
    int x0;
    if (first) {
      x0 = 0;
      first = false;
    } else if (cell_right >= w) {
      band_top = band_bottom == h ? 0 : band_bottom;
      band_bottom = cut.band_end(band_top);
      marker_row[band_top] = true;
      x0 = 0;
    } else {
      x0 = cell_right;
    }
    const int x1 = cut.next_marker(x0 + 1, band_top);
    cell_right = x1;
    font.rect[c][0] = static_cast<float>(x0) / w;
    font.rect[c][1] = static_cast<float>(band_top) / h;
    font.rect[c][2] = static_cast<float>(x1) / w;
    font.rect[c][3] = static_cast<float>(band_bottom) / h;
    font.advance[c] = static_cast<float>(x1 - x0) / (band_bottom - band_top);
  }
  font.advance[static_cast<unsigned char>(' ')] = font.advance[static_cast<unsigned char>('-')];
  // Pixel (0, 0) says what a marker is: it is cleaned last.
  for (int y = 0; y < h; ++y) {
    if (!marker_row[y]) continue;
    for (int x = (y == 0 ? 1 : 0); x < w; ++x)
      if (cut.is_marker(x, y)) std::memcpy(&picture.pixels[(static_cast<size_t>(y) * w + x) * 4], kCleaned, 4);
  }
  std::memcpy(picture.pixels.data(), kCleaned, 4);
  font.width = w;
  font.height = h;
  font.pixels = std::move(picture);
  return true;
}

bool font_load(Font& font, const char* name, const std::string& glyphs) {
  Image picture;
  if (!image_read_rgba(name, picture) || !font_cut(font, std::move(picture), glyphs)) {
    font = Font();
    show_message("Can't open font '%.512s'", name);
    return false;
  }
  return true;
}

const std::string& text_font_glyphs() {
  static const std::string glyphs = [] {
    std::string s;
    for (int c = 33; c <= 126; ++c) s += static_cast<char>(c);
    return s;
  }();
  return glyphs;
}

const std::string& number_font_glyphs() {
  static const std::string glyphs = "0123456789";
  return glyphs;
}

Font& text_font() {
  static Font font;
  return font;
}
Font& number_font() {
  static Font font;
  return font;
}
Font& condensed_number_font() {
  static Font font;
  return font;
}

void fonts_load() {
  Font& text = text_font();
  if (font_load(text, "@font.png", text_font_glyphs())) {
    text.texture = texture_create(text.pixels, 0);
    // Letters are taken from the larger of two mip levels (sharper where a
    // line is a little smaller than the font's 64 pixels); blending between
    // levels would blur them and costs the software rasteriser dearly.
    if (text.texture) {
      glBindTexture(GL_TEXTURE_2D, text.texture);
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, -0.5f);
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Only the texture is drawn from; the number fonts keep their pixels
    // for the plates.
    text.pixels = Image();
  }
  font_load(number_font(), "@numbers.png", number_font_glyphs());
  font_load(condensed_number_font(), "@numbers-condensed.png", number_font_glyphs());
}

void fonts_free() {
  Font& text = text_font();
  texture_destroy(text.texture);
  text.texture = 0;
}
