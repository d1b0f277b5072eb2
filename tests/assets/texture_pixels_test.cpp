/*
 * Tests the preparation of texture pixels: resampling to power-of-two sizes, building mip chains
 * by box average or by keeping the largest alpha, cutting hand-made mip levels out of one packed
 * image, dropping large levels for a detail setting, and picking a border colour. Each test builds
 * its images directly in memory as width, height, channel count and a flat row-major byte vector.
 */
#include "assets/texture_pixels.h"

#include <gtest/gtest.h>

namespace {

// The product is formed in size_t, so the byte count is not first computed in int.
Image solid(int w, int h, int channels, uint8_t value) {
  Image img{w, h, channels, std::vector<uint8_t>(static_cast<size_t>(w) * h * channels, value)};
  return img;
}

TEST(PowerOfTwo, ResampledToTheNextPowerInEachDirection) {
  struct Case {
    int w, h, want_w, want_h;
  } cases[] = {{100, 50, 128, 64}, {128, 64, 128, 64}, {1, 1, 1, 1}, {3, 129, 4, 256}, {257, 2, 512, 2}};
  for (const Case& c : cases) {
    Image img = solid(c.w, c.h, 3, 7);
    resample_to_power_of_two(img);
    EXPECT_EQ(img.width, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(img.height, c.want_h) << c.w << "x" << c.h;
    EXPECT_EQ(img.pixels.size(), static_cast<size_t>(c.want_w) * c.want_h * 3);
  }
}

TEST(PowerOfTwo, NearestTexelKeepsTheCornersColours) {
  // Three texels are stretched to four by nearest sampling, so one texel is repeated and both end
  // texels keep their own values.
  Image img{3, 1, 1, {10, 20, 30}};
  resample_to_power_of_two(img);
  EXPECT_EQ(img.pixels, std::vector<uint8_t>({10, 10, 20, 30}));
}

TEST(MipChain, HalvesEachSideDownToOneByOne) {
  // Once a side reaches 1 it stays there while the other side keeps halving: 4 goes to 2 and then
  // 1, and 16 goes on to 1.
  MipChain chain = build_mip_chain(solid(16, 4, 4, 9), false);
  std::vector<std::pair<int, int>> sizes;
  for (const MipLevel& l : chain.levels) sizes.emplace_back(l.width, l.height);
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}}));
  for (const MipLevel& l : chain.levels) EXPECT_EQ(l.pixels.size(), static_cast<size_t>(l.width) * l.height * 4);
}

TEST(MipChain, BoxAverageKeepsTheMeanAtEveryLevel) {
  Image img{8, 8, 3, {}};
  // The values (i*37)%251 give an uneven pattern, so a level with wrongly weighted texels would
  // move the mean by more than 1.
  for (int i = 0; i < 8 * 8 * 3; ++i) img.pixels.push_back(static_cast<uint8_t>((i * 37) % 251));
  MipChain chain = build_mip_chain(img, false);
  auto mean = [](const MipLevel& l) {
    double s = 0;
    for (uint8_t v : l.pixels) s += v;
    return s / l.pixels.size();
  };
  for (const MipLevel& l : chain.levels) EXPECT_NEAR(mean(l), mean(chain.levels[0]), 1.0) << l.width;
}

TEST(MipChain, LargestAlphaKeepsAThinLineVisibleWhereTheAverageLosesIt) {
  // A one-texel vertical line of full alpha on a clear picture: a fence
  // post or a twig.
  Image img = solid(16, 16, 4, 0);
  // The alpha byte of column 5 in row y sits at index (y*16+5)*4+3.
  for (int y = 0; y < 16; ++y) img.pixels[(y * 16 + 5) * 4 + 3] = 255;
  const MipChain averaged = build_mip_chain(img, false), kept = build_mip_chain(img, true);
  auto max_alpha = [](const MipLevel& l) {
    int m = 0;
    for (size_t i = 3; i < l.pixels.size(); i += 4) m = std::max<int>(m, l.pixels[i]);
    return m;
  };
  for (size_t k = 0; k < kept.levels.size(); ++k) EXPECT_EQ(max_alpha(kept.levels[k]), 255) << "level " << k;
  // At level 3 (2x2) each texel covers 8 source columns, and only one of them carries the line.
  EXPECT_LT(max_alpha(averaged.levels[3]), 192) << "averaged, the line fades under the alpha test";
}

TEST(MipChain, CustomLevelsAreCutFromTheirPlaces) {
  // An 8-wide base of height 8 over a 4-tall strip: level 1 at (0, 8),
  // levels 2.. down the column at x = 4. Each texel holds its level number.
  Image img = solid(8, 12, 1, 255);
  auto fill = [&](int x0, int y0, int w, int h, uint8_t v) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) img.pixels[y * 8 + x] = v;
  };
  fill(0, 0, 8, 8, 0);
  fill(0, 8, 4, 4, 1);
  fill(4, 8, 2, 2, 2);
  fill(4, 10, 1, 1, 3);
  MipChain chain;
  ASSERT_TRUE(split_custom_mip_chain(img, chain));
  ASSERT_EQ(chain.levels.size(), 4u);
  for (size_t k = 0; k < chain.levels.size(); ++k) {
    EXPECT_EQ(chain.levels[k].width, 8 >> k);
    for (uint8_t v : chain.levels[k].pixels) EXPECT_EQ(v, k) << "level " << k;
  }
}

TEST(MipChain, CustomLevelsNeedAHeightOfThreeHalvesOfAPowerOfTwo) {
  MipChain chain;
  // 8x8 has no strip under the base, 13 and 18 are not 3/2 of the width 8, and a width of 6 is not
  // a power of two.
  for (auto [w, h] : {std::pair{8, 8}, {8, 13}, {6, 9}, {8, 18}}) EXPECT_FALSE(split_custom_mip_chain(solid(w, h, 3, 0), chain)) << w << "x" << h;
  EXPECT_TRUE(split_custom_mip_chain(solid(1, 3, 3, 0), chain)) << "a 1 x 2 base over its 1 x 1 level";
}

TEST(DetailDrop, DropsLargeLevelsOnlyWhileBothSidesExceed128) {
  struct Case {
    int w, h, detail, want_w;
  } cases[] = {{512, 512, 2, 128}, {256, 256, 2, 128}, {128, 128, 2, 128}, {1024, 64, 3, 1024},
               {1024, 1024, 0, 1024}, {2048, 2048, 10, 128}};
  for (const Case& c : cases) {
    MipChain chain = build_mip_chain(solid(c.w, c.h, 3, 0), false);
    drop_mip_levels(chain, c.detail);
    EXPECT_EQ(chain.levels[0].width, c.want_w) << c.w << "x" << c.h << " detail " << c.detail;
  }
}

TEST(BorderColour, IsTheMeanOfTheMostFrequentBorderClass) {
  // Sky blue along most of the border, a few dark pixels; the inside does
  // not count however much of it there is.
  Image img = solid(8, 8, 3, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* p = &img.pixels[(y * 8 + x) * 3];
      const bool border = x == 0 || y == 0 || x == 7 || y == 7;
      // Two border texels (x 3 on the top and bottom rows) have blue 230 instead of 226, and the
      // inside is 250.
      p[0] = border ? 100 : 250, p[1] = border ? 150 : 250, p[2] = border ? (x == 3 ? 230 : 226) : 250;
    }
  img.pixels[0] = img.pixels[1] = img.pixels[2] = 0;
  float c[4];
  border_colour(build_mip_chain(img, false).levels[0], 3, c);
  EXPECT_NEAR(c[0], 100 / 255.0, 1e-4);
  EXPECT_NEAR(c[1], 150 / 255.0, 1e-4);
  // A blue strictly between 226 and 230 shows that both blue shades are averaged into one class,
  // while the exact red and green show that the black corner is left out.
  EXPECT_GT(c[2], 226 / 255.0);
  EXPECT_LT(c[2], 230 / 255.0);
  EXPECT_EQ(c[3], 1.0f);
}

}  // namespace
