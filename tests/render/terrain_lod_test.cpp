// The ground's mesh and texture blocks without GL: the split marking never
// leaves a crack, the texture windows follow the camera and clamp to the
// field, blocks are composed coarse first and stale ones oldest first, the
// CPU composition (plain and packed) paints tiles, decals and shading, the
// ground textures stay under their memory cap, and fields smaller than the
// windows, a detail of 0, tiny tile pictures and decals of size 0 are all
// drawn without a fault.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "render/terrain_blocks.h"
#include "render/terrain_compose_cpu.h"
#include "render/terrain_lod.h"
#include "track/terrain.h"

namespace {

// A bumpy field of 2^n tiles a side, every tile of type 0 (or a
// checkerboard of types 0 and 1), lit evenly at half scale.
Terrain bumpy_field(int n, unsigned seed, float detail = 0.125f / 70) {
  Terrain t;
  t.exponent = n;
  t.size = (2 << n) + 1;
  t.spacing = 2;
  t.tile_size = 4;
  t.world_size = static_cast<float>(2 << n) * t.spacing;
  t.detail = detail;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> bump(-1, 1);
  t.heights.resize(static_cast<size_t>(t.size) * t.size);
  for (int j = 0; j < t.size; ++j)
    for (int i = 0; i < t.size; ++i)
      t.heights[static_cast<size_t>(j) * t.size + i] = 8 * std::sin(i * 0.05f) * std::cos(j * 0.07f) + 0.3f * bump(rng);
  t.hmin = -9, t.hmax = 9;
  t.shading.assign(static_cast<size_t>(t.size) * t.size * 3, 128);
  const int N = 1 << n;
  t.tile_count = 2;
  t.tile_types.resize(256);
  t.tilemap.resize(static_cast<size_t>(N) * N);
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) t.tilemap[static_cast<size_t>(j) * N + i] = (i + j) & 1;
  return t;
}

SoftPicture plain_picture(int w, int h, uint8_t r, uint8_t g, uint8_t b, int channels = 3, uint8_t a = 255) {
  Image img;
  img.width = w, img.height = h, img.channels = channels;
  for (int k = 0; k < w * h; ++k) {
    img.pixels.push_back(r), img.pixels.push_back(g), img.pixels.push_back(b);
    if (channels == 4) img.pixels.push_back(a);
  }
  return soft_picture(img, channels);
}

TEST(TerrainLod, SplitMarkingNeverLeavesACrackAndKeepsAncestorsSplit) {
  std::mt19937 rng(7);
  for (int n : {1, 3, 6, 8}) {
    for (float detail : {0.125f / 70, 0.0f, 1e-5f, 1.0f}) {
      Terrain t = bumpy_field(n, 11 + n, detail);
      TerrainLod lod;
      lod_init(lod, t);
      ASSERT_EQ(lod.rebuilds_completed, 1);
      for (float d : lod.distance) ASSERT_TRUE(std::isfinite(d)) << "n " << n << " detail " << detail;
      std::uniform_real_distribution<float> where(-0.2f * t.world_size, 1.2f * t.world_size);
      for (int trial = 0; trial < 12; ++trial) {
        const float x = where(rng), z = where(rng);
        lod_mark_splits(lod, x, z, t.spacing);
        EXPECT_EQ(lod_check_cracks(lod), 0) << "n " << n << " detail " << detail << " at " << x << ", " << z;
        for (int L = 1; L <= n; ++L)
          for (int zz = 0; zz < (1 << L); ++zz)
            for (int xx = 0; xx < (1 << L); ++xx)
              if (lod_is_split(lod, L, xx, zz)) {
                ASSERT_TRUE(lod_is_split(lod, L - 1, xx >> 1, zz >> 1));
              }
      }
    }
  }
}

TEST(TerrainLod, TheBudgetedRebuildEndsWithTheDistancesOfAWholeOne) {
  Terrain t = bumpy_field(6, 3);
  TerrainLod whole, budgeted;
  lod_init(whole, t);
  lod_init(budgeted, t);
  // The ground changes: both rebuild, one all at once, one 500 units a frame.
  t.heights[1000] += 5;
  ++t.change_count;
  lod_rebuild_step(whole, t, -1);
  int frames = 0;
  while (budgeted.rebuilds_completed < 2 && frames < 100000) {
    EXPECT_LE(lod_rebuild_step(budgeted, t, 500), 500 + 10 + (2 << 6) + 1);
    ++frames;
  }
  EXPECT_GT(frames, 10);
  EXPECT_EQ(budgeted.distance, whole.distance);
}

TEST(TerrainLod, WindowsClampToTheFieldForACameraAnywhere) {
  struct Case {
    int exponent, level, camera, origin;
  } cases[] = {
      {8, 0, -1000, 0},         {8, 0, 100000, 252},   {8, 5, 100000, 4},  {8, 5, -5, 0},
      {8, 2, 200, 23},          {3, 2, 10, 0},         {1, 0, 3, 0},       {8, 0, 2147483000, 252},
      {8, 0, -2147483000, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lod_window_origin(c.exponent, c.level, c.camera), c.origin)
        << c.exponent << " " << c.level << " " << c.camera;
  }
}

TEST(TerrainBlocks, OnlyLevelsFromTheDetailUpAreKeptAndNearNodesUseTheFinest) {
  TerrainBlocks b;
  blocks_init(b, 8, 4);
  EXPECT_FALSE(blocks_level_kept(b, 3));
  EXPECT_TRUE(blocks_level_kept(b, 4));
  EXPECT_TRUE(blocks_level_kept(b, 5));
  blocks_follow_camera(b, 250, 250);
  int composed = 0;
  for (BlockRef r = blocks_next(b); !r.none(); r = blocks_next(b), ++composed) {
    EXPECT_TRUE(r.level == kWholeFieldLevel || r.level >= 4) << r.level;
    blocks_composed(b, r);
  }
  EXPECT_EQ(composed, 16 + 2 * 16);
  // A tile node under the camera takes its level-4 block.
  const BlockRef near = blocks_for_node(b, 8, 125, 125);
  EXPECT_EQ(near.level, 4);
  // A node of 32 tiles in the far corner, outside every window: whole field.
  EXPECT_EQ(blocks_for_node(b, 3, 0, 0).level, kWholeFieldLevel);
}

TEST(TerrainBlocks, WholeFieldFirstThenCoarseLevelsThenTheOldestChange) {
  TerrainBlocks b;
  blocks_init(b, 8, 0);
  blocks_follow_camera(b, 256, 256);
  std::vector<int> levels;
  for (BlockRef r = blocks_next(b); !r.none(); r = blocks_next(b)) {
    levels.push_back(r.level);
    blocks_composed(b, r);
  }
  ASSERT_EQ(levels.size(), 16u + 6 * 16);
  for (size_t k = 0; k < 16; ++k) EXPECT_EQ(levels[k], kWholeFieldLevel);
  for (size_t k = 17; k < levels.size(); ++k) EXPECT_LE(levels[k], levels[k - 1]) << "coarse first";
  // A rut at the camera, then another: the first one's blocks come back
  // first, coarse ones first among equal stamps.
  blocks_mark_stale(b, 250, 250, 252, 252);
  blocks_mark_stale(b, 262, 262, 264, 264);
  std::vector<int> order;
  for (BlockRef r = blocks_next(b); !r.none(); r = blocks_next(b)) {
    order.push_back(blocks_slot(b, r).stamp * 10 + (r.level == kWholeFieldLevel ? 6 : r.level));
    const BlockArea a = blocks_area(b, r);
    EXPECT_TRUE(a.x0 * 2 <= 264 && (a.x0 + a.tiles) * 2 >= 250) << "a block away from both ruts";
    blocks_composed(b, r);
  }
  // At least a whole-field block and a block of every level for each rut.
  ASSERT_GE(order.size(), 14u);
  EXPECT_EQ(order.front(), 16) << "the first rut's whole-field block";
  for (size_t k = 1; k < order.size(); ++k) {
    EXPECT_GE(order[k] / 10, order[k - 1] / 10) << "oldest first";
    if (order[k] / 10 == order[k - 1] / 10) {
      EXPECT_LE(order[k] % 10, order[k - 1] % 10) << "coarse first";
    }
  }
  EXPECT_EQ(blocks_pending(b), 0);
}

TEST(TerrainBlocks, FieldsSmallerThanTheWindowsGetWholeFieldBlocksOnly) {
  for (int n = 0; n <= 7; ++n) {
    SCOPED_TRACE(n);
    Terrain t = bumpy_field(n, 5);
    TerrainBlocks b;
    blocks_init(b, n, 0);
    blocks_follow_camera(b, t.size / 2, t.size / 2);
    const int N = 1 << n;
    int composed = 0;
    std::vector<SoftPicture> tiles = {plain_picture(8, 8, 200, 100, 50), plain_picture(8, 8, 50, 100, 200)};
    std::vector<uint8_t> out(64 * 64 * 3);
    std::vector<int> scratch;
    for (BlockRef r = blocks_next(b); !r.none(); r = blocks_next(b), ++composed) {
      const BlockArea a = blocks_area(b, r);
      ASSERT_GT(a.tiles, 0);
      ASSERT_LE(a.x0 + a.tiles, N);
      ASSERT_LE(a.z0 + a.tiles, N);
      ComposeSources src{&t, &tiles, nullptr, nullptr};
      compose_block_cpu(src, a.x0, a.z0, a.tiles, 64, out.data(), false, scratch);
      blocks_composed(b, r);
    }
    EXPECT_GT(composed, 0);
    EXPECT_EQ(b.whole_tiles * b.whole_side, N);
    const std::vector<LowDetailSquare> low = low_detail_squares(n);
    for (const LowDetailSquare& s : low) {
      EXPECT_GT(s.width, 0);
      EXPECT_LE(s.width, kLowDetailSize);
    }
    // Every sample lies in the square that covers it.
    const int last = low_detail_for_block(n, N - 1, N - 1);
    const LowDetailSquare& s = low[last];
    EXPECT_GE(t.size - 1 - s.first_i, 0);
    EXPECT_LT(t.size - 1 - s.first_i, s.width);
  }
}

TEST(TerrainCompose, TilesDecalsAndShadingLandWhereTheyBelong) {
  Terrain t = bumpy_field(4, 9);
  // Twice-full light on the left half of the field, half on the right.
  for (int j = 0; j < t.size; ++j)
    for (int i = 0; i < t.size; ++i)
      for (int c = 0; c < 3; ++c) t.shading[(static_cast<size_t>(j) * t.size + i) * 3 + c] = i < t.size / 2 ? 255 : 64;
  Decal d;
  d.x = 20, d.z = 20, d.size = 8, d.aspect = 1, d.angle = 0;
  Decal empty = d;
  empty.size = 0;  // never drawn
  Decal nan_decal = d;
  nan_decal.aspect = NAN;
  t.decals = {d, empty, nan_decal};
  std::vector<SoftPicture> tiles = {plain_picture(16, 16, 100, 100, 100), plain_picture(1, 1, 100, 0, 0)};
  std::vector<SoftPicture> decals = {plain_picture(4, 4, 0, 0, 100, 4, 255), plain_picture(4, 4, 0, 100, 0, 4),
                                     plain_picture(4, 4, 0, 100, 0, 4)};
  DecalRegions regions;
  decal_regions_build(regions, t.decals, t.exponent, t.tile_size);
  std::vector<int> list;
  decals_for_area(regions, 0, 0, 16, list);
  EXPECT_EQ(list, std::vector<int>{0}) << "size 0 and NaN decals are in no region";
  const int R = 64;
  std::vector<uint8_t> plain(R * R * 3), packed(R * R * 3);
  ComposeSources src{&t, &tiles, &decals, &regions};
  compose_block_cpu(src, 0, 0, 16, R, plain.data(), false, list);
  compose_block_cpu(src, 0, 0, 16, R, packed.data(), true, list);
  EXPECT_EQ(plain, packed) << "the packed routine gives the same bytes";
  auto at = [&](int u, int v) { return &plain[(static_cast<size_t>(v) * R + u) * 3]; };
  // Tiles of type 1 (a 1 x 1 picture) on the left, lit twice, and on the
  // right at half light; one of type 0 beside.
  const uint8_t* red_left = at(2, 6);  // tile (0, 1)
  const uint8_t* red_right = at(R - 3, R - 7);  // tile (15, 14)
  const uint8_t* grey_left = at(2, 2);  // tile (0, 0)
  EXPECT_EQ(red_left[0], 200);
  EXPECT_EQ(red_left[1], 0);
  EXPECT_EQ(red_right[0], 50);
  EXPECT_EQ(grey_left[1], 200);
  // The decal at (20, 20) feet: tile 5, texel 20; blue, shaded twice.
  const uint8_t* decal = at(20, 20);
  EXPECT_EQ(decal[0], 0);
  EXPECT_EQ(decal[2], 200);
}

TEST(TerrainMemory, TheHighDetailGroundIsCappedAndSaysWhatItWouldHaveTaken) {
  TerrainBlocks b;
  blocks_init(b, 8, 0);
  // 1024 x 1024 blocks with normal and specular textures and mipmaps: far
  // past a gigabyte.
  const GroundTexturePlan high = plan_ground_textures(8, 1024, b, 3, true);
  EXPECT_GT(high.asked_bytes, 1ul << 30);
  EXPECT_TRUE(high.capped());
  EXPECT_LE(high.bytes, kGroundTextureCap);
  EXPECT_GE(high.resolution, 128) << "the near ground keeps detail";
  EXPECT_LE(high.whole_resolution, high.resolution);
  // And no larger near resolution would have fitted, even with the far
  // ground at a quarter of it.
  const unsigned long twice = 3 * (96 * ground_texture_bytes(2 * high.resolution, true) +
                                   16 * ground_texture_bytes(high.resolution / 2, true));
  EXPECT_GT(twice, kGroundTextureCap);
  // The defaults fit as asked.
  const GroundTexturePlan normal = plan_ground_textures(8, 64, b, 1, true);
  EXPECT_FALSE(normal.capped());
  EXPECT_EQ(normal.resolution, 64);
}

}  // namespace
