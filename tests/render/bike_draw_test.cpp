// Bikes and riders drawn with GL and read back: a 125, a 250F and a 450 at
// rest, mid-corner and mid-crash from the orbit camera, each covering a
// plausible share of the frame with its brand's colour in it; the rider's
// own view with the bike's colour at the bottom and the body shown or not;
// and a drawing leaves every physics body as it was.
//
// KR_TEST_FRAMES=/some/folder keeps the frames as PNG pictures to look at.
#include "render/bike_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "assets/model_cache.h"
#include "assets/texture_cache.h"
#include "bike/bike_visuals.h"
#include "bike/body_pose.h"
#include "bike/crash.h"
#include "bike/rider_pose.h"
#include "config/graphics_params.h"
#include "camera/cameras.h"
#include "platform/messages.h"
#include "platform/units.h"
#include "render/camera_frame.h"
#include "render/font.h"
#include "render/gl_api.h"
#include "render/model_draw.h"
#include "render/projection.h"
#include "render/render_assets.h"
#include "render/shaders.h"
#include "render/statues_draw.h"
#include "render/views.h"
#include "tests/bike/bike_fixture.h"
#include "tests/support/gl/gl_window.h"
#include "track/lighting.h"

namespace {

const uint8_t kSky[3] = {150, 190, 235};

struct BikeDrawing : BikeWorld {
  static GlTestWindow* window;
  static long last_polygons;  // triangles of the last drawing
  static void SetUpTestSuite() { window = new GlTestWindow(400, 300); }
  static void TearDownTestSuite() {
    delete window;
    window = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(window->ok()) << window->why();
    BikeWorld::SetUp();
    ground = plane_ground(0, 0, 0, 8);
    install_render_assets(false);
    fonts_load();  // the plates' digits
  }
  void TearDown() override {
    BikeWorld::TearDown();
    set_model_shaders_in_use(false);
    if (shaders_built()) shaders_free();
    fonts_free();
    remove_render_assets();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // A bike of the model, dressed, standing in the middle of the field.
  Bike& dressed(const char* model, const char* bike_texture = nullptr) {
    Bike& b = standing(model);
    assembleBikeVisuals(b, "23", bike_texture, nullptr, nullptr, nullptr);
    return b;
  }

  // Steps as the frame step does, the rider's feet included.
  void ride(int n, const std::function<void()>& controls = [] {}) {
    for (int k = 0; k < n; ++k) {
      controls();
      step();
      for (BikePtr& b : bikes) updateRiderPose(*b, &ground);
    }
  }

  void sky_and_ground(const CameraFrame& camera) {
    scene_projection(window->width(), window->height(), camera.fov);
    glClearColor(kSky[0] / 255.0f, kSky[1] / 255.0f, kSky[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    double m[16];
    camera_modelview(camera, m);
    glLoadMatrixd(m);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    // The ground: a dirt plane at height 0 (the terrain renderer draws the
    // real one).
    glColor3ub(132, 104, 72);
    glBegin(GL_QUADS);
    const float s = ground.world_size;
    glVertex3f(0, 0, 0);
    glVertex3f(0, 0, s);
    glVertex3f(s, 0, s);
    glVertex3f(s, 0, 0);
    glEnd();
    // Daylight: the sun high in the south-west.
    const float sun[4] = {-0.48f, 0.62f, 0.62f, 0}, colour[4] = {1, 0.95f, 0.84f, 1}, ambient[4] = {0.42f, 0.45f, 0.52f, 1};
    const float global[4] = {0.2f, 0.2f, 0.2f, 1}, white[4] = {1, 1, 1, 1};
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, colour);
    glLightfv(GL_LIGHT0, GL_SPECULAR, colour);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
    glMaterialfv(GL_FRONT, GL_AMBIENT, white);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
    glFogf(GL_FOG_DENSITY, 0);
  }

  // The orbit camera `distance` feet from the bike, its height and field of
  // view scaled with it, so the bike fills the same part of every frame.
  CameraFrame orbit_camera(const Bike& b, double angle, double distance = 12) {
    const BodyPose frame = body_pose(b, kBodyFrame);
    CameraTarget target;
    std::memcpy(target.position, frame.position, sizeof target.position);
    std::memcpy(target.rotation, frame.rotation, sizeof target.rotation);
    OrbitState orbit;
    orbit.angle = angle;
    orbit.distance = distance;
    orbit.height = 1.5 * distance / 12;
    const CameraView v = orbit_camera_view(orbit, target, ground, OrbitViewSettings());
    CameraFrame c;
    std::memcpy(c.position, v.eye, sizeof c.position);
    std::memcpy(c.axes, v.axes, sizeof c.axes);
    c.fov = 2 * std::atan(std::tan(kPi / 6) * 12 / distance) * 180 / kPi;
    return c;
  }

  RgbFrame draw(const Bike& b, const CameraFrame& camera, int view, const std::string& name) {
    sky_and_ground(camera);
    BikeDrawContext context;
    for (int k = 0; k < 3; ++k) context.eye[k] = static_cast<float>(camera.position[k]);
    context.ground = &ground;
    model_draw_stats() = ModelDrawStats();
    drawBike(b, view, context);
    last_polygons = model_draw_stats().polygons;
    glDisable(GL_LIGHTING);
    glLoadIdentity();
    const RgbFrame frame = window->read();
    save_frame_for_eyes(frame, name);
    EXPECT_TRUE(window->next_frame());
    return frame;
  }
};
GlTestWindow* BikeDrawing::window = nullptr;
long BikeDrawing::last_polygons = 0;

// Pixels that are neither sky nor the plain ground.
double drawn_share(const RgbFrame& f) {
  long n = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const uint8_t* p = f.at(x, y);
      const bool sky = std::abs(p[0] - kSky[0]) + std::abs(p[1] - kSky[1]) + std::abs(p[2] - kSky[2]) < 8;
      const bool dirt = std::abs(p[0] - 132) + std::abs(p[1] - 104) + std::abs(p[2] - 72) < 8;
      n += !sky && !dirt;
    }
  return double(n) / (f.width * f.height);
}

// Pixels of a strong hue: red, green, yellow, blue or orange plastics lit
// by the sun. `hue` in degrees, within 20 of it, saturated and not dark.
int hue_count(const RgbFrame& f, double hue, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
  if (x1 < 0) x1 = f.width;
  if (y1 < 0) y1 = f.height;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = f.at(x, y);
      const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
      if (hi < 60 || hi - lo < 0.45 * hi) continue;
      double h;
      const double d = hi - lo;
      if (hi == p[0]) h = 60 * std::fmod((p[1] - p[2]) / d + 6, 6.0);
      else if (hi == p[1]) h = 60 * ((p[2] - p[0]) / d + 2);
      else h = 60 * ((p[0] - p[1]) / d + 4);
      if (std::fabs(std::remainder(h - hue, 360.0)) < 20) ++n;
    }
  return n;
}

struct BikeCase {
  const char* model;
  double hue;  // of the brand's plastics
};
// A 125 two-stroke (blue), a 250 four-stroke (green) and a 450 (red).
const BikeCase kBikes[] = {{"yz125", 222}, {"kx250f(2013)", 95}, {"crf450(2013)", 358}};

TEST_F(BikeDrawing, EveryCatalogueBikeAssemblesWithNoWarning) {
  clear_messages();
  for (int i = 0; i < bike_info_count(); ++i) {
    Bike& b = make(bike_info_at(i)->name.c_str());
    assembleBikeVisuals(b, "7", nullptr, nullptr, nullptr, nullptr);
    const BikeVisuals& v = b.visuals;
    for (ModelId m : {v.frame, v.side_plates, v.fork_upper, v.front_plate, v.fork_lower, v.swingarm, v.front_wheel,
                      v.rear_wheel, v.rider_plate, v.body, v.body_first_person, v.head})
      EXPECT_NE(m, 0u) << b.info.name;
    for (TextureId t : {v.bike.base, v.wheels.base, v.body_texture.base, v.head_texture.base, v.plate})
      EXPECT_NE(t, 0u) << b.info.name;
  }
  for (const std::string& m : recent_messages()) ADD_FAILURE() << m;
}

// The frame's roll, positive leaning left.
double roll_of(const Bike& b) {
  const BodyPose f = body_pose(b, kBodyFrame);
  return std::asin(std::clamp(-f.rotation[3], -1.0, 1.0));  // the x axis's height
}

void expect_reads_as_bike(const RgbFrame& f, const BikeCase& c, const char* when) {
  EXPECT_GT(drawn_share(f), 0.04) << c.model << " " << when;
  EXPECT_LT(drawn_share(f), 0.7) << c.model << " " << when;
  EXPECT_GT(hue_count(f, c.hue), f.width * f.height / 300) << c.model << " " << when << ": plastics in the brand's colour";
}

TEST_F(BikeDrawing, EachBikeReadsAsItsBrandAtRestCorneringAndCrashing) {
  for (const BikeCase& c : kBikes) {
    const std::string name = std::string("bike-") + c.model;
    {
      // At rest: standing on the field, seen from the front quarter.
      Bike& b = dressed(c.model);
      ride(96);
      expect_reads_as_bike(draw(b, orbit_camera(b, 2.2), kBikeSeenFromOutside, name + "-rest"), c, "at rest");
      // Forty of them on the screen stay affordable.
      EXPECT_GT(last_polygons, 2000) << c.model;
      EXPECT_LT(last_polygons, 12000) << c.model;
      std::printf("%s: %ld triangles\n", c.model, last_polygons);
      bikes.clear();
    }
    {
      // Mid-corner: up to speed, then turning left until the bike leans.
      Bike& b = dressed(c.model);
      b.controls.clutch = 1;
      ride(260, [&] { b.controls.throttle = 0.6f; });
      int k = 0;
      ride(1, [] {});
      while (k++ < 200 && std::fabs(roll_of(b)) < 0.35) ride(1, [&] { b.controls.steer = 0.7f, b.controls.throttle = 0.5f; });
      EXPECT_GT(std::fabs(roll_of(b)), 0.2) << c.model << " leans into the corner";
      expect_reads_as_bike(draw(b, orbit_camera(b, 2.6), kBikeSeenFromOutside, name + "-corner"), c, "mid-corner");
      bikes.clear();
    }
    {
      // Mid-crash: thrown off at speed, a third of a second later.
      Bike& b = dressed(c.model);
      ride(32);
      for (int body = 0; body < kBikeBodies; ++body) set_body_velocity(b, body, Vec3{2, 4, -20});
      throwRider(b, kCrashRiderSpeed, nullptr);
      // He flies on over the bars and to the side; the bike goes down.
      set_body_velocity(b, kBodyRider, Vec3{8, 12, -26});
      set_body_angular_velocity(b, kBodyFrame, Vec3{0, 0.5, 3});
      ride(36);
      EXPECT_GT(b.crash.timer, 0);
      expect_reads_as_bike(draw(b, orbit_camera(b, 2.0), kBikeSeenFromOutside, name + "-crash"), c, "mid-crash");
      bikes.clear();
    }
  }
}

TEST_F(BikeDrawing, TwoStrokesFourStrokesAndFiftiesLookDifferent) {
  // One brand's 125, 250F, 450 and 50 standing as placed (the same pose
  // for every model), seen from the right, the exhaust's side.
  const char* models[] = {"yz125", "yz250f(2013)", "yz450f(2013)", "rs50yz"};
  std::vector<RgbFrame> frames;
  for (const char* m : models) {
    Bike& b = dressed(m);
    frames.push_back(draw(b, orbit_camera(b, kPi / 2), kBikeSeenFromOutside, std::string("bike-family-") + m));
    bikes.clear();
  }
  // Every pair differs in a good share of the frame but the 250F and the
  // 450, the same four-stroke shape in two sizes.
  for (size_t i = 0; i < frames.size(); ++i)
    for (size_t j = i + 1; j < frames.size(); ++j) {
      if (i == 1 && j == 2) continue;
      int differ = 0;
      for (int y = 0; y < frames[i].height; ++y)
        for (int x = 0; x < frames[i].width; ++x) {
          const uint8_t *a = frames[i].at(x, y), *b = frames[j].at(x, y);
          differ += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 40;
        }
      EXPECT_GT(differ, frames[i].width * frames[i].height / 100) << models[i] << " and " << models[j];
    }
}

// Seen from farther away (and through a longer lens, so it fills the same
// part of the frame) a bike is drawn from its coarser variants: from 32 ft
// and again from 64 ft on far fewer triangles, and it still covers about
// the same pixels in its brand's colour.
TEST_F(BikeDrawing, ADistantBikeIsDrawnCoarserAndStillReadsAsItself) {
  GraphicsParams& g = graphics_params();
  const GraphicsParams kept = g;
  g.model_lod_bias = 0;
  g.model_lod_scale = 1;
  for (const BikeCase& c : kBikes) {
    SCOPED_TRACE(c.model);
    Bike& b = dressed(c.model);
    ride(96);
    const double distances[] = {12, 48, 96};
    long triangles[3];
    double share[3];
    int hue[3];
    for (int k = 0; k < 3; ++k) {
      const RgbFrame f = draw(b, orbit_camera(b, 2.2, distances[k]), kBikeSeenFromOutside,
                              std::string("bike-") + c.model + "-at-" + std::to_string(int(distances[k])) + "ft");
      triangles[k] = last_polygons, share[k] = drawn_share(f), hue[k] = hue_count(f, c.hue);
    }
    std::printf("%s: %ld, %ld and %ld triangles at 12, 48 and 96 ft\n", c.model, triangles[0], triangles[1],
                triangles[2]);
    EXPECT_LT(triangles[1], triangles[0] / 2);
    EXPECT_LT(triangles[2], triangles[1] * 3 / 4);
    for (int k = 1; k < 3; ++k) {
      EXPECT_NEAR(share[k], share[0], share[0] * 0.25) << distances[k] << " ft";
      EXPECT_GT(hue[k], hue[0] * 2 / 3) << distances[k] << " ft";
    }
    bikes.clear();
  }
  g = kept;
}

TEST_F(BikeDrawing, TheRidersOwnViewShowsHisBikeAndHisArmsOnlyWhenAsked) {
  const BikeCase& c = kBikes[2];
  Bike& b = dressed(c.model);
  ride(96);
  FirstPersonSettings eyes;
  eyes.height = 0.5;
  eyes.angle = 30;
  eyes.fov = 130;
  const CameraFrame camera = first_person_camera(body_pose(b, kBodyRider), eyes, 0);
  // "Hide 1st Person Rider" on and off.
  const RgbFrame hidden = draw(b, camera, bike_view_for(camera.own_slot, 0, true), "bike-own-view");
  const RgbFrame shown = draw(b, camera, bike_view_for(camera.own_slot, 0, false), "bike-own-view-with-body");
  // The bottom centre: the bike's bars, tank and fender in its colour.
  const int w = hidden.width, h = hidden.height;
  EXPECT_GT(hue_count(hidden, c.hue, w / 4, h / 2, 3 * w / 4, h), w * h / 100);
  // Showing the rider changes the bottom of the view (his arms and hands).
  int changed = 0;
  for (int y = h / 2; y < h; ++y)
    for (int x = 0; x < w; ++x) changed += std::memcmp(hidden.at(x, y), shown.at(x, y), 3) != 0;
  EXPECT_GT(changed, w * h / 50);
  // And the top, the sky and the field ahead, is the same.
  EXPECT_EQ(hidden.mean(0, 0, w, h / 8).blue, shown.mean(0, 0, w, h / 8).blue);
}

TEST_F(BikeDrawing, DrawingLeavesEveryBodyAsItWas) {
  Bike& b = dressed("yz125");
  // Slid forward onto the tank, so the drawing leans him back.
  ride(64);
  const Vec3 p = body_position(b, kBodyRider);
  set_body_position(b, kBodyRider, Vec3{p[0], p[1], p[2] - 0.8});
  std::vector<double> before;
  auto snapshot = [&] {
    std::vector<double> v;
    for (int body = 0; body < kBikeBodies; ++body) {
      const Vec3 p = body_position(b, body);
      double q[4];
      body_quaternion(b, body, q);
      const double* r = body_rotation(b, body);
      for (int i = 0; i < 3; ++i) v.push_back(p[i]);
      for (int i = 0; i < 4; ++i) v.push_back(q[i]);
      for (int i = 0; i < 12; ++i) v.push_back(r[i]);
    }
    return v;
  };
  before = snapshot();
  draw(b, orbit_camera(b, 2.2), kBikeSeenFromOutside, "bike-leaning-back");
  EXPECT_EQ(snapshot(), before);
}

// The scene sets the environment matrix from the camera once a frame; the
// bikes are drawn before the statues, and the statues' reflections look the
// sky up through it. Drawing a bike leaves it as it was: where the bike
// does not cover it, a start gate reflects the same sky with a bike drawn
// before it as without.
TEST_F(BikeDrawing, AStatueDrawnAfterABikeReflectsTheSameSky) {
  ASSERT_TRUE(shaders_init());
  set_model_shaders_in_use(true);
  // The shipped gate and sky.
  setenv("KR_HOME", KR_GAME_DIR, 1);
  sandbox.rescan();
  struct SandboxBack {
    const DataSandbox& box;
    ~SandboxBack() {
      setenv("KR_HOME", box.data().c_str(), 1);
      box.rescan();
    }
  } back{sandbox};
  Bike& b = dressed("crf450(2013)");
  const CameraFrame camera = orbit_camera(b, 2.2, 16);
  float env[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) env[3 * i + j] = static_cast<float>(camera.axes[i][j]);
  Lighting lighting;
  lighting.sky[SkyEnv] = texture_get("@rabbithill/sky-env.ppm");
  ASSERT_NE(lighting.sky[SkyEnv], 0u);
  // A gate twenty feet ahead of the camera and six to its right, beyond
  // the bike, its reflecting face turned to the camera and raised, as the
  // gates stand until the drop.
  const Model* gate_model = model_get("@startgate.jm");
  ASSERT_TRUE(gate_model && gate_model->has_environment_part());
  std::vector<Statue> statues(1);
  Statue& gate = statues[0];
  gate.model = gate_model->id;
  gate.texture = texture_get("@startgate.ppm");
  const double* look = camera.axes[2];  // the camera looks along -z
  gate.x = static_cast<float>(camera.position[0] - 20 * look[0] + 6 * camera.axes[0][0]);
  gate.z = static_cast<float>(camera.position[2] - 20 * look[2] + 6 * camera.axes[0][2]);
  double to_eye[2] = {camera.position[0] - gate.x, camera.position[2] - gate.z};
  const double l = std::hypot(to_eye[0], to_eye[1]);
  to_eye[0] /= l, to_eye[1] /= l;
  const float z[3] = {static_cast<float>(to_eye[0]), 0, static_cast<float>(to_eye[1])};
  const float x[3] = {z[2], 0, -z[0]};
  const double raise = 3 * kPi / 16, c = std::cos(raise), sn = std::sin(raise);
  for (int i = 0; i < 3; ++i) {
    const double y = i == 1;
    gate.axes[0][i] = x[i];
    gate.axes[1][i] = static_cast<float>(c * y + sn * z[i]);
    gate.axes[2][i] = static_cast<float>(-sn * y + c * z[i]);
  }

  auto frame = [&](bool bike, bool statue, const float* matrix, const char* name) {
    sky_and_ground(camera);
    shader_set_envmat(matrix);
    if (bike) {
      BikeDrawContext context;
      for (int k = 0; k < 3; ++k) context.eye[k] = static_cast<float>(camera.position[k]);
      context.ground = &ground;
      context.environment = lighting.sky[SkyEnv];
      drawBike(b, kBikeSeenFromOutside, context);
    }
    if (statue) statues_draw(statues, lighting, camera.position);
    glDisable(GL_LIGHTING);
    glLoadIdentity();
    const RgbFrame f = window->read();
    save_frame_for_eyes(f, name);
    EXPECT_TRUE(window->next_frame());
    return f;
  };
  const float same[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const RgbFrame nothing = frame(false, false, env, "reflection-nothing");
  const RgbFrame bike_alone = frame(true, false, env, "reflection-bike");
  const RgbFrame gate_alone = frame(false, true, env, "reflection-gate");
  const RgbFrame both = frame(true, true, env, "reflection-bike-and-gate");
  const RgbFrame gate_unturned = frame(false, true, same, "reflection-gate-unturned-sky");
  auto pixel_equal = [](const RgbFrame& a, const RgbFrame& b, int x, int y) {
    return std::memcmp(a.at(x, y), b.at(x, y), 3) == 0;
  };
  int gate_pixels = 0, reflection_shows = 0, differ = 0;
  for (int y = 0; y < nothing.height; ++y)
    for (int x = 0; x < nothing.width; ++x) {
      if (!pixel_equal(bike_alone, nothing, x, y) || pixel_equal(gate_alone, nothing, x, y)) continue;
      ++gate_pixels;
      reflection_shows += !pixel_equal(gate_alone, gate_unturned, x, y);
      differ += !pixel_equal(both, gate_alone, x, y);
    }
  EXPECT_GT(gate_pixels, nothing.width * nothing.height / 100) << "the gate is not in view beside the bike";
  // The sky the gate reflects depends on the matrix, so the check below
  // can see a wrong one.
  EXPECT_GT(reflection_shows, gate_pixels / 20);
  EXPECT_EQ(differ, 0) << "of " << gate_pixels << " pixels of the gate";
}

}  // namespace
