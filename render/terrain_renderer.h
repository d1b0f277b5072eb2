// The ground on screen. The height field is drawn as a quadtree mesh that
// is finer near the camera (render/terrain_lod.h) and painted with ground
// textures composed at run time from the tile pictures, the decals and the
// shading, in blocks cached around the camera (render/terrain_blocks.h).
// Blocks are composed one per frame, on the CPU ("Software": sub-image
// uploads) or by drawing them with GL (into the back buffer and copied, or
// through a framebuffer object straight into the texture).
//
// The renderer's state hangs off the terrain record; installing the
// renderer (once the GL context exists) makes every terrain loaded from
// then on create it, and hear of every change of the ground.
//
// Per frame, in this order: terrain_background_update (the main loop),
// terrain_update_textures, terrain_draw.
#pragma once
#include <cstdint>
#include <vector>

#include "render/terrain_blocks.h"
#include "render/terrain_compose_cpu.h"
#include "render/terrain_lod.h"

struct Terrain;
struct CameraFrame;

// One ground texture block: its colour texture and, with terrain shaders,
// its normal and specular textures (GL names, 0 for none).
struct BlockTextures {
  unsigned colour = 0, normal = 0, specular = 0;
};

// What the renderer counts, for the render statistics and the benchmark.
struct TerrainRenderStats {
  long blocks_composed = 0;    // since load
  int tiles_composed = 0;      // this frame
  int triangles = 0;           // this frame
  int nodes_drawn = 0;         // this frame
  unsigned long texture_bytes = 0;  // the ground's own textures
};

struct TerrainRenderer {
  int update_type = 1;  // 1 CPU + sub-image upload, 2 copy from the back buffer, 3 framebuffer object
  bool shaders = false;
  bool mipmaps = true;
  bool vertex_arrays = true;
  bool packed_integer = true;
  TerrainLod lod;
  TerrainBlocks blocks;
  GroundTexturePlan plan;
  BlockTextures window[kGroundLevels][16];
  std::vector<BlockTextures> whole;
  // Low-detail textures (GL composition only): the shading (or normal map)
  // of each square, and whether its texture is behind the ground.
  std::vector<LowDetailSquare> low;
  std::vector<unsigned> low_textures;
  DecalRegions regions;
  // The CPU composition's sources and its fixed buffer (R x R RGB, and the
  // next mip level beside it).
  std::vector<SoftPicture> tile_pictures, decal_pictures;
  std::vector<uint8_t> buffer, half;
  std::vector<int> decal_scratch;
  unsigned framebuffer = 0;
  bool framebuffer_error_shown = false;
  // The camera of the last frame.
  double eye[3] = {0, 0, 0}, view[3] = {0, 0, -1};
  // Vertex scratch for the mesh: x, y, z, s, t per vertex.
  std::vector<float> vertices;
  unsigned bound_texture = 0;
  TerrainRenderStats stats;
};

// Makes every terrain loaded from now on get a renderer (GL context
// current), or none again.
void install_terrain_renderer();
void remove_terrain_renderer();

// The renderer of a terrain, or null (none installed, or a copy).
TerrainRenderer* terrain_renderer(const Terrain& t);

// Spends at most `budget` units (negative: no limit) on the mesh's error
// rebuild and refreshes at most one stale low-detail texture.
void terrain_background_update(Terrain& t, long budget);
// Moves the texture windows to the camera and composes at most one block
// (every never-composed whole-field block at once, on the first frame).
void terrain_update_textures(Terrain& t, const double eye[3]);
// Draws the mesh from the camera (eye, and the direction it looks along),
// back to front, for the depth function ALWAYS with depth writes.
void terrain_draw(Terrain& t, const double eye[3], const double view[3]);

// The whole ground for one frame from a camera, as the scene does it: the
// projection of the view, the sky's clear colour, the texture update and
// the mesh. Leaves the modelview at identity and the depth function
// ALWAYS, like the scene.
void terrain_frame(Terrain& t, const CameraFrame& camera);

// Composes every block the windows around the camera want and every stale
// one now (for tests and the first frame of a benchmark); returns how many.
int terrain_compose_all(Terrain& t, const double eye[3]);
