// Composing ground texture blocks with GL: the tiles drawn as squares with
// their textures, the decals blended over them and the block multiplied by
// twice the shading of its low-detail texture, into the back buffer and
// copied into the block's texture, or straight into it through a
// framebuffer object. With terrain shaders, the normal and specular
// textures too.
#pragma once
#include "render/terrain_blocks.h"

struct Terrain;
struct TerrainRenderer;
struct BlockTextures;

// Whether a framebuffer object can be made and drawn into (a small test
// texture, made and freed here). Needs a current context.
bool terrain_gpu_probe_framebuffer();
// The low-detail textures and the framebuffer at load; false after a
// console message.
bool terrain_gpu_setup(TerrainRenderer& r, const Terrain& t);
void terrain_gpu_release(TerrainRenderer& r);
// Composes the block into its textures; false when it was skipped (an
// incomplete framebuffer) and stays to compose.
bool compose_block_gpu(TerrainRenderer& r, const Terrain& t, BlockArea area, int R, BlockTextures& tex);
// Uploads the stale part of at most one low-detail texture.
void terrain_gpu_refresh_low_detail(TerrainRenderer& r, const Terrain& t);
