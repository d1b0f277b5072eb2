/*
 * Keeps the bookkeeping of the ground texture blocks and related layouts, with no GL calls.
 * blocks_init sizes the per-level windows and the whole-field grid. Each frame
 * blocks_follow_camera realigns the windows, edits call blocks_mark_stale, and the composer
 * repeats blocks_next, composes the block, then calls blocks_composed. The mesh drawer asks
 * blocks_for_node which texture a node uses. Positions come in samples, two per tile, while blocks
 * are addressed in tiles. The file also plans texture memory under a cap, lays out the low-detail
 * squares with their stale rectangles, and indexes decals on an 8 x 8 grid.
 */
#include "render/terrain_blocks.h"

#include <algorithm>
#include <cmath>

#include "render/terrain_lod.h"
#include "track/terrain.h"

namespace {

// Intervals are inclusive, so sharing one end counts as overlapping.
bool overlaps(int a0, int a1, int b0, int b1) { return a0 <= b1 && b0 <= a1; }

// The low two bits of each coordinate give the slot. For example, block (5, 6) lives in slot 2 * 4
// + 1 = 9.
int slot_of(int bx, int bz) { return (bz & 3) * 4 + (bx & 3); }

}  // namespace

void blocks_init(TerrainBlocks& b, int exponent, int ground_texture_detail) {
  b = TerrainBlocks();
  b.exponent = exponent;
  // A detail above last_level leaves no window levels at all, and every level loop below then runs
  // empty.
  b.first_level = std::clamp(ground_texture_detail, 0, 10);
  b.last_level = std::min(kGroundLevels - 1, exponent - 2);
  const int N = 1 << exponent;
  // Example: exponent 8 gives 256 tiles a side and 4 x 4 whole-field blocks of 64. Exponent 5
  // gives a single block of 32.
  b.whole_tiles = std::min(kWholeFieldTiles, N);
  b.whole_side = N / b.whole_tiles;
  b.whole.resize(static_cast<size_t>(b.whole_side) * b.whole_side);
  for (int k = 0; k < static_cast<int>(b.whole.size()); ++k) {
    b.whole[k].bx = k % b.whole_side;
    b.whole[k].bz = k / b.whole_side;
    // -1 marks a block as never composed, which blocks_next serves before anything else.
    b.whole[k].stamp = -1;
  }
}

bool blocks_level_kept(const TerrainBlocks& b, int level) {
  return level >= b.first_level && level <= b.last_level;
}

void blocks_follow_camera(TerrainBlocks& b, int camera_i, int camera_j) {
  b.camera_i = camera_i;
  b.camera_j = camera_j;
  for (int l = b.first_level; l <= b.last_level; ++l) {
    const int ox = lod_window_origin(b.exponent, l, camera_i), oz = lod_window_origin(b.exponent, l, camera_j);
    b.origin[l][0] = ox;
    b.origin[l][1] = oz;
    for (int sz = 0; sz < 4; ++sz) {
      for (int sx = 0; sx < 4; ++sx) {
        // The window covers blocks ox..ox + 3, and slot sx holds the one among them whose low bits
        // equal sx. Example: with ox 5, slot 0 holds block 5 + ((0 - 5) & 3) = 8.
        const int bx = ox + ((sx - ox) & 3), bz = oz + ((sz - oz) & 3);
        BlockSlot& s = b.window[l][sz * 4 + sx];
        // A slot still holding the same block keeps its state; any other slot is reset to invalid
        // and not stale.
        if (s.bx == bx && s.bz == bz) continue;
        s = BlockSlot();
        s.bx = bx;
        s.bz = bz;
      }
    }
  }
}

// r must not be none(): its level of -1 would index outside the window array.
BlockSlot& blocks_slot(TerrainBlocks& b, BlockRef r) {
  return r.level == kWholeFieldLevel ? b.whole[r.slot] : b.window[r.level][r.slot];
}
const BlockSlot& blocks_slot(const TerrainBlocks& b, BlockRef r) {
  return r.level == kWholeFieldLevel ? b.whole[r.slot] : b.window[r.level][r.slot];
}

BlockArea blocks_area(const TerrainBlocks& b, BlockRef r) {
  const BlockSlot& s = blocks_slot(b, r);
  if (r.level == kWholeFieldLevel) return {s.bx * b.whole_tiles, s.bz * b.whole_tiles, b.whole_tiles};
  // Example: a level-3 block at bx 5 covers tiles 40..47.
  return {s.bx << r.level, s.bz << r.level, 1 << r.level};
}

BlockRef blocks_next(const TerrainBlocks& b, bool never_composed_only) {
  for (int k = 0; k < static_cast<int>(b.whole.size()); ++k)
    if (b.whole[k].stamp < 0) return {kWholeFieldLevel, k};
  if (never_composed_only) return {};
  // Invalid window blocks, coarse levels first, nearest the camera first.
  const double ci = b.camera_i * 0.5, cj = b.camera_j * 0.5;  // tiles
  for (int l = b.last_level; l >= b.first_level; --l) {
    int best = -1;
    double best_d = 0;
    for (int k = 0; k < 16; ++k) {
      const BlockSlot& s = b.window[l][k];
      if (s.valid) continue;
      const double dx = (s.bx + 0.5) * (1 << l) - ci, dz = (s.bz + 0.5) * (1 << l) - cj;
      const double d = dx * dx + dz * dz;
      // With a strict <, the lower slot wins a tie.
      if (best < 0 || d < best_d) best = k, best_d = d;
    }
    if (best >= 0) return {l, best};
  }
  // The oldest change; among equal stamps the coarser block.
  BlockRef oldest;
  int stamp = 0;
  auto consider = [&](int level, int slot, const BlockSlot& s) {
    if (s.stamp > 0 && (stamp == 0 || s.stamp < stamp)) stamp = s.stamp, oldest = {level, slot};
  };
  for (int k = 0; k < static_cast<int>(b.whole.size()); ++k) consider(kWholeFieldLevel, k, b.whole[k]);
  for (int l = b.last_level; l >= b.first_level; --l)
    for (int k = 0; k < 16; ++k) consider(l, k, b.window[l][k]);
  return oldest;
}

void blocks_composed(TerrainBlocks& b, BlockRef r) {
  BlockSlot& s = blocks_slot(b, r);
  s.valid = true;
  // For a whole-field block this also clears the never-composed -1.
  s.stamp = 0;
}

int blocks_pending(const TerrainBlocks& b) {
  int pending = 0;
  for (const BlockSlot& s : b.whole) pending += s.stamp != 0;
  for (int l = b.first_level; l <= b.last_level; ++l)
    for (const BlockSlot& s : b.window[l]) pending += !s.valid || s.stamp > 0;
  return pending;
}

// Each call takes a new stamp, and coordinates are samples. A block's span includes its far edge
// sample, so an edit on a shared edge stales both neighbours. Example: at level 2 the side is 8
// samples, so block 3 spans 24..32.
void blocks_mark_stale(TerrainBlocks& b, int i0, int j0, int i1, int j1) {
  const int stamp = ++b.change_stamp;
  const int ws = 2 * b.whole_tiles;  // samples a side
  for (BlockSlot& s : b.whole) {
    // Only composed, fresh whole-field blocks take the stamp; never-composed ones keep -1.
    if (s.stamp == 0 && overlaps(s.bx * ws, (s.bx + 1) * ws, i0, i1) && overlaps(s.bz * ws, (s.bz + 1) * ws, j0, j1))
      s.stamp = stamp;
  }
  for (int l = b.first_level; l <= b.last_level; ++l) {
    const int side = 2 << l;
    for (BlockSlot& s : b.window[l]) {
      if (!s.valid || s.stamp != 0) continue;
      if (overlaps(s.bx * side, (s.bx + 1) * side, i0, i1) && overlaps(s.bz * side, (s.bz + 1) * side, j0, j1))
        s.stamp = stamp;
    }
  }
}

BlockRef blocks_for_node(const TerrainBlocks& b, int node_level, int x, int z) {
  // node_level counts down from the whole field. Example: exponent 8 and node level 6 give nodes
  // of 4 tiles, so node (3, 5) starts at tile (12, 20). At level 2 that is block (3, 5), found in
  // slot_of = 7.
  const int size_level = b.exponent - node_level;  // the node is 2^size_level tiles a side
  const int tx = x << size_level, tz = z << size_level;
  for (int l = std::max(b.first_level, size_level); l <= b.last_level; ++l) {
    const int bx = tx >> l, bz = tz >> l;
    const int k = slot_of(bx, bz);
    const BlockSlot& s = b.window[l][k];
    // The slot may hold a different block with the same low bits, so its coordinates are checked
    // as well as its validity.
    if (s.valid && s.bx == bx && s.bz == bz) return {l, k};
  }
  if (b.whole.empty()) return {};
  // The index is clamped to the last block for tiles beyond the grid.
  const int wx = std::min(tx / b.whole_tiles, b.whole_side - 1), wz = std::min(tz / b.whole_tiles, b.whole_side - 1);
  return {kWholeFieldLevel, wz * b.whole_side + wx};
}

unsigned long ground_texture_bytes(int size, bool mipmaps) {
  const unsigned long base = 4ul * static_cast<unsigned long>(size) * static_cast<unsigned long>(size);
  // Example: 256 texels take 262144 bytes, or 262144 + 87381 = 349525 with mipmaps.
  return mipmaps ? base + base / 3 : base;
}

GroundTexturePlan plan_ground_textures(int exponent, int asked_resolution, const TerrainBlocks& b, int kinds,
                                       bool mipmaps, unsigned long cap) {
  (void)exponent;
  // max(0, ...) gives zero window blocks when no level is kept.
  const unsigned long window_blocks = 16ul * static_cast<unsigned long>(std::max(0, b.last_level - b.first_level + 1));
  const unsigned long whole_blocks = b.whole.size();
  auto bytes = [&](int r, int rw) {
    return static_cast<unsigned long>(kinds) *
           (window_blocks * ground_texture_bytes(r, mipmaps) + whole_blocks * ground_texture_bytes(rw, mipmaps));
  };
  GroundTexturePlan p;
  p.asked_resolution = asked_resolution;
  p.resolution = p.whole_resolution = asked_resolution;
  p.asked_bytes = p.bytes = bytes(p.resolution, p.whole_resolution);
  constexpr int kSmallest = 16;
  // The largest near resolution that fits, each with the far ground as
  // sharp as it can stay (down to a quarter of the near).
  for (int r = asked_resolution; r >= kSmallest; r /= 2) {
    for (int rw = r; rw >= std::max(kSmallest, r / 4); rw /= 2) {
      p.resolution = r, p.whole_resolution = rw;
      p.bytes = bytes(r, rw);
      if (p.bytes <= cap) return p;
    }
  }
  return p;
}

int low_detail_count(int exponent) {
  const int N = 1 << exponent, size = 2 * N + 1;
  // Example: exponent 10 gives (16 + 2) / 3 = 6, and 2049 samples need ceil(2049 / 384) = 6
  // squares, so V is 6.
  int v = ((2 * N / 128) + 2) / 3;
  // Every sample in some square, however small the field.
  v = std::max(v, (size + kLowDetailSpan - 1) / kLowDetailSpan);
  return std::max(v, 1);
}

std::vector<LowDetailSquare> low_detail_squares(int exponent) {
  const int V = low_detail_count(exponent);
  const int size = (2 << exponent) + 1;
  std::vector<LowDetailSquare> squares(static_cast<size_t>(V) * V);
  auto extent = [&](int a) {
    const int first = a * kLowDetailSpan - kLowDetailMargin;
    // Every square but the last is the full 512 texels.
    if (a < V - 1) return kLowDetailSize;
    int e = 1;
    while (e < size - first && e < kLowDetailSize) e *= 2;
    return e;
  };
  for (int b = 0; b < V; ++b) {
    for (int a = 0; a < V; ++a) {
      LowDetailSquare& s = squares[static_cast<size_t>(b) * V + a];
      s.first_i = a * kLowDetailSpan - kLowDetailMargin;
      s.first_j = b * kLowDetailSpan - kLowDetailMargin;
      s.width = extent(a);
      s.height = extent(b);
    }
  }
  return squares;
}

int low_detail_for_block(int exponent, int x0, int z0) {
  const int V = low_detail_count(exponent);
  // Tiles are doubled to samples, and blocks past the last square are clamped into it.
  const int a = std::min(2 * x0 / kLowDetailSpan, V - 1), b = std::min(2 * z0 / kLowDetailSpan, V - 1);
  return b * V + a;
}

void low_detail_mark_stale(std::vector<LowDetailSquare>& squares, int i0, int j0, int i1, int j1) {
  for (LowDetailSquare& s : squares) {
    // The sample rectangle is moved into the square's texel frame and clipped to the square.
    const int x0 = std::max(i0 - s.first_i, 0), x1 = std::min(i1 - s.first_i, s.width - 1);
    const int y0 = std::max(j0 - s.first_j, 0), y1 = std::min(j1 - s.first_j, s.height - 1);
    if (x0 > x1 || y0 > y1) continue;
    // An empty dirty rectangle is replaced outright; otherwise the two are merged into their
    // bounding rectangle.
    if (s.dirty_x0 > s.dirty_x1) {
      s.dirty_x0 = x0, s.dirty_y0 = y0, s.dirty_x1 = x1, s.dirty_y1 = y1;
    } else {
      s.dirty_x0 = std::min(s.dirty_x0, x0), s.dirty_y0 = std::min(s.dirty_y0, y0);
      s.dirty_x1 = std::max(s.dirty_x1, x1), s.dirty_y1 = std::max(s.dirty_y1, y1);
    }
  }
}

bool decal_drawable(const Decal& d) {
  // Position and angle must be finite too, so NaN bounds never reach the grid.
  return std::isfinite(d.size) && std::isfinite(d.aspect) && d.size > 0 && d.aspect > 0 && std::isfinite(d.x) &&
         std::isfinite(d.z) && std::isfinite(d.sin_angle) && std::isfinite(d.cos_angle);
}

void decal_bounds(const Decal& d, float out[4]) {
  const float hw = 0.5f * d.size, hl = 0.5f * d.size * d.aspect;
  const float c = std::fabs(d.cos_angle), s = std::fabs(d.sin_angle);
  // These are the axis-aligned extents of the rotated rectangle. Example: size 2, aspect 2 at sin
  // 1, cos 0 give ex = 2 and ez = 1.
  const float ex = c * hw + s * hl, ez = s * hw + c * hl;
  out[0] = d.x - ex, out[1] = d.z - ez, out[2] = d.x + ex, out[3] = d.z + ez;
}

void decal_regions_build(DecalRegions& r, const std::vector<Decal>& decals, int exponent, float tile_size) {
  const int N = 1 << exponent;
  r.cell_tiles = std::max(1, N / 8);
  r.cells.assign(64, {});
  const float cell = tile_size * r.cell_tiles;
  // A zero, negative or NaN tile size leaves all 64 lists empty.
  if (!(cell > 0)) return;
  auto cell_of = [cell](float v) {
    const float c = std::floor(v / cell);
    // Clamping puts decals that reach past the field into the edge cells.
    return static_cast<int>(std::clamp(c, 0.0f, 7.0f));
  };
  for (int k = 0; k < static_cast<int>(decals.size()); ++k) {
    if (!decal_drawable(decals[k])) continue;
    float box[4];
    decal_bounds(decals[k], box);
    for (int cz = cell_of(box[1]); cz <= cell_of(box[3]); ++cz)
      for (int cx = cell_of(box[0]); cx <= cell_of(box[2]); ++cx) r.cells[cz * 8 + cx].push_back(k);
  }
}

void decals_for_area(const DecalRegions& r, int x0, int z0, int tiles, std::vector<int>& out) {
  out.clear();
  // Regions that were never built yield an empty list.
  if (r.cells.size() != 64) return;
  const int c0x = std::clamp(x0 / r.cell_tiles, 0, 7), c1x = std::clamp((x0 + tiles - 1) / r.cell_tiles, 0, 7);
  const int c0z = std::clamp(z0 / r.cell_tiles, 0, 7), c1z = std::clamp((z0 + tiles - 1) / r.cell_tiles, 0, 7);
  for (int cz = c0z; cz <= c1z; ++cz)
    for (int cx = c0x; cx <= c1x; ++cx) out.insert(out.end(), r.cells[cz * 8 + cx].begin(), r.cells[cz * 8 + cx].end());
  // A decal spanning several cells appears once per cell, hence the sort and unique.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}
