// The ground's level of detail: a quadtree over the height field whose
// finest nodes are single tiles. Each node has a split distance, from how
// far its fan of four triangles strays from the samples it covers and from
// its size; parents are raised so that a parent always splits before a
// child of it or of a neighbour needs to, which keeps neighbouring drawn
// nodes within one level of each other (no cracks). The distances are
// rebuilt a budget at a time while the game runs, and each frame marks the
// nodes to split around the camera. No GL here.
//
// Node (L, x, z) of level L (2^L x 2^L nodes) covers the tiles
// x * 2^(n-L) .. (x+1) * 2^(n-L) - 1 (and likewise in z); its corners and
// centre are samples. It is stored at index (4^L - 1) / 3 + z * 2^L + x.
#pragma once
#include <cstdint>
#include <vector>

struct Terrain;

inline int lod_node_index(int level, int x, int z) { return ((1 << (2 * level)) - 1) / 3 + (z << level) + x; }
inline int lod_node_count(int exponent) { return ((1 << (2 * (exponent + 1))) - 1) / 3; }

// The split distance of a node, before raising: its error over the detail
// factor plus a share of its size. A detail of 0, below 0 or NaN counts as
// the finest mesh there is, and infinity as the coarsest; the result is
// always finite.
float lod_base_distance(float error, float detail, float world_size, int level);

struct TerrainLod {
  int exponent = -1;
  float world_size = 0;
  // Split distance per node (feet, horizontal): the set in use and the set
  // being rebuilt.
  std::vector<float> distance, building;
  // Rebuild progress: the level and node under work, the row of samples
  // reached in it and the largest error so far. level < 0: idle.
  int level = -1, node = 0, row = 0;
  float node_error = 0;
  bool another_wanted = false;  // the ground changed since this rebuild began
  int seen_change_count = 0;
  long rebuilds_completed = 0;
  // One byte per node, set when the node is split this frame.
  std::vector<uint8_t> split;
  // Per level the box of nodes marked this frame (x0, z0, x1, z1 inclusive).
  std::vector<int> marked_box;
  bool crack_reported = false;
};

// Sizes the arrays for the terrain and computes every distance at once.
void lod_init(TerrainLod& lod, const Terrain& t);
// Spends up to about `budget` units (10 a node and one a sample examined)
// on the rebuild; a negative budget has no limit. A change of the ground
// (its change count) asks for a new rebuild after the one under way, so a
// ground rutted every frame still gets its distances renewed. Returns the
// units spent.
long lod_rebuild_step(TerrainLod& lod, const Terrain& t, long budget);
// The largest absolute difference between a sample of the node and the
// node's fan of four triangles from its centre (for tests and the rebuild).
float lod_node_error(const Terrain& t, int level, int x, int z);

// The window of ground texture level l around the camera's sample column
// (and row): the first of its four block columns.
int lod_window_origin(int exponent, int level, int camera_sample);

// Marks the nodes to split for a camera at world (x, z): the coarse levels
// always, the nodes under each ground texture window (so that near the
// camera the mesh is finer than the texture blocks), the nodes within
// their split distance, and then whatever keeps neighbours within a level.
void lod_mark_splits(TerrainLod& lod, float camera_x, float camera_z, float spacing);

inline bool lod_is_split(const TerrainLod& lod, int level, int x, int z) {
  return lod.split[lod_node_index(level, x, z)] != 0;
}
// Whether the same-level neighbour (x, z) exists and is split (drawn as
// its children: never at the finest level).
bool lod_neighbour_split(const TerrainLod& lod, int level, int x, int z);

// The debug check: a drawn (unsplit) node next to a split node one level
// finer leaves a crack. Returns the number of such places; the first time
// one is found the log gets "Found a crack!".
int lod_check_cracks(TerrainLod& lod);
