// The pictures the overlays draw: textures made from our own pixels (the
// text font, number plates) and the fixed pictures loaded at start-up (the
// rev counter's dial, the shifter's digits, the pitboard, the title).
//
// Textures are made here with a plain upload: every mip level built by box
// average on the CPU, clamped to the edge. The texture cache of the
// renderer is meant to take this over; until then this is the only place
// that creates a texture for the overlays.
#pragma once
#include "images/image.h"

enum PictureFilter {
  kPictureMipmaps,        // linear, nearest mip level
  kPictureSmoothMipmaps,  // linear between mip levels too (text)
  kPictureNoMipmaps,      // linear, level 0 only
};

// A texture of an RGBA or RGB picture whose sides are powers of two (others
// are resampled to the next powers of two, nearest texel); 0 when none can
// be made (no pixels, no context).
unsigned picture_texture_from_pixels(const Image& picture, PictureFilter filter);
// A texture of a mip chain made by the caller (level 0 first, each next
// level half the size, sides powers of two), filtered as kPictureMipmaps.
unsigned picture_texture_from_chain(const std::vector<Image>& chain, PictureFilter filter = kPictureMipmaps);
// A texture of a picture file ("@name"; a leading '!' is accepted and
// dropped); 0 when it cannot be read. Loaded once per name.
unsigned picture_texture_load(const char* name);
void picture_texture_free(unsigned id);

// The mip chain as the uploads build it: each level the 2 x 2 box average
// of the one before, down to 1 x 1. Level 0 is the picture itself.
std::vector<Image> picture_mip_chain(const Image& picture);

struct FixedPictures {
  unsigned tach = 0;      // the rev counter's dial
  unsigned shifter = 0;   // 3 x 3 gear digits
  unsigned pitboard = 0;  // the board under the rev counter
  unsigned title = 0;     // 2:1 title picture
};
const FixedPictures& fixed_pictures();
void fixed_pictures_load();
// Every picture texture (fixed and by name) is freed.
void pictures_free();
