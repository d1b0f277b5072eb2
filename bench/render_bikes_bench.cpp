// Bikes and riders at 1280 x 720 on the GL driver (offscreen): a starting
// grid of N dressed bikes in rows of ten seen from behind the last row, each
// drawn by drawBike with its rider solved and skinned (on the CPU: the
// fixed-function path). Time is milliseconds per frame (wall clock: the
// software rasteriser draws on threads of its own); the counter
// "triangles" is per frame.
//
//   build/bench/render_bikes_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bike/bike.h"
#include "bike/bike_visuals.h"
#include "bike/physics_world.h"
#include "files/data_files.h"
#include "render/bike_draw.h"
#include "render/camera_frame.h"
#include "render/gl_api.h"
#include "render/model_draw.h"
#include "render/projection.h"
#include "render/render_assets.h"
#include "shapes/shape.h"
#include "tests/support/gl/gl_window.h"
#include "track/terrain.h"

namespace {

GlTestWindow& window() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  static GlTestWindow w(1280, 720);
  return w;
}

// A flat field 512 ft across.
Terrain flat_field() {
  Terrain g;
  g.exponent = 7;
  g.size = (2 << g.exponent) + 1;
  g.spacing = 2;
  g.tile_size = 4;
  g.world_size = float(g.size - 1) * g.spacing;
  g.heights.assign(size_t(g.size) * g.size, 0.0f);
  g.tile_types.assign(kMaxTileTypes, TileType());
  g.tile_count = 1;
  g.tilemap.assign(size_t(1) << (2 * g.exponent), 0);
  return g;
}

void BM_BikesOnTheGrid(benchmark::State& state) {
  GlTestWindow& w = window();
  if (!w.ok()) {
    state.SkipWithError("no window");
    return;
  }
  setenv("KR_HOME", KR_GAME_DIR, 1);
  data_files_reset();
  shape_cache_clear();
  install_render_assets(false);
  const Terrain ground = flat_field();
  PhysicsWorld world;
  physics_world_create(world);
  const char* models[] = {"crf450(2013)", "kx250f(2013)", "yz125", "rmz250(2013)", "450sxf(2013)"};
  std::vector<BikePtr> bikes;
  const int n = static_cast<int>(state.range(0));
  for (int k = 0; k < n; ++k) {
    bikes.push_back(bike_create(world, models[k % 5], k));
    bike_place(*bikes.back(), ground, 240 + (k % 10) * 4.0, 200 + (k / 10) * 12.0, 0);
    assembleBikeVisuals(*bikes.back(), std::to_string(k + 1).c_str(), nullptr, nullptr, nullptr, nullptr);
  }
  // Behind the grid, looking along it (-z), a little down.
  CameraFrame camera;
  camera.position[0] = 258;
  camera.position[1] = 12;
  camera.position[2] = 200 + (n / 10) * 12.0 + 20;
  const double c = 0.966, s = 0.259;
  camera.axes[1][1] = c, camera.axes[1][2] = -s;
  camera.axes[2][1] = s, camera.axes[2][2] = c;
  camera.fov = 90;
  BikeDrawContext context;
  for (int k = 0; k < 3; ++k) context.eye[k] = static_cast<float>(camera.position[k]);
  context.ground = &ground;
  const float sun[4] = {-0.48f, 0.62f, 0.62f, 0};
  long triangles = 0;
  for (auto _ : state) {
    scene_projection(w.width(), w.height(), camera.fov);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    double m[16];
    camera_modelview(camera, m);
    glLoadMatrixd(m);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    model_draw_stats() = ModelDrawStats();
    for (const BikePtr& b : bikes) drawBike(*b, kBikeSeenFromOutside, context);
    triangles = model_draw_stats().polygons;
    glDisable(GL_LIGHTING);
    glLoadIdentity();
    glFinish();
    w.next_frame();
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  bikes.clear();
  physics_world_destroy(world);
  remove_render_assets();
}
BENCHMARK(BM_BikesOnTheGrid)->Arg(1)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
