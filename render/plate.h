// Number plates: a rider's number drawn in software with the number font
// into a picture, in the digit colour on the background colour, for the
// bike's plate texture. A number too wide for the plate (more than 9/8 of
// its width) is drawn with the condensed number font instead.
#pragma once
#include <cstdint>
#include <vector>

#include "images/image.h"
#include "render/font.h"

// The text drawn into an RGBA picture (transparent white where nothing is
// drawn) with the font's pixels, centred, each glyph blended over what is
// there (source alpha) in the colour. Picks the condensed font as above
// when it has pixels. Nothing is drawn when the number font has none.
void plate_text_render(Image& picture, const char* text, const uint8_t colour[4], const Font& numbers,
                       const Font& condensed);
// The text's width and height in pixels with a font: the glyph cells' widths
// added, the tallest cell's height.
void plate_text_size(const Font& font, const char* text, int* width, int* height);

// The plate's mip chain: the text rendered white, then every pixel's colour
// put between the digit colour (where the text is black) and the
// background colour (white) by its red byte, alpha as rendered; each
// level's outermost rows and columns transparent white.
std::vector<Image> plate_pixels(const char* text, int width, int height, const uint8_t digit[3],
                                const uint8_t background[3], const Font& numbers, const Font& condensed);

// The plate as a texture, with the program's number fonts; 0 without a GL
// context.
unsigned plate_texture_create(const char* text, int width, int height, const uint8_t digit[3],
                              const uint8_t background[3]);
