#include "render/terrain_compose_gpu.h"

#include "platform/messages.h"
#include "render/terrain_renderer.h"
#include "track/terrain.h"

bool terrain_gpu_probe_framebuffer() { return false; }

bool terrain_gpu_setup(TerrainRenderer&, const Terrain&) {
  show_message("Ground composition with GL is not built yet");
  return false;
}

void terrain_gpu_release(TerrainRenderer&) {}

bool compose_block_gpu(TerrainRenderer&, const Terrain&, BlockArea, int, BlockTextures&) { return false; }

void terrain_gpu_refresh_low_detail(TerrainRenderer&, const Terrain&) {}
