// The ground alone at 1280 x 720 on the GL driver (offscreen), from a
// rider's eyes riding a lap of Rabbit Hill through its timing gates, for
// each rendering method; and apart from the frames, the whole rebuild of
// the mesh's split distances, the per-frame split marking and the
// composition of one block.
//
//   build/bench/render_terrain_bench --benchmark_counters_tabular=true
//
// Times are wall-clock (the software rasteriser draws on threads of its
// own); Time of BM_TerrainLapFrame is milliseconds per frame. A frame is: the background update (8000 units), the texture update (at
// most one block composed), the mesh drawn, glFinish.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "files/data_files.h"
#include "render/camera_frame.h"
#include "render/gl_api.h"
#include "render/projection.h"
#include "render/render.h"
#include "render/render_assets.h"
#include "render/terrain_renderer.h"
#include "tests/support/gl/gl_window.h"
#include "track/terrain.h"
#include "track/track.h"
#include "track/track_assets.h"

namespace {

const char* const kMethodNames[] = {"Software", "Hardware/Copy", "Hardware/Direct", "Shaders/Copy",
                                    "Shaders/Direct"};

GlTestWindow& window() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  static GlTestWindow w(1280, 720);
  return w;
}

// The track loaded with the method, its ground renderer made.
bool load(Track& track, int method) {
  setenv("KR_HOME", KR_GAME_DIR, 1);
  data_files_reset();
  track_unload(track);
  track_set_terrain_method(method);
  track.folder = "rabbithill";
  return track_load(track) && terrain_renderer(track.terrain);
}

// Eyes 5 ft over the ground at the points of a lap through the gates (each
// gate to the next in `steps` pieces), looking along the way, a little down.
std::vector<CameraFrame> lap(const Track& track, int steps) {
  std::vector<CameraFrame> path;
  const std::vector<Checkpoint>& gates = track.gates.checkpoints;
  const std::vector<int>& order = track.gates.normal_lap.empty() ? std::vector<int>() : track.gates.normal_lap;
  std::vector<int> seq = order;
  if (seq.empty())
    for (int k = 0; k < static_cast<int>(gates.size()); ++k) seq.push_back(k);
  for (size_t k = 0; k < seq.size(); ++k) {
    if (seq[k] < 0 || seq[k] >= static_cast<int>(gates.size())) continue;
    const Checkpoint& a = gates[seq[k]];
    const Checkpoint& b = gates[seq[(k + 1) % seq.size()] % gates.size()];
    const double dx = b.position[0] - a.position[0], dz = b.position[2] - a.position[2];
    const double yaw = std::atan2(dx, dz), pitch = -0.15;
    for (int s = 0; s < steps; ++s) {
      CameraFrame c;
      const double f = static_cast<double>(s) / steps;
      c.position[0] = a.position[0] + f * dx;
      c.position[2] = a.position[2] + f * dz;
      c.position[1] = terrain_height_at(track.terrain, static_cast<float>(c.position[0]),
                                        static_cast<float>(c.position[2])) + 5;
      // Looking along (sin yaw cos pitch, sin pitch, cos yaw cos pitch).
      const double sy = std::sin(yaw), cy = std::cos(yaw), sp = std::sin(pitch), cp = std::cos(pitch);
      const double x[3] = {-cy, 0, sy}, y[3] = {-sp * sy, cp, -sp * cy}, z[3] = {-sy * cp, -sp, -cp * cy};
      for (int i = 0; i < 3; ++i) c.axes[0][i] = x[i], c.axes[1][i] = y[i], c.axes[2][i] = z[i];
      c.fov = 90;
      path.push_back(c);
    }
  }
  return path;
}

void BM_TerrainLapFrame(benchmark::State& state) {
  if (!window().ok()) return state.SkipWithError(window().why().c_str());
  const int method = static_cast<int>(state.range(0));
  install_render_assets(false);
  set_initial_gl_state(false);
  scene_projection(1280, 720, 90);
  static Track track;
  if (!load(track, method)) {
    remove_render_assets();
    return state.SkipWithError("rabbithill did not load");
  }
  state.SetLabel(kMethodNames[method]);
  const std::vector<CameraFrame> path = lap(track, 24);
  if (path.empty()) return state.SkipWithError("no gates");
  TerrainRenderer* r = terrain_renderer(track.terrain);
  // Settled at the first point, as after a few seconds at the gate.
  terrain_compose_all(track.terrain, path[0].position);
  size_t at = 0;
  long triangles = 0, tiles = 0, frames = 0;
  for (auto _ : state) {
    terrain_background_update(track.terrain, 8000);
    terrain_frame(track.terrain, path[at]);
    glFinish();
    triangles += r->stats.triangles;
    tiles += r->stats.tiles_composed;
    ++frames;
    at = (at + 1) % path.size();
    window().next_frame();
  }
  // Wall-clock rates: the driver draws on threads of its own.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["triangles"] = frames ? static_cast<double>(triangles) / frames : 0;
  state.counters["tiles_composed"] = frames ? static_cast<double>(tiles) / frames : 0;
  state.counters["texture_MB"] = r->stats.texture_bytes / 1048576.0;
  track_unload(track);
  remove_render_assets();
}
BENCHMARK(BM_TerrainLapFrame)
    ->DenseRange(MethodSoftware, MethodShadersDirect)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->UseRealTime();

// One block of each level composed again and again (Software: on the CPU
// and uploaded; the others with GL).
void BM_TerrainComposeBlock(benchmark::State& state) {
  if (!window().ok()) return state.SkipWithError(window().why().c_str());
  const int method = static_cast<int>(state.range(0));
  install_render_assets(false);
  set_initial_gl_state(false);
  scene_projection(1280, 720, 90);
  static Track track;
  if (!load(track, method)) {
    remove_render_assets();
    return state.SkipWithError("rabbithill did not load");
  }
  state.SetLabel(kMethodNames[method]);
  TerrainRenderer* r = terrain_renderer(track.terrain);
  const double eye[3] = {track.terrain.world_size * 0.5, 0, track.terrain.world_size * 0.5};
  terrain_compose_all(track.terrain, eye);
  const long before = r->stats.blocks_composed;
  for (auto _ : state) {
    // Every window block near the middle stale: one composed a frame.
    terrain_mark_stale(track.terrain, track.terrain.size / 2, track.terrain.size / 2, track.terrain.size / 2,
                       track.terrain.size / 2);
    terrain_update_textures(track.terrain, eye);
    glFinish();
  }
  state.counters["blocks"] = static_cast<double>(r->stats.blocks_composed - before);
  state.counters["resolution"] = r->plan.resolution;
  track_unload(track);
  remove_render_assets();
}
BENCHMARK(BM_TerrainComposeBlock)
    ->DenseRange(MethodSoftware, MethodHardwareDirect)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The mesh: the whole rebuild of the split distances (done at load, and
// spread over frames after the ground changes), and the per-frame marking.
void BM_TerrainLodRebuild(benchmark::State& state) {
  static Track track;
  setenv("KR_HOME", KR_GAME_DIR, 1);
  data_files_reset();
  track.folder = "rabbithill";
  if (!track_load(track)) return state.SkipWithError("rabbithill did not load");
  TerrainLod lod;
  for (auto _ : state) lod_init(lod, track.terrain);
  state.counters["nodes"] = static_cast<double>(lod.distance.size());
  track_unload(track);
}
BENCHMARK(BM_TerrainLodRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TerrainMarkSplits(benchmark::State& state) {
  static Track track;
  setenv("KR_HOME", KR_GAME_DIR, 1);
  data_files_reset();
  track.folder = "rabbithill";
  if (!track_load(track)) return state.SkipWithError("rabbithill did not load");
  TerrainLod lod;
  lod_init(lod, track.terrain);
  const std::vector<CameraFrame> path = lap(track, 24);
  size_t at = 0;
  for (auto _ : state) {
    lod_mark_splits(lod, static_cast<float>(path[at].position[0]), static_cast<float>(path[at].position[2]),
                    track.terrain.spacing);
    at = (at + 1) % path.size();
  }
  track_unload(track);
}
BENCHMARK(BM_TerrainMarkSplits)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
