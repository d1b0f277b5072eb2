/*
 * Builds a block's ground colour texture in memory in three layers, all written into the same R x
 * R RGB buffer: tile pictures resampled per texel, decals alpha-blended over them, then, when the
 * shading grid has the expected size, every channel multiplied by a factor taken from that grid.
 * soft_picture prepares the pictures the first two layers read, each with a box-filtered mip
 * chain. mip_level_for picks one level per tile type or decal per block, from how many picture
 * texels one output texel spans. shade_pixels_packed and shade_pixels_plain write identical bytes,
 * and halve_rgb reduces a finished square by one level.
 */
#include "render/terrain_compose_cpu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/terrain_blocks.h"
#include "track/terrain.h"

namespace {

// The inner window of a tile picture.
constexpr float kTileMargin = 0.0625f, kTileSpan = 0.875f;
// Ground with no picture: a plain mid grey, shaded like the rest.
constexpr uint8_t kBareGround = 128;

// Box-filters one level down: each output texel is the rounded mean of its 2 x 2 source texels,
// e.g. 10, 20, 30 and 41 sum to 101, and (101 + 2) >> 2 gives 25. The min with the last row or
// column only takes effect on a side of 1, where the single texel is counted twice; for an odd
// side such as 5 the output is 2 wide and the last source column is dropped.
SoftMip halve(const SoftMip& m, int channels) {
  SoftMip h;
  h.width = std::max(1, m.width / 2);
  h.height = std::max(1, m.height / 2);
  h.pixels.resize(static_cast<size_t>(h.width) * h.height * channels);
  for (int y = 0; y < h.height; ++y) {
    const int y0 = std::min(2 * y, m.height - 1), y1 = std::min(2 * y + 1, m.height - 1);
    for (int x = 0; x < h.width; ++x) {
      const int x0 = std::min(2 * x, m.width - 1), x1 = std::min(2 * x + 1, m.width - 1);
      for (int c = 0; c < channels; ++c) {
        auto at = [&](int px, int py) { return m.pixels[(static_cast<size_t>(py) * m.width + px) * channels + c]; };
        const int sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
        h.pixels[(static_cast<size_t>(y) * h.width + x) * channels + c] = static_cast<uint8_t>((sum + 2) >> 2);
      }
    }
  }
  return h;
}

// Bilinear at (s, t) in 0..1 of the level, clamped to its edges.
void sample(const SoftMip& m, int channels, float s, float t, float out[4]) {
  // The half-texel shift puts texel centres on whole numbers, so s = 0 on an 8-wide level gives u
  // = -0.5 and a = 0.5, and both clamped columns are 0: the edge texel itself, with no wrap.
  const float u = s * m.width - 0.5f, v = t * m.height - 0.5f;
  const float fu = std::floor(u), fv = std::floor(v);
  const float a = u - fu, b = v - fv;
  const int x0 = std::clamp(static_cast<int>(fu), 0, m.width - 1), x1 = std::clamp(static_cast<int>(fu) + 1, 0, m.width - 1);
  const int y0 = std::clamp(static_cast<int>(fv), 0, m.height - 1), y1 = std::clamp(static_cast<int>(fv) + 1, 0, m.height - 1);
  const uint8_t* p00 = &m.pixels[(static_cast<size_t>(y0) * m.width + x0) * channels];
  const uint8_t* p10 = &m.pixels[(static_cast<size_t>(y0) * m.width + x1) * channels];
  const uint8_t* p01 = &m.pixels[(static_cast<size_t>(y1) * m.width + x0) * channels];
  const uint8_t* p11 = &m.pixels[(static_cast<size_t>(y1) * m.width + x1) * channels];
  for (int c = 0; c < channels; ++c) {
    const float top = p00[c] + a * (p10[c] - p00[c]);
    const float bottom = p01[c] + a * (p11[c] - p01[c]);
    out[c] = top + b * (bottom - top);
  }
}

// Rounds half up and clamps before the cast, so 254.6 becomes 255 and a slightly negative blend
// result becomes 0 instead of wrapping.
uint8_t to_byte(float v) { return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

// Fills every texel with its tile's picture: step is tiles per texel, so with tiles = 4 and R =
// 512, texel u samples X = x0 + (u + 0.5) / 128, and the fraction fx of X within its tile is
// mapped into the picture's inner window.
void lay_tiles(const ComposeSources& src, int x0, int z0, int tiles, int R, uint8_t* out) {
  const Terrain& t = *src.terrain;
  const int N = 1 << t.exponent;
  const float step = static_cast<float>(tiles) / R;
  // The level each tile picture is read at, found once per block.
  int level_of[kMaxTileTypes];
  std::fill(std::begin(level_of), std::end(level_of), -1);
  for (int v = 0; v < R; ++v) {
    const float Z = z0 + (v + 0.5f) * step;
    // Tile indices are clamped to the field, so texels past its edge repeat the border tile; fz
    // still comes from the unclamped Z.
    const int tj = std::clamp(static_cast<int>(std::floor(Z)), 0, N - 1);
    const float fz = Z - std::floor(Z);
    uint8_t* row = out + static_cast<size_t>(v) * R * 3;
    for (int u = 0; u < R; ++u) {
      const float X = x0 + (u + 0.5f) * step;
      const int ti = std::clamp(static_cast<int>(std::floor(X)), 0, N - 1);
      const float fx = X - std::floor(X);
      // With no tile map every tile is type 0; a type with no loaded picture, or an empty one, is
      // drawn as bare grey and never reaches the level cache.
      const int type = t.tilemap.empty() ? 0 : t.tilemap[static_cast<size_t>(tj) * N + ti];
      uint8_t* p = row + 3 * u;
      const SoftPicture* pic = type < static_cast<int>(src.tiles->size()) ? &(*src.tiles)[type] : nullptr;
      if (!pic || pic->empty()) {
        p[0] = p[1] = p[2] = kBareGround;
        continue;
      }
      int& level = level_of[type];
      if (level < 0) {
        const SoftMip& base = pic->levels[0];
        // The footprint is picture texels per output texel: the window spans 0.875 of the larger
        // side, so a 256-wide picture at step 1/128 gives 1.75, log2 about 0.81, and level 1.
        level = mip_level_for(kTileSpan * std::max(base.width, base.height) * step, static_cast<int>(pic->levels.size()));
      }
      float c[4];
      sample(pic->levels[level], pic->channels, kTileMargin + fx * kTileSpan, kTileMargin + fz * kTileSpan, c);
      p[0] = to_byte(c[0]), p[1] = to_byte(c[1]), p[2] = to_byte(c[2]);
    }
  }
}

void lay_decals(const ComposeSources& src, int x0, int z0, int tiles, int R, uint8_t* out, std::vector<int>& list) {
  const Terrain& t = *src.terrain;
  // Without the region index or the decal pictures the tiles stay as they are and decal_list is
  // left untouched.
  if (!src.regions || !src.decals) return;
  decals_for_area(*src.regions, x0, z0, tiles, list);
  const float texel = t.tile_size * tiles / R;  // feet
  // Decals are blended in list order, so a later one covers an earlier one.
  for (int k : list) {
    // An index is skipped unless both the terrain's decal list and the picture list hold it.
    if (k >= static_cast<int>(t.decals.size()) || k >= static_cast<int>(src.decals->size())) continue;
    const Decal& d = t.decals[k];
    const SoftPicture& pic = (*src.decals)[k];
    if (!decal_drawable(d) || pic.empty()) continue;
    float box[4];
    decal_bounds(d, box);
    // Texels whose centres may lie inside.
    const float ox = x0 * t.tile_size, oz = z0 * t.tile_size;
    // Solving ox + (u + 0.5) * texel = x for u gives the texels whose centres may fall in the
    // bounding box; floor and ceil widen the range, and its ends are clamped to the block, with
    // box[0] and box[2] on x and box[1] and box[3] on z.
    const int u0 = std::max(0, static_cast<int>(std::floor((box[0] - ox) / texel - 0.5f)));
    const int u1 = std::min(R - 1, static_cast<int>(std::ceil((box[2] - ox) / texel - 0.5f)));
    const int v0 = std::max(0, static_cast<int>(std::floor((box[1] - oz) / texel - 0.5f)));
    const int v1 = std::min(R - 1, static_cast<int>(std::ceil((box[3] - oz) / texel - 0.5f)));
    // An empty range means the decal's box misses this block.
    if (u0 > u1 || v0 > v1) continue;
    const float length = d.size * d.aspect;
    const SoftMip& base = pic.levels[0];
    // Picture texels per output texel along whichever axis is denser: the picture's width spans
    // d.size feet and its height spans length feet.
    const float footprint = texel * std::max(base.width / d.size, base.height / length);
    const SoftMip& m = pic.levels[mip_level_for(footprint, static_cast<int>(pic.levels.size()))];
    for (int v = v0; v <= v1; ++v) {
      const float wz = oz + (v + 0.5f) * texel - d.z;
      uint8_t* row = out + static_cast<size_t>(v) * R * 3;
      for (int u = u0; u <= u1; ++u) {
        const float wx = ox + (u + 0.5f) * texel - d.x;
        // Into the decal's own axes: across is its width, along its length.
        const float across = (wx * d.cos_angle - wz * d.sin_angle) / d.size + 0.5f;
        const float along = (wx * d.sin_angle + wz * d.cos_angle) / length + 0.5f;
        // The box range only bounds the turned rectangle; texels outside the rectangle are left
        // alone.
        if (across < 0 || across > 1 || along < 0 || along > 1) continue;
        // sample writes only pic.channels entries, so the rest start defined; a 3-channel picture
        // is treated as fully opaque.
        float c[4] = {0, 0, 0, 255};
        sample(m, pic.channels, across, along, c);
        const float a = pic.channels == 4 ? c[3] / 255.0f : 1.0f;
        uint8_t* p = row + 3 * u;
        for (int ch = 0; ch < 3; ++ch) p[ch] = to_byte(c[ch] * a + p[ch] * (1 - a));
      }
    }
  }
}

// Multiplies each texel by the shading grid, which has two samples per tile: sample i lies at tile
// i / 2, so J = 2 * Z for the texel's tile coordinate Z, using the same texel centres as
// lay_tiles. A grid of the wrong size leaves the colours unshaded.
void lay_shading(const Terrain& t, int x0, int z0, int tiles, int R, uint8_t* out, bool packed) {
  if (t.shading.size() != static_cast<size_t>(t.size) * t.size * 3) return;
  const float step = 2.0f * tiles / R;  // samples a texel
  // Holds one row of factors; compose_block_cpu rejects R above kComposeBufferSide, so a row
  // always fits.
  uint16_t k[kComposeBufferSide * 3];
  const int last = t.size - 1;
  for (int v = 0; v < R; ++v) {
    const float J = 2.0f * z0 + (v + 0.5f) * step;
    // Past the last sample, j0 and j1 both clamp to it and b is clamped to 1, so the edge value is
    // held.
    const int j0 = std::clamp(static_cast<int>(std::floor(J)), 0, last), j1 = std::min(j0 + 1, last);
    const float b = std::clamp(J - j0, 0.0f, 1.0f);
    for (int u = 0; u < R; ++u) {
      const float I = 2.0f * x0 + (u + 0.5f) * step;
      const int i0 = std::clamp(static_cast<int>(std::floor(I)), 0, last), i1 = std::min(i0 + 1, last);
      const float a = std::clamp(I - i0, 0.0f, 1.0f);
      const uint8_t* s00 = &t.shading[(static_cast<size_t>(j0) * t.size + i0) * 3];
      const uint8_t* s10 = &t.shading[(static_cast<size_t>(j0) * t.size + i1) * 3];
      const uint8_t* s01 = &t.shading[(static_cast<size_t>(j1) * t.size + i0) * 3];
      const uint8_t* s11 = &t.shading[(static_cast<size_t>(j1) * t.size + i1) * 3];
      for (int c = 0; c < 3; ++c) {
        const float top = s00[c] + a * (s10[c] - s00[c]);
        // Scaling by 256/255 maps shading 255 to k = 256, which doubles a channel, and shading 0
        // to 0; with k = 256 a channel of 100 becomes (25600 + 64) >> 7 = 200.
        const float bottom = s01[c] + a * (s11[c] - s01[c]);
        // Twice the half-scale shading, in 1/128ths.
        k[3 * u + c] = static_cast<uint16_t>(std::lround((top + b * (bottom - top)) * (256.0f / 255.0f)));
      }
    }
    // Each row is shaded as soon as its R factors are ready.
    uint8_t* row = out + static_cast<size_t>(v) * R * 3;
    // The factors are per channel: shade "pixels" of one channel each.
    if (packed)
      shade_pixels_packed(row, k, R);
    else
      shade_pixels_plain(row, k, R);
  }
}

}  // namespace

// Returns an empty picture for a zero size or too few pixel bytes. Grey images (1 or 2 channels)
// are spread to RGB; the alpha of a 4-channel result comes from the 4th source channel, the 2nd of
// grey-plus-alpha, or 255. The chain is halved down to 1 x 1, so 256 x 64 gives 9 levels ending 4
// x 1, 2 x 1, 1 x 1.
SoftPicture soft_picture(const Image& img, int channels) {
  SoftPicture p;
  if (img.width <= 0 || img.height <= 0 || img.channels <= 0 ||
      img.pixels.size() < static_cast<size_t>(img.width) * img.height * img.channels)
    return p;
  p.channels = channels;
  SoftMip base;
  base.width = img.width;
  base.height = img.height;
  base.pixels.resize(static_cast<size_t>(img.width) * img.height * channels);
  for (size_t k = 0; k < static_cast<size_t>(img.width) * img.height; ++k) {
    const uint8_t* in = &img.pixels[k * img.channels];
    uint8_t* o = &base.pixels[k * channels];
    const bool grey = img.channels < 3;
    for (int c = 0; c < 3; ++c) o[c] = grey ? in[0] : in[c];
    if (channels == 4) o[3] = img.channels == 4 ? in[3] : img.channels == 2 ? in[1] : 255;
  }
  p.levels.push_back(std::move(base));
  while (p.levels.back().width > 1 || p.levels.back().height > 1) p.levels.push_back(halve(p.levels.back(), channels));
  return p;
}

int mip_level_for(float footprint, int levels) {
  if (levels <= 1 || !(footprint > 0)) return 0;
  const float lambda = std::log2(footprint);
  if (!(lambda > 0.5f)) return 0;
  const int level = static_cast<int>(std::ceil(lambda + 0.5f)) - 1;
  return std::clamp(level, 0, levels - 1);
}

// Bad sizes or a missing terrain leave out untouched. Shading comes last so that it multiplies the
// decals as well as the tiles.
void compose_block_cpu(const ComposeSources& src, int x0, int z0, int tiles, int R, uint8_t* out, bool packed,
                       std::vector<int>& decal_list) {
  if (!src.terrain || R <= 0 || R > kComposeBufferSide || tiles <= 0) return;
  lay_tiles(src, x0, z0, tiles, R, out);
  lay_decals(src, x0, z0, tiles, R, out, decal_list);
  lay_shading(*src.terrain, x0, z0, tiles, R, out, packed);
}

void shade_pixels_plain(uint8_t* rgb, const uint16_t* k, int n) {
  // Adding 64 before the shift by 7 rounds to nearest; the min is needed because k up to 256 can
  // double a channel.
  for (int i = 0; i < 3 * n; ++i) rgb[i] = static_cast<uint8_t>(std::min((rgb[i] * k[i] + 64) >> 7, 255));
}

void shade_pixels_packed(uint8_t* rgb, const uint16_t* k, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(64);
  // Each step handles sixteen channel bytes, not pixels, with their 16 factors loaded as two
  // 8-lane halves; e.g. n = 10 gives 30 bytes, one vector step and 14 bytes for the scalar tail,
  // which uses the plain formula so the bytes match shade_pixels_plain.
  for (; i + 16 <= 3 * n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + i));
    const __m128i lo = _mm_unpacklo_epi8(bytes, zero), hi = _mm_unpackhi_epi8(bytes, zero);
    const __m128i klo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + i));
    const __m128i khi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + i + 8));
    // At most 255 * 256 + 64: the low 16 bits hold the whole product, and
    // the saturating pack gives the min with 255.
    const __m128i plo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(lo, klo), round), 7);
    const __m128i phi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(hi, khi), round), 7);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb + i), _mm_packus_epi16(plo, phi));
  }
#endif
  for (; i < 3 * n; ++i) rgb[i] = static_cast<uint8_t>(std::min((rgb[i] * k[i] + 64) >> 7, 255));
}

// Output row y reads source rows 2y and 2y + 1, and 6 * x steps over two RGB texels at a time.
void halve_rgb(const uint8_t* in, int side, uint8_t* out) {
  const int h = side / 2;
  for (int y = 0; y < h; ++y) {
    const uint8_t* r0 = in + static_cast<size_t>(2 * y) * side * 3;
    const uint8_t* r1 = r0 + static_cast<size_t>(side) * 3;
    uint8_t* o = out + static_cast<size_t>(y) * h * 3;
    for (int x = 0; x < h; ++x)
      for (int c = 0; c < 3; ++c)
        o[3 * x + c] = static_cast<uint8_t>((r0[6 * x + c] + r0[6 * x + 3 + c] + r1[6 * x + c] + r1[6 * x + 3 + c] + 2) >> 2);
  }
}
