/*
 * Performs the CPU-side pixel work on byte buffers whose rows run top first, with channels bytes
 * per pixel. build_mip_chain halves the last level repeatedly through half_level, while
 * split_custom_mip_chain cuts levels out of one picture instead; drop_mip_levels then removes the
 * largest levels.
 */
#include "assets/texture_pixels.h"

#include <algorithm>

// The pixel bytes summed over every level.
long MipChain::bytes() const {
  long sum = 0;
  for (const MipLevel& l : levels) sum += static_cast<long>(l.pixels.size());
  return sum;
}

// n & (n - 1) clears the lowest set bit, so it is 0 only when one bit is set: 8 & 7 = 0, but 6 & 5
// = 4.
bool is_power_of_two(long n) { return n > 0 && (n & (n - 1)) == 0; }

// Any n up to 1 gives 1.
long next_power_of_two(long n) {
  long p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Each target texel takes the source texel at the floor of x * width / w; for a width of 3 going
// to 4, x = 0..3 reads 0, 0, 1, 2.
void resample_to_power_of_two(Image& img) {
  const long w = next_power_of_two(img.width), h = next_power_of_two(img.height);
  if (w == img.width && h == img.height) return;
  const int c = img.channels;
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * c);
  for (long y = 0; y < h; ++y) {
    const long sy = y * img.height / h;
    for (long x = 0; x < w; ++x) {
      const long sx = x * img.width / w;
      std::copy_n(&img.pixels[(static_cast<size_t>(sy) * img.width + sx) * c], c, &px[(static_cast<size_t>(y) * w + x) * c]);
    }
  }
  img.width = static_cast<int>(w);
  img.height = static_cast<int>(h);
  img.pixels = std::move(px);
}

namespace {

// Each channel is the rounded mean of its block, (sum + count / 2) / count; for values 1 and 2
// that gives (3 + 1) / 2 = 2.
MipLevel half_level(const MipLevel& src, int c, bool max_alpha) {
  MipLevel out;
  out.width = std::max(1, src.width / 2);
  out.height = std::max(1, src.height / 2);
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * c);
  // A side that is already 1 is not halved: its "2 x 2" block is 2 x 1.
  const int sx_step = src.width > 1 ? 2 : 1, sy_step = src.height > 1 ? 2 : 1;
  const int count = sx_step * sy_step;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int k = 0; k < c; ++k) {
        int sum = 0, most = 0;
        for (int dy = 0; dy < sy_step; ++dy)
          for (int dx = 0; dx < sx_step; ++dx) {
            const int v = src.pixels[(static_cast<size_t>(y * sy_step + dy) * src.width + x * sx_step + dx) * c + k];
            sum += v;
            most = std::max(most, v);
          }
        // Only the fourth channel of a 4-channel picture counts as alpha.
        const bool alpha = c == 4 && k == 3;
        out.pixels[(static_cast<size_t>(y) * out.width + x) * c + k] =
            static_cast<uint8_t>(alpha && max_alpha ? most : (sum + count / 2) / count);
      }
  return out;
}

}  // namespace

MipChain build_mip_chain(const Image& img, bool max_alpha) {
  MipChain chain;
  chain.channels = img.channels;
  chain.levels.push_back({img.width, img.height, img.pixels});
  while (chain.levels.back().width > 1 || chain.levels.back().height > 1)
    chain.levels.push_back(half_level(chain.levels.back(), img.channels, max_alpha));
  return chain;
}

// For an 8 x 12 picture the base is 8 x 8, level 1 is 4 x 4 at (0, 8), 2 x 2 is at (4, 8) and 1 x
// 1 is at (4, 10).
bool split_custom_mip_chain(const Image& img, MipChain& out) {
  if (img.height % 3 != 0) return false;
  const int w = img.width, h0 = img.height / 3 * 2;
  if (!is_power_of_two(w) || !is_power_of_two(h0)) return false;
  const int c = img.channels;
  auto cut = [&](int x0, int y0, int lw, int lh) {
    MipLevel l{lw, lh, std::vector<uint8_t>(static_cast<size_t>(lw) * lh * c)};
    for (int y = 0; y < lh; ++y)
      std::copy_n(&img.pixels[(static_cast<size_t>(y0 + y) * w + x0) * c], static_cast<size_t>(lw) * c,
                  &l.pixels[static_cast<size_t>(y) * lw * c]);
    return l;
  };
  out = MipChain{};
  out.channels = c;
  out.levels.push_back(cut(0, 0, w, h0));
  // A 1 x 1 base has no further levels.
  if (w == 1 && h0 == 1) return true;
  // Level 1 fits under the base at the left (w/2 wide, h0/2 tall); the rest
  // go down the column at x = w/2, which is at least as wide as each of them.
  int lw = std::max(1, w / 2), lh = std::max(1, h0 / 2);
  out.levels.push_back(cut(0, h0, lw, lh));
  int column_x = std::max(1, w / 2), y = h0;
  while (lw > 1 || lh > 1) {
    lw = std::max(1, lw / 2);
    lh = std::max(1, lh / 2);
    // A level that would run past the right or bottom edge of the picture fails the split.
    if (column_x + lw > w || y + lh > img.height) return false;
    out.levels.push_back(cut(column_x, y, lw, lh));
    y += lh;
  }
  return true;
}

// For a 1024-wide base and detail 5, the levels 1024, 512 and 256 are dropped and the drop stops
// with 128 on top; at least one level always remains.
int drop_mip_levels(MipChain& chain, int detail) {
  int dropped = 0;
  while (dropped < detail && chain.levels.size() > 1 && chain.levels[0].width > 128 && chain.levels[0].height > 128) {
    chain.levels.erase(chain.levels.begin());
    ++dropped;
  }
  return dropped;
}

// Corners are counted once, since the column pass skips the first and last rows. A tie between
// classes goes to the lowest class index, the first that max_element finds.
void border_colour(const MipLevel& level, int channels, float out[4]) {
  out[0] = out[1] = out[2] = 0;
  out[3] = 1;
  if (level.width <= 0 || level.height <= 0 || channels < 3) return;
  // Per class of 8 x 8 x 8: a count and the sums of the channels.
  std::vector<long> count(512, 0), sum(512 * 3, 0);
  auto take = [&](int x, int y) {
    const uint8_t* p = &level.pixels[(static_cast<size_t>(y) * level.width + x) * channels];
    // The class packs the top three bits of each channel; for example (255, 0, 0) becomes 7 << 6 =
    // 448.
    const int cls = (p[0] >> 5) << 6 | (p[1] >> 5) << 3 | p[2] >> 5;
    ++count[cls];
    for (int k = 0; k < 3; ++k) sum[cls * 3 + k] += p[k];
  };
  for (int x = 0; x < level.width; ++x) {
    take(x, 0);
    if (level.height > 1) take(x, level.height - 1);
  }
  for (int y = 1; y + 1 < level.height; ++y) {
    take(0, y);
    if (level.width > 1) take(level.width - 1, y);
  }
  const int best = static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
  for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(sum[best * 3 + k]) / (255.0f * count[best]);
}
