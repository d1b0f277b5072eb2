// Font pictures: first byte: the text font's glyph string or the digits;
// the rest is the picture file. A font that loads has glyph cells inside
// its picture and positive advances; text laid out with it stays within
// its advances, and a plate drawn with it keeps its size.
#include <cmath>

#include "render/plate.h"
#include "render/text.h"
#include "tests/fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_data_folder();
  const size_t choice = fuzz_choice(data, size, 2);
  const std::string& glyphs = choice == 0 ? text_font_glyphs() : number_font_glyphs();
  fuzz_write("f.png", std::string(reinterpret_cast<const char*>(data), size));
  Font font;
  if (!font_load(font, "@f.png", glyphs)) return 0;
  for (int c = 0; c < 256; ++c) {
    fuzz_check(std::isfinite(font.advance[c]) && font.advance[c] > 0, "advances are positive");
    for (int k = 0; k < 4; ++k) fuzz_check(font.rect[c][k] >= 0 && font.rect[c][k] <= 1, "cells lie in the picture");
  }
  const float white[4] = {1, 1, 1, 1};
  const char* text = "Lap 1\t\033[1;31m-0.8\033[0m\nBest \033[44m1:02.3";
  for (const TextQuad& q : text_layout(font, white, text, kTextPlain))
    fuzz_check(q.x0 >= 0 && q.x1 >= q.x0 && q.y0 <= 0 && q.y0 >= -1, "glyphs stay on their lines");
  Image plate;
  plate.width = plate.height = 32, plate.channels = 4;
  plate.pixels.assign(32 * 32 * 4, 0);
  const uint8_t colour[4] = {255, 255, 255, 255};
  plate_text_render(plate, "1234", colour, font, font);
  fuzz_check(plate.pixels.size() == 32 * 32 * 4, "the plate keeps its size");
  return 0;
}

void fuzz_seeds(const std::string& name, const std::string& bytes, std::vector<std::string>& inputs) {
  if (name == "font.png") inputs.push_back(fuzz_with_choice(0, bytes));
  if (name == "numbers.png" || name == "numbers-condensed.png") inputs.push_back(fuzz_with_choice(1, bytes));
}
