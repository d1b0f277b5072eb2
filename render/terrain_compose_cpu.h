// Composing a ground texture block on the CPU (the "Software" method): each
// tile's picture resampled into its square through the inner window
// 0.0625..0.9375 (the outer sixteenth of a tile picture is margin), the
// decals laid over it with their alpha, and the whole multiplied by twice
// the ground's half-scale shading. Texel (u, v) of a block of `tiles` tiles
// at R texels a side samples the ground at tile (x0 + (u + 0.5) * tiles / R,
// z0 + (v + 0.5) * tiles / R), as the GPU's rasteriser does, so that every
// method composes the same picture. No GL here.
#pragma once
#include <cstdint>
#include <vector>

#include "images/image.h"

struct Terrain;
struct DecalRegions;

// A picture with its mip chain (each level half the last, odd sides
// rounded down, down to 1 x 1), 3 or 4 channels.
struct SoftMip {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
};
struct SoftPicture {
  int channels = 0;
  std::vector<SoftMip> levels;
  bool empty() const { return levels.empty(); }
};
// The picture as `channels` (3 or 4) channels with its chain; empty for
// an image without pixels.
SoftPicture soft_picture(const Image& img, int channels);

// The mip level a GL sampler with nearest-level selection takes when one
// output texel spans `footprint` texels of level 0.
int mip_level_for(float footprint, int levels);

struct ComposeSources {
  const Terrain* terrain = nullptr;
  const std::vector<SoftPicture>* tiles = nullptr;   // per tile type
  const std::vector<SoftPicture>* decals = nullptr;  // per decal
  const DecalRegions* regions = nullptr;
};

// The largest block the fixed composition buffer holds.
constexpr int kComposeBufferSide = 512;

// Composes the block into out (R * R RGB bytes, row v = 0 first). `packed`
// takes the routine with the processor's packed-integer instructions
// (the same bytes, faster). `decal_list` is scratch.
void compose_block_cpu(const ComposeSources& src, int x0, int z0, int tiles, int R, uint8_t* out, bool packed,
                       std::vector<int>& decal_list);

// c = min(255, (c * k + 64) >> 7) for each of the n pixels' three
// channels, k (0..256) the pixel's shading factor in 1/128ths.
void shade_pixels_plain(uint8_t* rgb, const uint16_t* k, int n);
void shade_pixels_packed(uint8_t* rgb, const uint16_t* k, int n);
// The next mip level of an RGB square of side `side` (even): each texel the
// rounded mean of its 2 x 2.
void halve_rgb(const uint8_t* in, int side, uint8_t* out);
