#include "render/terrain_lod.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/log.h"
#include "track/terrain.h"

namespace {

// Each level's share of the split distance, and the margin by which a
// parent's distance exceeds its children's and their neighbours': sqrt(10)
// (at single precision) times a hair over a half, of the parent's size.
constexpr float kSizeShare = 0.7071067811865476f;
constexpr float kRaiseMargin = 3.1622776985168457f * 0.50048828125f;
// The detail factor (per foot of error) of "the finest mesh there is", and
// the largest error share a distance takes: past the field's size either
// means split.
constexpr float kFinestFactor = 1e6f;
constexpr float kLargestShare = 1e12f;
// Camera sample positions beyond this are as good as infinitely far.
constexpr float kFarSample = 16777216.0f;

inline float height(const Terrain& t, int i, int j) { return t.heights[static_cast<size_t>(j) * t.size + i]; }

// The largest error along row r (0..S) of the node's samples.
float row_error(const Terrain& t, int level, int x, int z, int r) {
  const int S = 2 << (t.exponent - level), half = S / 2;
  const int x0 = x * S, z0 = z * S, x1 = x0 + S, z1 = z0 + S;
  const int cx = x0 + half, cz = z0 + half;
  const float hc = height(t, cx, cz);
  const float h00 = height(t, x0, z0), h10 = height(t, x1, z0), h01 = height(t, x0, z1), h11 = height(t, x1, z1);
  const int j = z0 + r;
  const float inv = 1.0f / static_cast<float>(half);
  const float w = static_cast<float>(j - cz) * inv;
  float worst = 0;
  for (int i = x0; i <= x1; ++i) {
    const float u = static_cast<float>(i - cx) * inv;
    float a, b, hp, hq;
    if (std::fabs(w) >= std::fabs(u)) {
      a = std::fabs(w), b = u;
      hp = w > 0 ? h01 : h00;
      hq = w > 0 ? h11 : h10;
    } else {
      a = std::fabs(u), b = w;
      hp = u > 0 ? h10 : h00;
      hq = u > 0 ? h11 : h01;
    }
    const float interpolated = hc + a * ((hp + hq) * 0.5f - hc) + b * (hq - hp) * 0.5f;
    worst = std::max(worst, std::fabs(height(t, i, j) - interpolated));
  }
  return worst;
}

// A finished node's distance, raised above its children and theirs
// neighbours' (from the set being built, whose finer levels are done).
float finished_distance(const TerrainLod& lod, const Terrain& t, int level, int x, int z, float error) {
  float d = lod_base_distance(error, t.detail, lod.world_size, level);
  if (level == lod.exponent) return d;
  const int side = 2 << level;  // nodes a side at level + 1
  const float margin = std::ldexp(lod.world_size * kRaiseMargin, -level);
  float highest = 0;
  for (int cz = 2 * z - 1; cz <= 2 * z + 2; ++cz) {
    for (int cx = 2 * x - 1; cx <= 2 * x + 2; ++cx) {
      const bool corner = (cx == 2 * x - 1 || cx == 2 * x + 2) && (cz == 2 * z - 1 || cz == 2 * z + 2);
      if (corner || cx < 0 || cz < 0 || cx >= side || cz >= side) continue;
      highest = std::max(highest, lod.building[lod_node_index(level + 1, cx, cz)]);
    }
  }
  return std::max(d, highest + margin);
}

void mark(TerrainLod& lod, int level, int x, int z) {
  lod.split[lod_node_index(level, x, z)] = 1;
  int* box = &lod.marked_box[4 * level];
  box[0] = std::min(box[0], x), box[1] = std::min(box[1], z);
  box[2] = std::max(box[2], x), box[3] = std::max(box[3], z);
}

void mark_by_distance(TerrainLod& lod, int level, int x, int z, float cx, float cz) {
  const float size = std::ldexp(lod.world_size, -level);
  const float dx = (x + 0.5f) * size - cx, dz = (z + 0.5f) * size - cz;
  const float d = lod.distance[lod_node_index(level, x, z)];
  if (!(dx * dx + dz * dz < d * d)) return;
  mark(lod, level, x, z);
  if (level == lod.exponent) return;
  for (int k = 0; k < 4; ++k) mark_by_distance(lod, level + 1, 2 * x + (k & 1), 2 * z + (k >> 1), cx, cz);
}

int camera_sample(float world, float spacing) {
  float s = spacing > 0 ? world / spacing : 0;
  if (!(s > -kFarSample)) s = -kFarSample;  // NaN too
  if (s > kFarSample) s = kFarSample;
  return static_cast<int>(std::floor(s));
}

}  // namespace

float lod_base_distance(float error, float detail, float world_size, int level) {
  float factor;
  if (detail > 0) {
    factor = std::isinf(detail) ? 0.0f : std::min(1.0f / detail, kFinestFactor);
  } else {
    factor = kFinestFactor;  // 0, negative or NaN
  }
  const float share = std::min(error * factor, kLargestShare);
  return share + std::ldexp(world_size * kSizeShare, -level);
}

float lod_node_error(const Terrain& t, int level, int x, int z) {
  float worst = 0;
  const int S = 2 << (t.exponent - level);
  for (int r = 0; r <= S; ++r) worst = std::max(worst, row_error(t, level, x, z, r));
  return worst;
}

void lod_init(TerrainLod& lod, const Terrain& t) {
  lod = TerrainLod();
  lod.exponent = t.exponent;
  lod.world_size = t.world_size;
  const int count = lod_node_count(t.exponent);
  lod.distance.assign(count, 0.0f);
  lod.building.assign(count, 0.0f);
  lod.split.assign(count, 0);
  lod.marked_box.assign(4 * (t.exponent + 1), 0);
  lod.seen_change_count = t.change_count - 1;  // a rebuild is wanted
  lod_rebuild_step(lod, t, -1);
}

long lod_rebuild_step(TerrainLod& lod, const Terrain& t, long budget) {
  if (lod.exponent != t.exponent || t.heights.empty()) return 0;
  long spent = 0;
  if (lod.level < 0) {
    if (lod.seen_change_count == t.change_count) return 0;
    lod.seen_change_count = t.change_count;
    lod.level = lod.exponent;
    lod.node = lod.row = 0;
    lod.node_error = 0;
  }
  while (budget < 0 || spent < budget) {
    const int side = 1 << lod.level;
    const int x = lod.node & (side - 1), z = lod.node >> lod.level;
    const int S = 2 << (lod.exponent - lod.level);
    if (lod.row == 0) spent += 10;
    lod.node_error = std::max(lod.node_error, row_error(t, lod.level, x, z, lod.row));
    spent += S + 1;
    if (++lod.row <= S) continue;
    lod.building[lod_node_index(lod.level, x, z)] = finished_distance(lod, t, lod.level, x, z, lod.node_error);
    lod.row = 0;
    lod.node_error = 0;
    if (++lod.node < side * side) continue;
    lod.node = 0;
    if (--lod.level < 0) {
      // Complete: drawing takes the new set at once.
      lod.distance.swap(lod.building);
      ++lod.rebuilds_completed;
      break;
    }
  }
  return spent;
}

int lod_window_origin(int exponent, int level, int camera_sample) {
  const int highest = (1 << (exponent - level)) - 4;
  if (highest < 0) return 0;
  const int origin = ((camera_sample - (1 << level)) >> (level + 1)) - 1;
  return std::clamp(origin, 0, highest);
}

void lod_mark_splits(TerrainLod& lod, float camera_x, float camera_z, float spacing) {
  const int n = lod.exponent;
  if (n < 0) return;
  std::memset(lod.split.data(), 0, lod.split.size());
  for (int L = 0; L <= n; ++L) {
    int* box = &lod.marked_box[4 * L];
    box[0] = box[1] = 1 << L;
    box[2] = box[3] = -1;
  }
  // The coarse levels: no drawn node is larger than a whole-field block.
  for (int L = 0; L <= n - 6; ++L) {
    for (int z = 0; z < (1 << L); ++z)
      for (int x = 0; x < (1 << L); ++x) mark(lod, L, x, z);
  }
  if (n >= 5) mark(lod, n - 5, 0, 0);
  // Under each texture window the nodes as large as its blocks.
  const int ci = camera_sample(camera_x, spacing), cj = camera_sample(camera_z, spacing);
  for (int L = n; L >= 1; --L) {
    const int l = n - L;
    if (l > 5 || n - l < 2) continue;
    const int ox = lod_window_origin(n, l, ci), oz = lod_window_origin(n, l, cj);
    for (int z = oz; z < oz + 4; ++z)
      for (int x = ox; x < ox + 4; ++x) mark(lod, L, x, z);
  }
  mark_by_distance(lod, 0, 0, 0, camera_x, camera_z);
  // Every split node's parent, and the parents of its edge neighbours, are
  // split too: drawn neighbours then differ by at most one level. Going
  // from the finest level up, each level's new marks are seen in turn.
  for (int L = n; L >= 1; --L) {
    const int side = 1 << L;
    const int* box = &lod.marked_box[4 * L];
    const int x0 = box[0], z0 = box[1], x1 = box[2], z1 = box[3];
    for (int z = z0; z <= z1; ++z) {
      for (int x = x0; x <= x1; ++x) {
        if (!lod_is_split(lod, L, x, z)) continue;
        mark(lod, L - 1, x >> 1, z >> 1);
        if (x > 0) mark(lod, L - 1, (x - 1) >> 1, z >> 1);
        if (x + 1 < side) mark(lod, L - 1, (x + 1) >> 1, z >> 1);
        if (z > 0) mark(lod, L - 1, x >> 1, (z - 1) >> 1);
        if (z + 1 < side) mark(lod, L - 1, x >> 1, (z + 1) >> 1);
      }
    }
  }
}

bool lod_neighbour_split(const TerrainLod& lod, int level, int x, int z) {
  // A tile is never drawn finer than itself, however marked.
  if (level >= lod.exponent) return false;
  const int side = 1 << level;
  if (x < 0 || z < 0 || x >= side || z >= side) return false;
  return lod_is_split(lod, level, x, z);
}

namespace {

int cracks_under(const TerrainLod& lod, int level, int x, int z) {
  if (level < lod.exponent && lod_is_split(lod, level, x, z)) {
    int found = 0;
    for (int k = 0; k < 4; ++k) found += cracks_under(lod, level + 1, 2 * x + (k & 1), 2 * z + (k >> 1));
    return found;
  }
  if (level == lod.exponent) return 0;
  // A drawn node: across each edge, the neighbour's two children there.
  static const int kEdges[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  int found = 0;
  for (const auto& e : kEdges) {
    const int nx = x + e[0], nz = z + e[1];
    if (!lod_neighbour_split(lod, level, nx, nz)) continue;
    for (int k = 0; k < 2; ++k) {
      // Children of the neighbour on the side facing this node.
      int chx, chz;
      if (e[0] != 0) {
        chx = 2 * nx + (e[0] < 0 ? 1 : 0);
        chz = 2 * z + k;
      } else {
        chx = 2 * x + k;
        chz = 2 * nz + (e[1] < 0 ? 1 : 0);
      }
      if (lod_is_split(lod, level + 1, chx, chz)) ++found;
    }
  }
  return found;
}

}  // namespace

int lod_check_cracks(TerrainLod& lod) {
  if (lod.exponent < 0) return 0;
  const int found = cracks_under(lod, 0, 0, 0);
  if (found > 0 && !lod.crack_reported) {
    lod.crack_reported = true;
    tarn_log("Found a crack!\n");
  }
  return found;
}
