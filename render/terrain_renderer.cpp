/*
 * Sets up and drives the ground renderer. create picks an update type (1 composes blocks on the
 * CPU and uploads them; 2 and 3 compose with GL), sizes and makes the block textures, and attaches
 * the TerrainRenderer to the Terrain with release as its deleter. Each frame, terrain_frame
 * composes stale blocks before clearing, then draws the mesh. terrain_background_update advances
 * the budgeted LOD rebuild and, with GL composing, the low-detail refresh. mark_stale passes
 * edited tile ranges to both the block set and the low-detail textures.
 */
#include "render/terrain_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/messages.h"
#include "render/camera_frame.h"
#include "render/gl_api.h"
#include "render/gl_extensions.h"
#include "render/projection.h"
#include "render/state_check.h"
#include "render/terrain_compose_gpu.h"
#include "track/terrain.h"

namespace {

// Allocates every mip level with no data, halving down to 1x1: size 256 with mipmaps gives levels
// 0..8 and a MAX_LEVEL of 8, without mipmaps level 0 only. Returns 0 when no name is generated,
// and only then leaves the byte count unchanged.
unsigned make_texture(int size, bool mipmaps, unsigned long* bytes) {
  GLuint id = 0;
  glGenTextures(1, &id);
  if (!id) return 0;
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  int level = 0;
  for (int s = size;; s /= 2, ++level) {
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGB8, s, s, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    if (!mipmaps || s == 1) break;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
  *bytes += ground_texture_bytes(size, mipmaps);
  return id;
}

// Zeroing the id makes a second free of the same slot a no-op.
void free_texture(unsigned& id) {
  if (id) {
    GLuint name = id;
    glDeleteTextures(1, &name);
  }
  id = 0;
}

void free_block(BlockTextures& b) {
  free_texture(b.colour);
  free_texture(b.normal);
  free_texture(b.specular);
}

// The deleter of t.renderer, so it also frees textures made before a failure in create.
void release(TerrainRenderer* r) {
  if (!r) return;
  for (auto& level : r->window)
    for (BlockTextures& b : level) free_block(b);
  for (BlockTextures& b : r->whole) free_block(b);
  for (unsigned& id : r->low_textures) free_texture(id);
  terrain_gpu_release(*r);
  delete r;
}

// Normal and specular textures exist only with shaders. Returns false if any needed name came back
// 0; whatever was made stays in b for release to free.
bool make_block(TerrainRenderer& r, BlockTextures& b, int size) {
  unsigned long& bytes = r.stats.texture_bytes;
  b.colour = make_texture(size, r.mipmaps, &bytes);
  if (r.shaders) {
    b.normal = make_texture(size, r.mipmaps, &bytes);
    b.specular = make_texture(size, r.mipmaps, &bytes);
  }
  return b.colour && (!r.shaders || (b.normal && b.specular));
}

// Window levels use plan.resolution and whole-field blocks plan.whole_resolution. Stops at the
// first failed block.
bool make_textures(TerrainRenderer& r) {
  const TerrainBlocks& b = r.blocks;
  for (int l = b.first_level; l <= b.last_level; ++l)
    for (BlockTextures& t : r.window[l])
      if (!make_block(r, t, r.plan.resolution)) return false;
  r.whole.resize(b.whole.size());
  for (BlockTextures& t : r.whole)
    if (!make_block(r, t, r.plan.whole_resolution)) return false;
  return true;
}

// The CPU's pictures of the tile types and decals ("Software").
void make_pictures(TerrainRenderer& r, const Terrain& t) {
  r.tile_pictures.clear();
  for (int k = 0; k < t.tile_count && k < static_cast<int>(t.tile_types.size()); ++k)
    r.tile_pictures.push_back(soft_picture(t.tile_types[k].image, 3));
  r.decal_pictures.clear();
  for (const Decal& d : t.decals) r.decal_pictures.push_back(soft_picture(d.image, 4));
}

void upload_cpu(TerrainRenderer& r, unsigned texture, int R) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, R, R, GL_RGB, GL_UNSIGNED_BYTE, r.buffer.data());
  if (!r.mipmaps) return;
  // Each smaller level the mean of 2 x 2: cheaper here than asking the
  // driver to generate them.
  uint8_t* from = r.buffer.data();
  uint8_t* to = r.half.data();
  for (int side = R, level = 1; side > 1; side /= 2, ++level) {
    halve_rgb(from, side, to);
    glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, side / 2, side / 2, GL_RGB, GL_UNSIGNED_BYTE, to);
    std::swap(from, to);
  }
}

BlockTextures& textures_of(TerrainRenderer& r, BlockRef ref) {
  return ref.level == kWholeFieldLevel ? r.whole[ref.slot] : r.window[ref.level][ref.slot];
}

// Composes one block; false when it could not be (it stays to compose).
bool compose(TerrainRenderer& r, const Terrain& t, BlockRef ref) {
  const BlockArea area = blocks_area(r.blocks, ref);
  const int R = ref.level == kWholeFieldLevel ? r.plan.whole_resolution : r.plan.resolution;
  BlockTextures& tex = textures_of(r, ref);
  bool done;
  if (r.update_type == 1) {
    ComposeSources src{&t, &r.tile_pictures, &r.decal_pictures, &r.regions};
    compose_block_cpu(src, area.x0, area.z0, area.tiles, R, r.buffer.data(), r.packed_integer, r.decal_scratch);
    upload_cpu(r, tex.colour, R);
    glBindTexture(GL_TEXTURE_2D, 0);
    done = true;
  } else {
    done = compose_block_gpu(r, t, area, R, tex);
  }
  if (!done) return false;
  r.stats.tiles_composed += area.tiles * area.tiles;
  ++r.stats.blocks_composed;
  blocks_composed(r.blocks, ref);
  return true;
}

// A spacing of 0 or less gives sample 0; NaN and values below -2^24 clamp to -2^24.
int camera_sample(double world, float spacing) {
  double s = spacing > 0 ? world / spacing : 0;
  if (!(s > -16777216.0)) s = -16777216.0;
  if (s > 16777216.0) s = 16777216.0;
  return static_cast<int>(std::floor(s));
}

// Any other update type falls back to 1 (CPU). The resolution is clamped to 16..1024, and types 1
// and 2 are held to 256.
bool create(Terrain& t) {
  const TerrainOptions& o = terrain_options();
  auto* r = new TerrainRenderer();
  r->update_type = t.update_type >= 1 && t.update_type <= 3 ? t.update_type : 1;
  r->shaders = t.shaders;
  r->mipmaps = o.ground_mipmaps;
  r->vertex_arrays = o.vertex_arrays;
  r->packed_integer = o.packed_integer;
  lod_init(r->lod, t);
  blocks_init(r->blocks, t.exponent, o.ground_texture_detail);
  int asked = std::clamp(t.texture_resolution, 16, 1024);
  if (r->update_type != 3) asked = std::min(asked, 256);
  if (r->update_type == 2) {
    // Drawn in the back buffer and copied: no larger than the window.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Type 2 halves until the block fits the smaller viewport side: 256 with an 800x200 viewport
    // becomes 128.
    const int fit = std::min(viewport[2], viewport[3]);
    while (asked > 16 && asked > fit) asked /= 2;
  }
  // Drawn into with GL, a texture's smaller levels come from the driver
  // or not at all.
  if (r->update_type != 1 && !(gl_extensions().framebuffer_object && gl_entry().GenerateMipmapEXT))
    r->mipmaps = false;
  // With shaders each block has three textures, which the plan counts in its memory budget.
  r->plan = plan_ground_textures(t.exponent, asked, r->blocks, r->shaders ? 3 : 1, r->mipmaps);
  if (r->plan.capped())
    tarn_log("Ground textures capped at %lu bytes: %dx%d blocks (%dx%d whole-field) instead of %dx%d (%lu bytes)\n",
             r->plan.bytes, r->plan.resolution, r->plan.resolution, r->plan.whole_resolution,
             r->plan.whole_resolution, asked, asked, r->plan.asked_bytes);
  // buffer holds the largest block; half holds the levels upload_cpu derives from it.
  if (r->update_type == 1) {
    make_pictures(*r, t);
    const int side = std::max(r->plan.resolution, r->plan.whole_resolution);
    r->buffer.assign(static_cast<size_t>(side) * side * 3, 0);
    r->half.assign(static_cast<size_t>(side) * side * 3 / 4 + 3, 0);
  }
  decal_regions_build(r->regions, t.decals, t.exponent, t.tile_size);
  // Attached before the textures are made, so a failure below leaves them owned and later freed by
  // release.
  t.renderer.reset(r, release);
  if (!make_textures(*r)) {
    show_message("Error creating ground textures");
    return false;
  }
  // terrain_gpu_setup reports its own failure on the console.
  if (r->update_type != 1 && !terrain_gpu_setup(*r, t)) return false;
  tarn_log("%lu bytes texture memory used by ground textures\n", r->stats.texture_bytes);
  glBindTexture(GL_TEXTURE_2D, 0);
  return true;
}

void mark_stale(Terrain& t, int i0, int j0, int i1, int j1) {
  TerrainRenderer* r = terrain_renderer(t);
  if (!r) return;
  blocks_mark_stale(r->blocks, i0, j0, i1, j1);
  low_detail_mark_stale(r->low, i0, j0, i1, j1);
}

const TerrainRendererOps kOps = {create, mark_stale};

}  // namespace

void install_terrain_renderer() {
  // The probe makes a test texture, so a GL context must be current here.
  terrain_options().framebuffer_objects = terrain_gpu_probe_framebuffer();
  set_terrain_renderer_ops(&kOps);
}

void remove_terrain_renderer() { set_terrain_renderer_ops(nullptr); }

TerrainRenderer* terrain_renderer(const Terrain& t) { return t.renderer.get(); }

void terrain_background_update(Terrain& t, long budget) {
  TerrainRenderer* r = terrain_renderer(t);
  if (!r) return;
  lod_rebuild_step(r->lod, t, budget);
  // Low-detail textures are refreshed only when composing with GL.
  if (r->update_type != 1) terrain_gpu_refresh_low_detail(*r, t);
}

void terrain_update_textures(Terrain& t, const double eye[3]) {
  TerrainRenderer* r = terrain_renderer(t);
  if (!r) return;
  r->stats.tiles_composed = 0;
  for (int k = 0; k < 3; ++k) r->eye[k] = eye[k];
  // The block windows move to the camera's sample column and row before any block is chosen.
  blocks_follow_camera(r->blocks, camera_sample(eye[0], t.spacing), camera_sample(eye[2], t.spacing));
  // The whole field at once on the first frame: everything is drawn with
  // something from then on.
  for (BlockRef ref = blocks_next(r->blocks, true); !ref.none(); ref = blocks_next(r->blocks, true))
    if (!compose(*r, t, ref)) break;
  const BlockRef next = blocks_next(r->blocks);
  // Past the urgent blocks, at most one more block is composed a frame, bounding the cost per
  // frame.
  if (!next.none()) compose(*r, t, next);
}

// Composes every stale block at once. The count excludes blocks composed inside
// terrain_update_textures, and the loop stops at the first block that cannot be composed.
int terrain_compose_all(Terrain& t, const double eye[3]) {
  TerrainRenderer* r = terrain_renderer(t);
  if (!r) return 0;
  terrain_update_textures(t, eye);
  int composed = 0;
  for (BlockRef ref = blocks_next(r->blocks); !ref.none(); ref = blocks_next(r->blocks)) {
    if (!compose(*r, t, ref)) break;
    ++composed;
  }
  return composed;
}

void terrain_frame(Terrain& t, const CameraFrame& camera) {
  DrawingCheck check("terrain_frame");
  // The view direction is the camera's negated third axis, used by the mesh to cull nodes behind
  // the eye.
  const double view[3] = {-camera.axes[2][0], -camera.axes[2][1], -camera.axes[2][2]};
  // Composition draws with its own viewport (and, copying, into the back
  // buffer): before the frame is cleared.
  terrain_update_textures(t, camera.position);
  const ProjectionExtents& e = projection_extents();
  scene_projection(e.width, e.height, camera.fov);
  glEnable(GL_DEPTH_TEST);
  // The mesh is emitted back to front, so depth ALWAYS still leaves the nearest triangle on top
  // while the depth buffer is filled.
  glDepthFunc(GL_ALWAYS);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  double m[16];
  camera_modelview(camera, m);
  glLoadMatrixd(m);
  terrain_draw(t, camera.position, view);
  glLoadIdentity();
}
