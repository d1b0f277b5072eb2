// The pixel work behind a texture, done before anything reaches the GPU:
// resampling to powers of two, the mip chain (box average, or the largest
// alpha for thin cut-out shapes, or levels the picture holds itself), the
// detail drop and the border colour of clamped edges.
#pragma once
#include <cstdint>
#include <vector>

#include "images/image.h"

struct MipLevel {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // rows top first, `channels` bytes a pixel
};

// Level 0 is the largest; each next level halves both sides (a side of 1
// stays 1) down to 1 x 1.
struct MipChain {
  int channels = 0;
  std::vector<MipLevel> levels;
  long bytes() const;
};

bool is_power_of_two(long n);
long next_power_of_two(long n);  // n >= 1; n itself when it is one

// The image resampled (nearest texel) to the next power of two in each
// direction; unchanged when both sides are powers of two already.
void resample_to_power_of_two(Image& img);

// The full chain from `img` (sides powers of two). With max_alpha, a
// level's alpha is the largest of its 2 x 2 source texels instead of their
// average, so thin features such as fences and twigs stay visible far off.
MipChain build_mip_chain(const Image& img, bool max_alpha);

// A picture that holds its own levels: the base fills the top two thirds,
// level 1 lies below it at the left edge, and levels 2 and smaller are
// stacked downwards in the column to the right of level 1. False when the
// picture's height is not 3/2 of a base level whose sides are powers of
// two.
bool split_custom_mip_chain(const Image& img, MipChain& out);

// Drops up to `detail` of the largest levels, but only while both sides of
// the largest exceed 128. Returns the number dropped.
int drop_mip_levels(MipChain& chain, int detail);

// The colour that clamped edges of a 3-channel picture blend into: the
// mean colour of the most frequent class among the border pixels (first
// and last rows and columns), each channel quantised to 8 levels. RGBA in
// 0..1; alpha 1.
void border_colour(const MipLevel& level, int channels, float out[4]);
