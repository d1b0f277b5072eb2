// Which ground texture blocks exist, which are up to date and which one to
// compose next. Around the camera, each ground texture level l (0..5) keeps
// a 4 x 4 window of blocks of 2^l x 2^l tiles, addressed toroidally (block
// column bx lives in slot bx & 3), so that moving the window only
// invalidates the blocks that came into view. Behind them, whole-field
// blocks of 64 x 64 tiles cover everything. A block is composed at most
// one per frame: never-composed whole-field blocks at once, then the
// invalid window blocks coarse levels first (nearest the camera first),
// then the stale blocks oldest change first. No GL here.
#pragma once
#include <cstdint>
#include <vector>

constexpr int kGroundLevels = 6;         // window levels 0..5
constexpr int kWholeFieldLevel = 6;      // "level" of the whole-field blocks
constexpr int kWholeFieldTiles = 64;     // tiles a side of a whole-field block

struct BlockSlot {
  int bx = -1, bz = -1;  // the block held (level units)
  bool valid = false;    // composed since it came into the window
  int stamp = 0;         // > 0: stale since that change; whole-field -1: never composed
};

// A block: its level (0..5, or kWholeFieldLevel) and its slot (0..15 in a
// window, or the whole-field block's index).
struct BlockRef {
  int level = -1, slot = -1;
  bool none() const { return level < 0; }
};

// A block's place on the field, in tiles.
struct BlockArea {
  int x0 = 0, z0 = 0, tiles = 0;
};

struct TerrainBlocks {
  int exponent = 0;
  int first_level = 0;  // g: the finest level kept
  int last_level = -1;  // the coarsest window level kept (< first_level: none)
  int whole_tiles = 0;  // tiles a side of a whole-field block (64, or the field when smaller)
  int whole_side = 0;   // whole-field blocks a side
  int origin[kGroundLevels][2] = {};
  BlockSlot window[kGroundLevels][16];
  std::vector<BlockSlot> whole;
  int change_stamp = 0;
  int camera_i = -1000000, camera_j = -1000000;
};

// Levels g..min(5, n - 2) get windows (a window needs four blocks a side);
// every whole-field block starts never composed.
void blocks_init(TerrainBlocks& b, int exponent, int ground_texture_detail);
bool blocks_level_kept(const TerrainBlocks& b, int level);

// Moves every window to the camera's sample position; blocks that came
// into view are invalid.
void blocks_follow_camera(TerrainBlocks& b, int camera_i, int camera_j);

// The next block to compose, or none. With `never_composed_only`, only a
// whole-field block never composed.
BlockRef blocks_next(const TerrainBlocks& b, bool never_composed_only = false);
// After composing: valid, not stale.
void blocks_composed(TerrainBlocks& b, BlockRef r);
// Blocks left to compose (invalid or stale).
int blocks_pending(const TerrainBlocks& b);

BlockSlot& blocks_slot(TerrainBlocks& b, BlockRef r);
const BlockSlot& blocks_slot(const TerrainBlocks& b, BlockRef r);
BlockArea blocks_area(const TerrainBlocks& b, BlockRef r);

// Stamps every valid block overlapping the inclusive sample rectangle with
// a new change stamp, unless it is stale already (it keeps its older
// stamp, so a block rutted every frame still comes up in turn).
void blocks_mark_stale(TerrainBlocks& b, int i0, int j0, int i1, int j1);

// The texture a drawn node of the mesh uses: the block of the finest kept
// level at least as large as the node whose window holds it and which is
// valid, else the whole-field block under it.
BlockRef blocks_for_node(const TerrainBlocks& b, int node_level, int x, int z);

// Ground texture memory: what the settings would make and what is kept.
struct GroundTexturePlan {
  int resolution = 0;        // texels a side of a window block
  int whole_resolution = 0;  // of a whole-field block
  int asked_resolution = 0;
  unsigned long asked_bytes = 0, bytes = 0;
  bool capped() const { return bytes < asked_bytes; }
};
// The cap on what the ground's block textures may take (bytes).
constexpr unsigned long kGroundTextureCap = 96ul << 20;
// Bytes of a square texture of `size` texels: 4 a texel (drivers keep RGB
// as RGBA), a third more with mipmaps.
unsigned long ground_texture_bytes(int size, bool mipmaps);
// Plans the block resolutions under the cap: the largest window block
// resolution that fits, with the whole-field blocks as large as they fit
// (from that resolution down to a quarter of it), never below 16 texels.
GroundTexturePlan plan_ground_textures(int exponent, int asked_resolution, const TerrainBlocks& b, int kinds,
                                       bool mipmaps, unsigned long cap = kGroundTextureCap);

// The low-detail textures: V x V squares of 384 samples, each with a
// margin of 64 samples around it (512 texels a side at most).
struct LowDetailSquare {
  int first_i = 0, first_j = 0;  // sample of texel (0, 0)
  int width = 0, height = 0;     // texels
  // Stale samples, as a rectangle of texels (x0 > x1: none).
  int dirty_x0 = 0, dirty_y0 = 0, dirty_x1 = -1, dirty_y1 = -1;
};
constexpr int kLowDetailSpan = 384, kLowDetailMargin = 64, kLowDetailSize = 512;
int low_detail_count(int exponent);  // V
std::vector<LowDetailSquare> low_detail_squares(int exponent);
// The square whose texture holds a block starting at tile (x0, z0).
int low_detail_for_block(int exponent, int x0, int z0);
void low_detail_mark_stale(std::vector<LowDetailSquare>& squares, int i0, int j0, int i1, int j1);

// Decals by region: an 8 x 8 grid over the field, each cell listing the
// decals whose bounds reach into it.
struct DecalRegions {
  int cell_tiles = 1;
  std::vector<std::vector<int>> cells;  // 64 lists
};
struct Decal;
// Whether a decal can be drawn at all: a positive finite size and aspect.
bool decal_drawable(const Decal& d);
// The decal's bounds on the ground (world x0, z0, x1, z1).
void decal_bounds(const Decal& d, float out[4]);
void decal_regions_build(DecalRegions& r, const std::vector<Decal>& decals, int exponent, float tile_size);
// The decals whose regions touch the tile area, ascending, each once.
void decals_for_area(const DecalRegions& r, int x0, int z0, int tiles, std::vector<int>& out);
