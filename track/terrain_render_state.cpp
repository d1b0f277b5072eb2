// The terrain renderer's part of the terrain record: the texture update
// type chosen at load and the stale rectangle that deformation leaves.
#include <algorithm>

#include "platform/log.h"
#include "track/terrain.h"

// Must run before the tile types load, because load_tile_texture reads update_type and shaders to
// choose between pictures and textures.
void terrain_render_setup(Terrain& t) {
  const TerrainOptions& o = terrain_options();
  const bool copy = t.method == MethodHardwareCopy || t.method == MethodShadersCopy;
  const bool direct = t.method == MethodHardwareDirect || t.method == MethodShadersDirect;
  // Copy methods always get type 2. Direct methods get 3 only when framebuffer objects worked, and
  // otherwise fall back to 1 like Software; MethodShadersDirect without them gives 1.
  t.update_type = copy ? 2 : (direct && o.framebuffer_objects) ? 3 : 1;
  static const char* const kUpdateLog[] = {
      "", "Terrain texture rendering with TexSubImage\n", "Terrain texture rendering with CopyTexSubImage\n",
      "Terrain texture rendering with framebuffer objects\n"};
  tarn_log("%s", kUpdateLog[t.update_type]);
  // Only the framebuffer update keeps the full setting; a setting of 512 becomes 256 for types 1
  // and 2.
  t.texture_resolution = t.update_type == 3 ? o.texture_resolution : std::min(o.texture_resolution, 256);
  const bool shader_method = t.method == MethodShadersCopy || t.method == MethodShadersDirect;
  // Type 1 never gets terrain shaders, so a shader method that fell back to sub-image uploads
  // loses them too.
  t.shaders = o.shaders_built && shader_method && t.light.dynamic_lighting && t.update_type >= 2;
  // A camera far off the field makes the first update count as a move, and i1 < i0 marks the stale
  // rectangle empty.
  t.camera_i = t.camera_j = -1000000;
  t.stale_i0 = t.stale_j0 = 0;
  t.stale_i1 = t.stale_j1 = -1;
}

namespace {
bool no_create(Terrain&) { return true; }
void no_mark(Terrain&, int, int, int, int) {}
const TerrainRendererOps kNoRenderer = {no_create, no_mark};
const TerrainRendererOps* g_renderer_ops = &kNoRenderer;
}  // namespace

void set_terrain_renderer_ops(const TerrainRendererOps* ops) { g_renderer_ops = ops ? ops : &kNoRenderer; }
const TerrainRendererOps& terrain_renderer_ops() { return *g_renderer_ops; }

void terrain_mark_stale(Terrain& t, int i0, int j0, int i1, int j1) {
  // Only a terrain with renderer state hears of it; copies still keep the union below.
  if (t.renderer) g_renderer_ops->mark_stale(t, i0, j0, i1, j1);
  // An empty union takes the rectangle as it is, so stale (0,0,-1,-1) plus (5,5,9,9) gives
  // (5,5,9,9), then adding (2,7,4,12) gives (2,5,9,12).
  if (t.stale_i1 < t.stale_i0) {
    t.stale_i0 = i0, t.stale_j0 = j0, t.stale_i1 = i1, t.stale_j1 = j1;
    return;
  }
  t.stale_i0 = std::min(t.stale_i0, i0), t.stale_j0 = std::min(t.stale_j0, j0);
  t.stale_i1 = std::max(t.stale_i1, i1), t.stale_j1 = std::max(t.stale_j1, j1);
}
