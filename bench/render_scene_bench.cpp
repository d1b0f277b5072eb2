// The whole frame on the software rasteriser (Mesa llvmpipe) at 1280 x 720:
// Rabbit Hill from a rider's eyes in a recorded race of 20 riders, the
// five seconds from the gate into the first turn with the most bikes in his
// view (the rider at the back of the pack), once for each graphics preset,
// side by side in one run. Per preset:
//   median_ms, p95_ms  the frame (scene, glFinish, swap), wall clock
//   triangles          ground + models + two a billboard, per frame
//   textures, shaders  texture binds and program switches, per frame
//   bikes_in_view      other bikes inside the field of view within 500 ft
//   seconds            when the five seconds start, from the gate drop
//   bike_10ft, bike_60ft
//                      the triangles of the followed bike and its rider seen
//                      from outside 10 ft and 60 ft away
//   terrain, models, billboards, rest
//                      shares of the frame (a second pass that finishes the
//                      GL work after each part of the scene to time it)
// The race is raced by robots and recorded here first (about ten seconds);
// the frames then replay it as a demo, so no bike is simulated while a
// frame is timed. Headless unless a display is given:
//   SDL_VIDEODRIVER=offscreen build/bench/render_scene_bench
// The machine's load matters on a shared machine: note `uptime` with the
// figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/configured_settings.h"
#include "assets/model_cache.h"
#include "bike/bike.h"
#include "bike/body_pose.h"
#include "bike/physics_world.h"
#include "config/config_file.h"
#include "config/graphics_params.h"
#include "config/graphics_presets.h"
#include "config/settings.h"
#include "demo/demo.h"
#include "files/data_files.h"
#include "platform/sdl/window_sdl.h"
#include "render/gl_api.h"
#include "render/gl_extensions.h"
#include "render/render.h"
#include "render/render_assets.h"
#include "render/render_stats.h"
#include "render/scene.h"
#include "render/shaders.h"
#include "render/views.h"
#include "session/frame_step.h"
#include "session/session.h"
#include "session/session_setup.h"
#include "tests/support/gl/gl_window.h"
#include "track/track.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kRiders = 20;
constexpr const char* kTrack = "rabbithill";
constexpr int kStepsPerFrame = 4;  // 32 frames a second
constexpr int kTimedFrames = 160;  // five seconds of the race
constexpr int kPartFrames = 48;
// The timed five seconds start at most this many frames after a second
// before the drop.
constexpr int kSearchFrames = 8 * 32;

using Clock = std::chrono::steady_clock;

// One window for the whole run, opened as the drawing tests open theirs.
bool open_window() {
  static bool open = [] {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    static GlTestWindow window(kWidth, kHeight, false);
    if (!window.ok()) return false;
    set_initial_gl_state(false);
    return true;
  }();
  return open;
}

// The race, raced once for the whole run: robots from the gate drop into
// the first turns, recorded as the game records a race.
struct Recording {
  std::string folder, file;
  int start_step = 0;
  bool made = false;
};

const Recording& recording() {
  static Recording rec = [] {
    Recording out;
    char folder[] = "/tmp/kr_scene_bench_XXXXXX";
    if (!mkdtemp(folder)) return out;
    out.folder = folder;
    // The race's results and the lines' memory land here, not in the
    // user's home.
    setenv("XDG_DATA_HOME", folder, 1);
    setenv("KR_HOME", KR_GAME_DIR, 1);
    data_files_reset();
    settings_defaults();
    Session& session = current_session();
    if (!physics_world_create(session.world)) return out;
    out.file = out.folder + "/race.krdemo";
    SlotKinds kinds{};
    for (int i = 0; i < kRiders; ++i) kinds[i] = RobotSlot;
    SessionRequest request;
    request.table = &kinds;
    request.track = kTrack;
    request.laps = 1;
    request.line_skill = -1;
    request.record_demo = true;
    request.demo_file = out.file;
    if (session_setup(session, request)) {
      out.start_step = session.race.start_step;
      const int end = out.start_step + (kSearchFrames + kTimedFrames + kPartFrames) * kStepsPerFrame;
      while (session.race.race_step < end) frame_step(session);
      out.made = true;
    }
    free_session(session);
    free_track(session);
    physics_world_destroy(session.world);
    return out;
  }();
  return rec;
}

// The preset's settings, as the game takes them at start-up.
void use_preset(int preset) {
  settings_defaults();
  apply_graphics_preset(preset);
  apply_graphics_settings();
  apply_ground_options();
  if (shaders_built()) shaders_free();
  remove_render_assets();
  const bool shaders = use_shader_programs_setting() && shader_programs_usable() && shaders_init();
  install_render_assets(shaders);
}

bool start_playback(Session& s, const std::string& file) {
  if (!physics_world_create(s.world)) return false;
  std::string track;
  if (!open_demo_for_playback(file.c_str(), &track)) return false;
  empty_slots(s, false);
  SessionRequest r;
  r.table = &s.table;
  r.track = track;
  r.play_demo = true;
  r.line_skill = -1;
  r.force_reload = true;  // the ground as this preset builds it
  return session_setup(s, r);
}

void end_playback(Session& s) {
  free_session(s);
  free_track(s);
  physics_world_destroy(s.world);
}

// The camera in a slot's rider's eyes, as the game's default settings put it.
bool eyes_of(const Session& s, int slot, CameraFrame* camera) {
  const Bike* bike = slot_bike(s, slot);
  if (!bike) return false;
  *camera = first_person_camera(body_pose(*bike, kBodyRider), {0, 0, 110}, slot);
  return true;
}

// Other bikes in view range: in the camera's horizontal field of view
// within 500 ft.
int bikes_in_view(const Session& session, const CameraFrame& c) {
  const double t = std::tan(c.fov * 3.14159265358979 / 360);
  int n = 0;
  for (int s = 0; s < kSlotCount; ++s) {
    const Bike* bike = slot_bike(session, s);
    if (!bike || s == c.own_slot) continue;
    const BodyPose p = body_pose(*bike, kBodyFrame);
    double e[3];
    for (int i = 0; i < 3; ++i) {
      e[i] = 0;
      for (int k = 0; k < 3; ++k) e[i] += c.axes[i][k] * (p.position[k] - c.position[k]);
    }
    const double ahead = -e[2];
    if (ahead > 0 && ahead < 500 && std::abs(e[0]) <= ahead * t) ++n;
  }
  return n;
}

// The rider and the moment to follow: of every rider's eyes over the
// first seconds of the race (from a second before the drop), the five
// seconds with the most other bikes in view range, on average. At the gate
// the grid stands side by side; once it has dropped, the riders at the back
// see the pack ahead of them into the first turn.
struct Follow {
  int slot = 0;
  int first_step = 0;  // the race step of the first timed frame
  double in_view = 0;
};

Follow moment_to_follow(Session& session, int start_step) {
  const int first = start_step - 32 * kStepsPerFrame;
  const int frames = kSearchFrames + kTimedFrames;
  std::vector<std::vector<int>> seen(kSlotCount, std::vector<int>(frames, 0));
  while (session.race.race_step < first) frame_step(session);
  for (int f = 0; f < frames; ++f) {
    for (int s = 0; s < kSlotCount; ++s) {
      CameraFrame c;
      if (eyes_of(session, s, &c)) seen[s][f] = bikes_in_view(session, c);
    }
    for (int k = 0; k < kStepsPerFrame; ++k) frame_step(session);
  }
  Follow best;
  for (int s = 0; s < kSlotCount; ++s) {
    long sum = 0;
    for (int f = 0; f < kTimedFrames; ++f) sum += seen[s][f];
    for (int f = 0; f + kTimedFrames <= frames; ++f) {
      if (f > 0) sum += seen[s][f + kTimedFrames - 1] - seen[s][f - 1];
      const double mean = static_cast<double>(sum) / kTimedFrames;
      if (mean > best.in_view) best = {s, first + f * kStepsPerFrame, mean};
    }
  }
  return best;
}

// Where each frame's time goes: the scene marks the end of each of its
// parts, the mark finishes the GL work and books the time since the last.
enum Part { kTerrain, kModels, kBillboards, kRest, kParts };
double g_part_seconds[kParts];
Clock::time_point g_part_since;

void mark_part(ScenePart part) {
  glFinish();
  const Clock::time_point now = Clock::now();
  const double s = std::chrono::duration<double>(now - g_part_since).count();
  g_part_since = now;
  switch (part) {
    case ScenePart::Ground: g_part_seconds[kTerrain] += s; break;
    case ScenePart::Riders:
    case ScenePart::Statues:
    case ScenePart::FadedRiders: g_part_seconds[kModels] += s; break;
    case ScenePart::Billboards: g_part_seconds[kBillboards] += s; break;
    default: g_part_seconds[kRest] += s; break;
  }
}

// The triangles of a bike and its rider seen from outside at a distance,
// with the preset's level of detail.
long bike_triangles(const Bike& bike, double distance) {
  const BikeVisuals& v = bike.visuals;
  long n = 0;
  for (ModelId id : {v.frame, v.side_plates, v.fork_upper, v.front_plate, v.fork_lower, v.swingarm, v.front_wheel,
                     v.rear_wheel, v.rider_plate, v.body, v.head}) {
    const Model* m = model_by_id(id);
    if (!m) continue;
    const GraphicsParams& g = graphics_params();
    for (const ModelPart& p : model_choose_lod(*m, distance, g.model_lod_bias, g.model_lod_scale).parts)
      n += p.face_count;
  }
  return n;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(std::lround(p * static_cast<double>(v.size() - 1))))];
}

void BM_RiderViewOfA20RiderRace(benchmark::State& state) {
  const int preset = static_cast<int>(state.range(0));
  state.SetLabel(graphics_preset_name(preset));
  if (!open_window()) {
    state.SkipWithError("no window");
    return;
  }
  const Recording& rec = recording();
  if (!rec.made) {
    state.SkipWithError("the race could not be recorded");
    return;
  }
  use_preset(preset);
  Session& session = current_session();
  if (!start_playback(session, rec.file)) {
    state.SkipWithError("the recorded race does not play");
    end_playback(session);
    return;
  }
  const Follow follow = moment_to_follow(session, rec.start_step);
  const int slot = follow.slot;
  // Back to the moment's start.
  seek_demo(-1e6);
  frame_step(session);
  while (session.race.race_step < follow.first_step) frame_step(session);

  std::vector<double> frame_ms;
  double triangles = 0, textures = 0, shaders = 0, in_view = 0;
  for (double& s : g_part_seconds) s = 0;
  for (auto _ : state) {
    for (int f = 0; f < kTimedFrames + kPartFrames; ++f) {
      for (int k = 0; k < kStepsPerFrame; ++k) frame_step(session);
      CameraFrame camera;
      if (!eyes_of(session, slot, &camera)) break;
      const bool parts = f >= kTimedFrames;
      scene_options().part_done = parts ? mark_part : nullptr;
      int w, h;
      const Clock::time_point t0 = Clock::now();
      g_part_since = t0;
      if (!window_driver().begin_frame(&w, &h)) continue;
      setup_projection(w, h, camera.fov);
      scene_render(session, camera);
      glFinish();
      window_driver().end_frame();
      if (parts) {
        g_part_seconds[kRest] += std::chrono::duration<double>(Clock::now() - g_part_since).count();
        continue;
      }
      frame_ms.push_back(1000 * std::chrono::duration<double>(Clock::now() - t0).count());
      const RenderStats& r = render_stats();
      triangles += r.count[kGroundPolygons] + r.count[kModelPolygons] + 2 * r.count[kBillboardsDrawn];
      textures += r.count[kTextureChanges];
      shaders += r.count[kShaderChanges];
      in_view += bikes_in_view(session, camera);
    }
    scene_options().part_done = nullptr;
  }
  const double n = std::max<size_t>(frame_ms.size(), 1);
  double total = 0;
  for (double s : g_part_seconds) total += s;
  if (total <= 0) total = 1;
  state.counters["median_ms"] = percentile(frame_ms, 0.5);
  state.counters["p95_ms"] = percentile(frame_ms, 0.95);
  state.counters["triangles"] = triangles / n;
  state.counters["textures"] = textures / n;
  state.counters["shaders"] = shaders / n;
  state.counters["bikes_in_view"] = in_view / n;
  if (const Bike* bike = slot_bike(session, slot)) {
    state.counters["bike_10ft"] = static_cast<double>(bike_triangles(*bike, 10));
    state.counters["bike_60ft"] = static_cast<double>(bike_triangles(*bike, 60));
  }
  state.counters["seconds"] = (follow.first_step - rec.start_step) * (1.0 / 128);
  state.counters["terrain"] = g_part_seconds[kTerrain] / total;
  state.counters["models"] = g_part_seconds[kModels] / total;
  state.counters["billboards"] = g_part_seconds[kBillboards] / total;
  state.counters["rest"] = g_part_seconds[kRest] / total;
  end_playback(session);
}
BENCHMARK(BM_RiderViewOfA20RiderRace)
    ->Arg(PresetCompatibility)
    ->Arg(PresetHighFps)
    ->Arg(PresetNormal)
    ->Arg(PresetHighDetail)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
