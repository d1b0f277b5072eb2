/*
 * Renders text into RGBA images for plate textures. cell_of reads a glyph's pixel cell from the
 * font's scaled rectangles. each_glyph walks the text, skipping escape sequences. plate_text_size
 * sums the cell widths. plate_text_render blends the glyph pixels, centred, into an image,
 * switching to the condensed font when the text is too wide. plate_pixels draws on a transparent
 * white plate, recolours it between the digit and background colours, makes it a power of two and
 * builds a mip chain with cleared borders, which plate_texture_create hands to the texture cache.
 */
#include "render/plate.h"

#include <algorithm>
#include <cmath>

#include "assets/texture_cache.h"
#include "assets/texture_pixels.h"

namespace {

constexpr unsigned char kEsc = 27;

// The glyph's cell in pixels. The rectangle holds whole pixels divided by
// the picture's size, so the nearest whole number gives them back.
struct Cell {
  int x0, y0, x1, y1;
};
Cell cell_of(const Font& font, unsigned char c) {
  const float* r = font.rect[c];
  // A rectangle edge of 0.25 in a 256-pixel-wide font gives x0 = 64.
  return {static_cast<int>(std::lround(r[0] * font.width)), static_cast<int>(std::lround(r[1] * font.height)),
          static_cast<int>(std::lround(r[2] * font.width)), static_cast<int>(std::lround(r[3] * font.height))};
}

// The bytes of the text that draw, sequences left out (ESC, an optional
// "[", then up to the first byte in 64..126).
template <typename F>
void each_glyph(const char* text, F&& f) {
  for (const char* p = text; *p;) {
    if (static_cast<unsigned char>(*p) == kEsc) {
      ++p;
      if (*p == '[') ++p;
      while (*p && !(*p >= 64 && *p <= 126)) ++p;
      // An unfinished sequence ends the text.
      if (!*p) return;
      ++p;
      continue;
    }
    f(static_cast<unsigned char>(*p++));
  }
}

bool has_pixels(const Font& f) {
  // Glyphs can only be copied when the pixels exactly match the font's size with 4 channels.
  // Otherwise nothing is rendered.
  return f.pixels.channels == 4 && f.pixels.width == f.width && f.pixels.height == f.height && f.width > 0 &&
         f.pixels.pixels.size() == static_cast<size_t>(f.width) * f.height * 4;
}

void clear_border(Image& level) {
  const int w = level.width, h = level.height;
  auto clear = [&](int x, int y) {
    uint8_t* p = &level.pixels[(static_cast<size_t>(y) * w + x) * 4];
    // Each border pixel becomes transparent white, the same as the blank plate.
    p[0] = p[1] = p[2] = 255;
    p[3] = 0;
  };
  for (int x = 0; x < w; ++x) clear(x, 0), clear(x, h - 1);
  for (int y = 0; y < h; ++y) clear(0, y), clear(w - 1, y);
}

}  // namespace

void plate_text_size(const Font& font, const char* text, int* width, int* height) {
  int w = 0, h = 0;
  each_glyph(text, [&](unsigned char c) {
    const Cell cell = cell_of(font, c);
    w += cell.x1 - cell.x0;
    // The height is the tallest glyph's cell, not a sum.
    h = std::max(h, cell.y1 - cell.y0);
  });
  *width = w;
  *height = h;
}

void plate_text_render(Image& picture, const char* text, const uint8_t colour[4], const Font& numbers,
                       const Font& condensed) {
  if (!text || !has_pixels(numbers) || picture.channels != 4) return;
  const Font* font = &numbers;
  int tw, th;
  plate_text_size(numbers, text, &tw, &th);
  // Switches when the text is wider than 9/8 of the picture, for example beyond 144 pixels on a
  // 128-pixel plate, and only if the condensed font has usable pixels.
  if ((9 * picture.width) / 8 < tw && has_pixels(condensed)) {
    font = &condensed;
    plate_text_size(condensed, text, &tw, &th);
  }
  // The pen starts at the centre less half the text width. It can be negative, and pixels off the
  // picture are skipped.
  int pen = picture.width / 2 - tw / 2;
  const int top = picture.height / 2 - th / 2;
  const Image& src = font->pixels;
  each_glyph(text, [&](unsigned char c) {
    const Cell cell = cell_of(*font, c);
    for (int y = cell.y0; y < cell.y1; ++y) {
      const int dy = top + (y - cell.y0);
      if (y < 0 || y >= src.height || dy < 0 || dy >= picture.height) continue;
      for (int x = cell.x0; x < cell.x1; ++x) {
        const int dx = pen + (x - cell.x0);
        if (x < 0 || x >= src.width || dx < 0 || dx >= picture.width) continue;
        const uint8_t* s = &src.pixels[(static_cast<size_t>(y) * src.width + x) * 4];
        uint8_t* d = &picture.pixels[(static_cast<size_t>(dy) * picture.width + dx) * 4];
        float sv[4];
        // Each glyph channel is multiplied by the colour channel, both taken as 0..1.
        for (int k = 0; k < 4; ++k) sv[k] = s[k] / 255.0f * (colour[k] / 255.0f);
        const float alpha = sv[3];
        for (int k = 0; k < 4; ++k)
          d[k] = static_cast<uint8_t>(std::clamp(sv[k] * alpha * 255 + d[k] * (1 - alpha), 0.0f, 255.0f));
      }
    }
    pen += cell.x1 - cell.x0;
  });
}

std::vector<Image> plate_pixels(const char* text, int width, int height, const uint8_t digit[3],
                                const uint8_t background[3], const Font& numbers, const Font& condensed) {
  if (width <= 0 || height <= 0) return {};
  Image plate;
  plate.width = width, plate.height = height, plate.channels = 4;
  plate.pixels.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < plate.pixels.size(); i += 4)
    plate.pixels[i] = plate.pixels[i + 1] = plate.pixels[i + 2] = 255, plate.pixels[i + 3] = 0;
  const uint8_t white[4] = {255, 255, 255, 255};
  plate_text_render(plate, text, white, numbers, condensed);
  for (size_t i = 0; i < plate.pixels.size(); i += 4) {
    const int red = plate.pixels[i];
    // Red 0 gives the digit colour and red 255 the background, linearly between them, computed in
    // int so a negative difference works. With digit 0, background 200 and red 128, the result is
    // 25600 / 255 = 100. Alpha is left as rendered.
    for (int k = 0; k < 3; ++k) plate.pixels[i + k] = static_cast<uint8_t>(digit[k] + (background[k] - digit[k]) * red / 255);
  }
  // Makes the plate a power of two before building the mipmaps.
  resample_to_power_of_two(plate);
  std::vector<Image> chain;
  for (MipLevel& level : build_mip_chain(plate, false).levels) {
    Image picture;
    picture.width = level.width, picture.height = level.height, picture.channels = 4;
    picture.pixels = std::move(level.pixels);
    // Each level's border is cleared after mipmapping, so no level keeps text colour at its edge.
    clear_border(picture);
    chain.push_back(std::move(picture));
  }
  return chain;
}

unsigned plate_texture_create(const char* text, int width, int height, const uint8_t digit[3],
                              const uint8_t background[3]) {
  std::vector<Image> levels = plate_pixels(text, width, height, digit, background, number_font(),
                                           condensed_number_font());
  MipChain chain;
  chain.channels = 4;
  // The level pixels are moved into the chain, leaving the plate vectors empty.
  for (Image& level : levels) chain.levels.push_back({level.width, level.height, std::move(level.pixels)});
  // Returns the id from texture_create_chain.
  return texture_create_chain(chain, 0);
}
