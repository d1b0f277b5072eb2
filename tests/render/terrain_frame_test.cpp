// The ground drawn with GL and read back: from the start gate and from two
// track cameras of each shipped track the ground fills the lower part of
// the frame with its tiles and shading, every rendering method draws much
// the same frame, and a rut cut by a ride shows where it was cut.
//
// KR_TEST_FRAMES=/some/folder keeps the frames as PNG pictures to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bike/bike.h"
#include "bike/body_pose.h"
#include "camera/cameras.h"
#include "session/frame_step.h"
#include "session/session.h"
#include "session/session_setup.h"
#include "render/camera_frame.h"
#include "render/gl_api.h"
#include "render/projection.h"
#include "render/render.h"
#include "render/render_assets.h"
#include "render/shaders.h"
#include "render/gl_extensions.h"
#include "render/terrain_renderer.h"
#include "render/views.h"
#include "shapes/shape.h"
#include "tests/support/gl/gl_window.h"
#include "tests/support/test_env.h"
#include "track/track.h"

namespace {

// The sky's clear colour (set_initial_gl_state).
constexpr int kSky[3] = {50, 153, 204};

const char* const kMethodNames[] = {"Software", "Hardware/Copy", "Hardware/Direct", "Shaders/Copy",
                                    "Shaders/Direct"};

struct GroundStats {
  int sky_pixels = 0;    // of the clear colour
  double mean_luma = 0;  // 0..255
  double luma_spread = 0;  // standard deviation
};

// Over rows y0..y1-1 (from the top).
GroundStats ground_stats(const RgbFrame& f, int y0, int y1) {
  GroundStats s;
  double sum = 0, sum2 = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < f.width; ++x) {
      const uint8_t* p = f.at(x, y);
      if (std::abs(p[0] - kSky[0]) <= 2 && std::abs(p[1] - kSky[1]) <= 2 && std::abs(p[2] - kSky[2]) <= 2)
        ++s.sky_pixels;
      const double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
      sum += l, sum2 += l * l, ++n;
    }
  }
  s.mean_luma = sum / n;
  s.luma_spread = std::sqrt(std::max(0.0, sum2 / n - s.mean_luma * s.mean_luma));
  return s;
}

// The mean absolute difference per channel over a box (columns x0..x1-1,
// rows y0..y1-1), and the largest.
struct Difference {
  double mean = 0;
  int largest = 0;
};
Difference difference(const RgbFrame& a, const RgbFrame& b, int x0, int y0, int x1, int y1) {
  Difference d;
  long sum = 0, n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int e = std::abs(a.at(x, y)[c] - b.at(x, y)[c]);
        sum += e, ++n;
        d.largest = std::max(d.largest, e);
      }
    }
  }
  d.mean = n ? static_cast<double>(sum) / n : 0;
  return d;
}

// A camera at eye looking at target.
CameraFrame looking_at(const double eye[3], const double target[3], double fov) {
  CameraRecord r;
  for (int i = 0; i < 3; ++i) r.position[i] = eye[i];
  const double dx = target[0] - eye[0], dy = target[1] - eye[1], dz = target[2] - eye[2];
  r.yaw = std::atan2(dx, dz);
  r.pitch = std::atan2(dy, std::hypot(dx, dz));
  r.fov = fov;
  return track_camera_frame(r);
}

// Straight down from `height` feet above the ground at (x, z).
CameraFrame looking_down(const Terrain& t, double x, double z, double height) {
  CameraFrame c;
  c.position[0] = x;
  c.position[1] = terrain_height_at(t, static_cast<float>(x), static_cast<float>(z)) + height;
  c.position[2] = z;
  const double right[3] = {1, 0, 0}, up[3] = {0, 0, -1}, backward[3] = {0, 1, 0};
  for (int i = 0; i < 3; ++i) c.axes[0][i] = right[i], c.axes[1][i] = up[i], c.axes[2][i] = backward[i];
  c.fov = 90;
  return c;
}

class TerrainFrame : public ::testing::Test {
 protected:
  static GlTestWindow* window;
  static void SetUpTestSuite() { window = new GlTestWindow(320, 240); }
  static void TearDownTestSuite() {
    delete window;
    window = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(window->ok()) << window->why();
    setenv("KR_HOME", KR_GAME_DIR, 1);
    box.rescan();
    install_render_assets(false);
    set_initial_gl_state(false);
    scene_projection(window->width(), window->height(), 90);
    shape_cache_clear();
    ASSERT_TRUE(physics_world_create(physics_world()));
  }
  void TearDown() override {
    free_session(current_session());
    free_track(current_session());
    physics_world_destroy(physics_world());
    shape_cache_clear();
    remove_render_assets();
    track_set_terrain_method(MethodSoftware);
    unsetenv("KR_HOME");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // The player alone at the gate of the track, its ground drawn by the method.
  bool ride_on(const std::string& track, int method, int erosion = 0) {
    track_set_terrain_method(method);
    for (int& k : kinds) k = EmptySlot;
    kinds[0] = HumanSlot;
    SessionRequest request;
    request.table = &kinds;
    request.track = track;
    request.line_skill = -1;
    request.force_reload = true;
    request.erosion = erosion;
    return session_setup(current_session(), request);
  }

  Terrain& ground() { return current_track().terrain; }

  // Draws frames until every block the camera wants is composed (one a
  // frame, as the game does), and reads the last.
  RgbFrame draw(const CameraFrame& camera, const std::string& name = "") {
    Terrain& t = ground();
    TerrainRenderer* r = terrain_renderer(t);
    EXPECT_NE(r, nullptr);
    for (int frame = 0; frame < 400; ++frame) {
      terrain_frame(t, camera);
      if (!r || blocks_pending(r->blocks) == 0) break;
    }
    RgbFrame f = window->read();
    if (!name.empty()) save_frame_for_eyes(f, name);
    window->next_frame();
    return f;
  }

  // The rider's eyes at the gate, and two track cameras aimed at him.
  std::vector<CameraFrame> views() {
    std::vector<CameraFrame> v;
    const Bike* bike = slot_bike(0);
    EXPECT_NE(bike, nullptr);
    if (!bike) return v;
    v.push_back(first_person_camera(body_pose(*bike, kBodyRider), {0.5, 10, 90}, 0));
    const Cameras& all = cameras();
    const BodyPose frame = body_pose(*bike, kBodyFrame);
    for (size_t k = 0; k < all.track.size() && v.size() < 3; ++k)
      v.push_back(looking_at(all.track[k].position, frame.position, 60));
    EXPECT_EQ(v.size(), 3u);
    return v;
  }

  DataSandbox box;
  SlotKinds kinds{};
};
GlTestWindow* TerrainFrame::window = nullptr;

TEST_F(TerrainFrame, TheGroundFillsTheLowerFrameWithTilesAndShading) {
  for (const char* track : {"rabbithill", "gullyrun"}) {
    SCOPED_TRACE(track);
    ASSERT_TRUE(ride_on(track, MethodSoftware));
    int view = 0;
    for (const CameraFrame& camera : views()) {
      SCOPED_TRACE(view);
      RgbFrame f = draw(camera, std::string("terrain_") + track + "_" + std::to_string(view++));
      const GroundStats low = ground_stats(f, f.height * 6 / 10, f.height);
      EXPECT_EQ(low.sky_pixels, 0) << "sky showing in the bottom 40 %";
      EXPECT_GT(low.luma_spread, 3) << "the ground is one flat colour";
      EXPECT_GT(low.mean_luma, 40) << "too dark";
      EXPECT_LT(low.mean_luma, 230) << "washed out";
      const GroundStats top = ground_stats(f, 0, f.height / 20);
      EXPECT_GT(top.sky_pixels, 0) << "the sky above";
    }
    free_session(current_session());
  }
}

// Each method composes the blocks its own way (on the CPU, in the back
// buffer, through a framebuffer object); the frames differ by a few levels
// at most. The shipped tracks have no dynamic lighting, so the Shaders
// methods compose as the Hardware ones do.
TEST_F(TerrainFrame, EveryMethodDrawsMuchTheSameGround) {
  const int expected_type[] = {1, 2, 3, 2, 3};
  RgbFrame software;
  CameraFrame camera;
  for (int method = MethodSoftware; method <= MethodShadersDirect; ++method) {
    SCOPED_TRACE(kMethodNames[method]);
    ASSERT_TRUE(ride_on("gullyrun", method));
    const TerrainRenderer* r = terrain_renderer(ground());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->update_type, expected_type[method]);
    EXPECT_FALSE(r->shaders);
    if (method == MethodSoftware) camera = views().at(0);
    RgbFrame f = draw(camera, std::string("terrain_method_") + std::to_string(method));
    const GroundStats low = ground_stats(f, f.height * 6 / 10, f.height);
    EXPECT_EQ(low.sky_pixels, 0);
    EXPECT_GT(low.luma_spread, 3);
    if (method == MethodSoftware) {
      software = f;
    } else {
      const Difference d = difference(software, f, 0, 0, f.width, f.height);
      EXPECT_LT(d.mean, 4) << "mean difference per channel from the Software frame";
    }
    free_session(current_session());
  }
}

// A track with dynamic lighting and a driver that builds the shader
// programs: the blocks get normal and specular textures and the program
// lights the ground per pixel, much as the shading baked into the blocks
// does.
TEST_F(TerrainFrame, TerrainShadersLightTheGroundAsTheBakedShadingDoes) {
  if (!shader_programs_usable() || !shaders_init()) GTEST_SKIP() << "no shader programs on this driver";
  ASSERT_TRUE(ride_on("rabbithill", MethodSoftware));
  const CameraFrame camera = views().at(0);
  const RgbFrame baked = draw(camera, "terrain_shaders_baked");
  Terrain lit;
  lit.light = ground().light;
  lit.light.dynamic_lighting = true;
  const bool built = terrain_options().shaders_built;
  terrain_options().shaders_built = true;
  const int loaded = terrain_load(lit, "@rabbithill", MethodShadersDirect);
  terrain_options().shaders_built = built;
  ASSERT_EQ(loaded, 1);
  const TerrainRenderer* r = terrain_renderer(lit);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->shaders);
  EXPECT_FALSE(lit.normal_map.empty());
  for (int frame = 0; frame < 400 && blocks_pending(r->blocks) > 0; ++frame) terrain_frame(lit, camera);
  terrain_frame(lit, camera);
  const RgbFrame f = window->read();
  save_frame_for_eyes(f, "terrain_shaders_lit");
  window->next_frame();
  const GroundStats low = ground_stats(f, f.height * 6 / 10, f.height);
  EXPECT_EQ(low.sky_pixels, 0);
  EXPECT_GT(low.luma_spread, 3);
  EXPECT_LT(difference(baked, f, 0, 0, f.width, f.height).mean, 12);
  terrain_free(lit);
  shaders_free();
}

// Without framebuffer objects the Direct methods compose on the CPU (the
// same frame as Software); with a window smaller than the blocks the Copy
// methods use smaller blocks.
TEST_F(TerrainFrame, MethodsFallBackWhenTheDriverLacksWhatTheyNeed) {
  const bool had = terrain_options().framebuffer_objects;
  terrain_options().framebuffer_objects = false;
  ASSERT_TRUE(ride_on("rabbithill", MethodHardwareDirect));
  terrain_options().framebuffer_objects = had;
  const TerrainRenderer* r = terrain_renderer(ground());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->update_type, 1);
  RgbFrame f = draw(views().at(0));
  EXPECT_EQ(ground_stats(f, f.height * 6 / 10, f.height).sky_pixels, 0);
  free_session(current_session());

  // Immediate mode ("--novertexarrays") draws the very same mesh.
  const RgbFrame arrays = f;
  terrain_options().vertex_arrays = false;
  ASSERT_TRUE(ride_on("rabbithill", MethodSoftware));
  terrain_options().vertex_arrays = true;
  f = draw(views().at(0));
  EXPECT_LT(difference(arrays, f, 0, 0, f.width, f.height).mean, 0.5);
  free_session(current_session());

  const int asked = terrain_options().texture_resolution;
  terrain_options().texture_resolution = 1024;
  ASSERT_TRUE(ride_on("rabbithill", MethodHardwareCopy));
  terrain_options().texture_resolution = asked;
  r = terrain_renderer(ground());
  ASSERT_NE(r, nullptr);
  EXPECT_LE(r->plan.resolution, window->height());
  f = draw(views().at(0));
  EXPECT_EQ(ground_stats(f, f.height * 6 / 10, f.height).sky_pixels, 0);
}

TEST_F(TerrainFrame, ARutCutByARideChangesTheGroundDrawnThere) {
  // Where the ride cuts its deepest rut: ride once to find it.
  // Full throttle from the gate's drop (before it, a false start is held).
  auto ride = [&](int seconds) {
    const int start = current_session().race.start_step;
    RiderInput in;
    while (current_session().race.race_step < start + seconds * kStepsPerSecond) {
      in.throttle = current_session().race.race_step >= start ? 1 : 0;
      set_player_input(0, in);
      frame_step(current_session());
    }
  };

  // The gate's hard-pack hardly gives, and the launch hardly spins the
  // wheel: every tile made soft deep ground that any push and slip digs.
  auto loosen = [&] {
    Terrain& t = ground();
    for (int k = 0; k < t.tile_count; ++k) {
      ErodeValues& e = t.tile_types[k].erode;
      e.erode_lower = 0, e.erode_upper = 20;
      e.erode_off_speed = 0, e.erode_on_speed = 1;
      e.erode_depth = 8;
    }
  };
  ASSERT_TRUE(ride_on("rabbithill", MethodSoftware, 100));
  loosen();
  const std::vector<float> before = ground().heights;
  ride(3);
  size_t deepest = 0;
  float change = 0;
  for (size_t k = 0; k < before.size(); ++k) {
    const float d = std::fabs(ground().heights[k] - before[k]);
    if (d > change) change = d, deepest = k;
  }
  ASSERT_GT(change, 0.01f) << "the ride cut no rut";
  const double x = (deepest % ground().size) * ground().spacing, z = (deepest / ground().size) * ground().spacing;
  free_session(current_session());

  // The same ride again, the ground drawn there before and after.
  ASSERT_TRUE(ride_on("rabbithill", MethodSoftware, 100));
  loosen();
  const CameraFrame camera = looking_down(ground(), x, z, 10);
  RgbFrame a = draw(camera, "terrain_rut_before");
  ride(3);
  TerrainRenderer* r = terrain_renderer(ground());
  ASSERT_NE(r, nullptr);
  EXPECT_GT(blocks_pending(r->blocks), 0) << "the rut made no block stale";
  const long composed = r->stats.blocks_composed;
  RgbFrame b = draw(camera, "terrain_rut_after");
  const int w = a.width, h = a.height;
  const Difference centre = difference(a, b, w * 3 / 8, h * 3 / 8, w * 5 / 8, h * 5 / 8);
  const Difference edge = difference(a, b, 0, 0, w, h / 8);
  EXPECT_GT(centre.mean, 1.5) << "the rut does not show";
  EXPECT_LT(edge.mean, centre.mean / 4) << "the ground changed away from the rut";
  EXPECT_GT(r->stats.blocks_composed, composed);
  EXPECT_EQ(blocks_pending(r->blocks), 0);
}

}  // namespace

namespace {

// Fields smaller than the texture windows (down to one tile), a tile
// picture of 2 x 2 pixels (smaller than its inner window), a decal of size
// 0: every method loads and draws them, the ground covering the view.
TEST(SmallGround, EveryMethodDrawsFieldsSmallerThanTheWindows) {
  GlTestWindow window(64, 64);
  ASSERT_TRUE(window.ok()) << window.why();
  DataSandbox box;
  install_render_assets(false);
  set_initial_gl_state(false);
  scene_projection(64, 64, 90);
  const std::string tiny = "P6 2 2 255\n" + std::string("\xc8\x64\x32\x32\x64\xc8\x64\xc8\x32\xc8\xc8\xc8", 12);
  box.write_data("tiny.ppm", tiny);
  for (int n : {0, 2, 5, 6}) {
    const int N = 1 << n, size = 2 * N + 1;
    std::string heights = std::to_string(n) + " 2.0 0.0 4.0\n:";
    for (int k = 0; k < size * size; ++k) heights += std::string(k % 3 ? "\x00\x10" : "\x00\x20", 2);
    box.write_data("t/terrain.hf", heights);
    box.write_data("t/shadingx2.ppm", "P6 " + std::to_string(size) + " " + std::to_string(size) + " 255\n" +
                                          std::string(static_cast<size_t>(size) * size * 3, '\x60'));
    box.write_data("t/tileinfo", "texture @tiny.ppm\naddtile\n");
    box.write_data("t/tilemap", std::string(static_cast<size_t>(N) * N, '\0'));
    box.write_data("t/decals", "[ 2 2 ] 0 0 1 @tiny.ppm\n[ 2 2 ] 0.5 4 0 @tiny.ppm\n");
    box.rescan();
    for (int method = MethodSoftware; method <= MethodShadersDirect; ++method) {
      SCOPED_TRACE("exponent " + std::to_string(n) + ", " + kMethodNames[method]);
      Terrain t;
      ASSERT_EQ(terrain_load(t, "@t", method), 1);
      ASSERT_NE(terrain_renderer(t), nullptr);
      CameraFrame above;
      above.position[0] = above.position[2] = t.world_size / 2;
      above.position[1] = terrain_height_at(t, t.world_size / 2, t.world_size / 2) + t.world_size / 4;
      const double up[3] = {0, 0, -1}, backward[3] = {0, 1, 0};
      for (int i = 0; i < 3; ++i) above.axes[1][i] = up[i], above.axes[2][i] = backward[i];
      terrain_frame(t, above);
      terrain_frame(t, above);
      const RgbFrame f = window.read();
      window.next_frame();
      EXPECT_EQ(ground_stats(f, 0, f.height).sky_pixels, 0);
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      terrain_free(t);
    }
  }
  remove_render_assets();
}

}  // namespace
