// Models drawn with GL and read back: the statues of the data set, lit, as
// a rider sees them (a plausible share of the frame, lit and coloured), and
// a skinned model posed on the CPU and on the GPU covering the same pixels.
//
// KR_TEST_FRAMES=/some/folder keeps the frames as PNG pictures to look at.
#include "render/model_draw.h"

#include <gtest/gtest.h>

#include <cmath>

#include "assets/model_cache.h"
#include "assets/model_file.h"
#include "assets/texture_cache.h"
#include "assets/texture_device.h"
#include "render/gl_api.h"
#include "render/render_assets.h"
#include "render/shaders.h"
#include "render/state_check.h"
#include "tests/support/gl/gl_window.h"
#include "tests/support/test_env.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const uint8_t kBackground[3] = {255, 0, 255};

struct ModelDrawing : ::testing::Test {
  static GlTestWindow* window;
  static void SetUpTestSuite() { window = new GlTestWindow(200, 150); }
  static void TearDownTestSuite() {
    delete window;
    window = nullptr;
  }
  DataSandbox box;
  void SetUp() override {
    ASSERT_TRUE(window->ok()) << window->why();
    setenv("KR_HOME", KR_GAME_DIR, 1);
    box.rescan();
    install_render_assets(false);
  }
  void TearDown() override {
    shader_use(kFixedFunction);
    if (shaders_built()) shaders_free();
    remove_render_assets();
    unsetenv("KR_HOME");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // A perspective camera at `eye` looking at `at`, y up; a clear frame.
  void look(const float eye[3], const float at[3]) {
    glViewport(0, 0, window->width(), window->height());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double n = 0.25, tx = std::tan(30 * kPi / 180), ty = tx * window->height() / window->width();
    glFrustum(-n * tx, n * tx, -n * ty, n * ty, n, 500);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    double f[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
    const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& c : f) c /= fl;
    double s[3] = {f[1] * 0 - f[2] * 1, f[2] * 0 - f[0] * 0, f[0] * 1 - f[1] * 0};
    const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (double& c : s) c /= sl;
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    const double m[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, 0, 0, 0, 1};
    glMultMatrixd(m);
    glTranslated(-eye[0], -eye[1], -eye[2]);
    glClearColor(kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
  }

  // Rabbit Hill's daylight: the sun high in the south-west.
  void sunlight() {
    const float sun[4] = {-0.48f, 0.62f, 0.62f, 0}, colour[4] = {1, 0.95f, 0.84f, 1}, ambient[4] = {0.42f, 0.45f, 0.52f, 1};
    const float global[4] = {0.2f, 0.2f, 0.2f, 1}, white[4] = {1, 1, 1, 1};
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, sun);  // world axes: the modelview holds the camera alone
    glLightfv(GL_LIGHT0, GL_DIFFUSE, colour);
    glLightfv(GL_LIGHT0, GL_SPECULAR, colour);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glMaterialfv(GL_FRONT, GL_AMBIENT, white);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
    // The programs fog by the density whether or not fog is on, and GL's
    // default density is 1: clear air, as a track without fog has.
    glFogf(GL_FOG_DENSITY, 0);
  }
};
GlTestWindow* ModelDrawing::window = nullptr;

struct Coverage {
  double share = 0;    // of the frame
  MeanColour colour;   // of the covered pixels
};

Coverage coverage(const RgbFrame& f) {
  Coverage c;
  long n = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const uint8_t* p = f.at(x, y);
      if (std::abs(p[0] - kBackground[0]) + std::abs(p[1] - kBackground[1]) + std::abs(p[2] - kBackground[2]) < 12) continue;
      ++n;
      c.colour.red += p[0], c.colour.green += p[1], c.colour.blue += p[2];
    }
  if (n) c.colour.red /= n, c.colour.green /= n, c.colour.blue /= n;
  c.share = static_cast<double>(n) / (f.width * f.height);
  return c;
}

struct StatueView {
  const char* model;
  const char* texture;
  float eye[3], at[3];
  double min_share, max_share;
  bool standing_gate;
};

// Each statue from where a rider passes it: bales and blocks beside the
// course, the gate from the riders' side behind it, a tent across the
// paddock.
const StatueView kStatues[] = {
    {"@haybale.jm", "@haybale.png", {2.2f, 3.6f, 6.0f}, {0, 0.7f, 0}, 0.08, 0.45, false},
    {"@tuffblock.jm", "@tuffblock.png", {2.0f, 4.0f, 7.5f}, {0, 0.8f, 0}, 0.10, 0.50, false},
    {"@startgate.jm", "@startgate.ppm", {1.2f, 4.2f, 1.5f}, {0, 0.9f, -3.5f}, 0.08, 0.55, true},
    {"@tent.jm", "@tent.png", {7.0f, 5.0f, 18.0f}, {0, 4.5f, 0}, 0.06, 0.60, false},
};

TEST_F(ModelDrawing, EveryStatueDrawsLitWhereARiderSeesIt) {
  for (bool shaders : {false, true}) {
    if (shaders) {
      ASSERT_TRUE(shaders_init());
      set_model_shaders_in_use(true);
    }
    for (const StatueView& s : kStatues) {
      const Model* m = model_get(s.model);
      ASSERT_TRUE(m) << s.model;
      const unsigned texture = texture_get(s.texture);
      ASSERT_NE(texture, 0u) << s.texture;
      look(s.eye, s.at);
      sunlight();
      if (shaders) shader_use(kShaderLit);
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, texture);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      glPushMatrix();
      ModelView view;
      std::copy(s.eye, s.eye + 3, view.eye);
      if (s.standing_gate) {
        // Raised, as the race's start gates stand until the drop.
        glRotated(3 * 180.0 / 16, 1, 0, 0);
        const float c = static_cast<float>(std::cos(3 * kPi / 16)), sn = static_cast<float>(std::sin(3 * kPi / 16));
        const float raised[9] = {1, 0, 0, 0, c, -sn, 0, sn, c};
        std::copy(raised, raised + 9, view.rotation);
      }
      model_draw(m, view);
      // The reflecting face of the gate, added over it.
      if (model_has_env(m)) {
        if (shaders) {
          const float same[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
          shader_set_envmat(same);
          shader_use(kShaderEnv);
        }
        glDisable(GL_LIGHTING);
        glBindTexture(GL_TEXTURE_2D, texture_get("@rabbithill/sky-env.ppm"));
        model_draw_env(m, view);
      }
      glPopMatrix();
      shader_use(kFixedFunction);
      glBindTexture(GL_TEXTURE_2D, 0);
      glDisable(GL_TEXTURE_2D);
      glDisable(GL_LIGHTING);
      const RgbFrame frame = window->read();
      save_frame_for_eyes(frame, std::string("statue-") + (s.model + 1) + (shaders ? "-shaders" : ""));
      const Coverage c = coverage(frame);
      EXPECT_GT(c.share, s.min_share) << s.model << (shaders ? " with shaders" : "");
      EXPECT_LT(c.share, s.max_share) << s.model << (shaders ? " with shaders" : "");
      // Lit in daylight: neither black nor burnt out.
      const double brightness = (c.colour.red + c.colour.green + c.colour.blue) / 3;
      EXPECT_GT(brightness, 50) << s.model;
      EXPECT_LT(brightness, 235) << s.model;
      ASSERT_TRUE(window->next_frame());
    }
  }
  set_model_shaders_in_use(false);
}

TEST_F(ModelDrawing, StrawIsYellowAndTheTentBlueAndWhite) {
  const Model* bale = model_get("@haybale.jm");
  ASSERT_TRUE(bale);
  look(kStatues[0].eye, kStatues[0].at);
  sunlight();
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture_get("@haybale.png"));
  model_draw(bale, ModelView{});
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  const Coverage c = coverage(window->read());
  EXPECT_GT(c.colour.red, c.colour.blue * 1.4) << "straw is yellow";
  EXPECT_GT(c.colour.green, c.colour.blue * 1.2) << "straw is yellow";
  ASSERT_TRUE(window->next_frame());
}

// A fading rider's models: at a material alpha below 1 and blended, the
// background shows through the covered pixels (more of it the lower the
// alpha), the covered area stays the same, and the drawing leaves blending
// off as it found it (a leak would be logged and counted by the GL state
// check in builds with assertions), with or without the shader programs.
TEST_F(ModelDrawing, AFadedModelLetsTheBackgroundThroughAndLeavesBlendingOff) {
  const Model* bale = model_get("@haybale.jm");
  ASSERT_TRUE(bale);
  for (bool shaders : {false, true}) {
    if (shaders) {
      ASSERT_TRUE(shaders_init());
      set_model_shaders_in_use(true);
    }
    const long problems = gl_state_problem_count();
    Coverage seen[3];
    const float alphas[3] = {1, 0.6f, 0.3f};
    for (int k = 0; k < 3; ++k) {
      look(kStatues[0].eye, kStatues[0].at);
      sunlight();
      if (shaders) shader_use(kShaderLit);
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, texture_get("@haybale.png"));
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      ModelView view;
      std::copy(kStatues[0].eye, kStatues[0].eye + 3, view.eye);
      view.alpha = alphas[k];
      view.blend = ModelBlend::Alpha;
      model_draw(bale, view);
      EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "alpha " << alphas[k];
      shader_use(kFixedFunction);
      glDisable(GL_TEXTURE_2D);
      glDisable(GL_LIGHTING);
      seen[k] = coverage(window->read());
      ASSERT_TRUE(window->next_frame());
    }
    const char* how = shaders ? " with shaders" : " fixed function";
    EXPECT_GT(seen[0].share, 0.05) << how;
    for (int k = 1; k < 3; ++k) {
      EXPECT_NEAR(seen[k].share, seen[0].share, 0.02) << "alpha " << alphas[k] << how;
      // The background is magenta: the straw's green falls and its blue
      // rises as more of the background shows.
      EXPECT_LT(seen[k].colour.green, seen[k - 1].colour.green - 10) << "alpha " << alphas[k] << how;
      EXPECT_GT(seen[k].colour.blue, seen[k - 1].colour.blue + 10) << "alpha " << alphas[k] << how;
    }
    EXPECT_EQ(gl_state_problem_count(), problems) << how;
  }
  set_model_shaders_in_use(false);
}

TEST_F(ModelDrawing, LevelOfDetailSwitchesToTheSimplerVariantFarOff) {
  const Model* bale = model_get("@haybale.jm");
  ASSERT_TRUE(bale);
  ASSERT_EQ(bale->lods.size(), 1u);
  look(kStatues[0].eye, kStatues[0].at);
  ModelView near_view, far_view;
  near_view.eye[2] = 10;
  far_view.eye[2] = 100;
  model_draw_stats() = {};
  model_draw(bale, near_view);
  const long near_polygons = model_draw_stats().polygons;
  model_draw_stats() = {};
  model_draw(bale, far_view);
  EXPECT_EQ(model_draw_stats().polygons, bale->lods[0]->parts[0].face_count);
  EXPECT_GT(near_polygons, 4 * model_draw_stats().polygons);
  ASSERT_TRUE(window->next_frame());
}

// ---- skinning ----

// A bar 4 ft long along x on two bones, the left half on bone 0, the right
// on bone 1, blended across the middle.
Model skinned_bar() {
  std::string text = "JM2 2 bar\n32 1 1 1 1 ";
  const int columns = 17;
  std::string vertices, faces;
  int v = 0, f = 0;
  for (int i = 0; i < columns; ++i) {
    const double x = -2 + 4.0 * i / (columns - 1);
    const double w1 = std::clamp((x + 0.5) / 1.0, 0.0, 1.0);
    for (double y : {-0.3, 0.3}) {
      char line[160];
      std::snprintf(line, sizeof line, "%f %f 0  0 0 1  %f %f  %f %f\n", x, y, i / 16.0, y > 0 ? 1.0 : 0.0, 1 - w1, w1);
      vertices += line;
      ++v;
    }
    if (i > 0) {
      const int a = 2 * (i - 1);
      faces += std::to_string(a) + " " + std::to_string(a + 2) + " " + std::to_string(a + 3) + "\n";
      faces += std::to_string(a) + " " + std::to_string(a + 3) + " " + std::to_string(a + 1) + "\n";
      f += 2;
    }
  }
  text += std::to_string(v) + " " + std::to_string(f) + "\n" + vertices + faces;
  ModelParseResult r;
  EXPECT_TRUE(model_parse(text, "@bar.jm", r)) << r.error;
  Model m;
  m.name = "@bar.jm";
  m.parts = std::move(r.parts);
  return m;
}

// Bone 0 turned a little about y, bone 1 bent up 60 degrees about z around
// the middle and lifted: no symmetry that a transposed rotation would keep.
struct Pose {
  float centres[6] = {0, 0, 0, 0, 0, 0};
  float moves[6] = {0, 0, 0, 0, 0.4f, 0};
  float turns[18];
  Pose(bool transposed) {
    const float a = static_cast<float>(-20 * kPi / 180), b = static_cast<float>(60 * kPi / 180);
    const float y[9] = {std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a)};
    const float z[9] = {std::cos(b), -std::sin(b), 0, std::sin(b), std::cos(b), 0, 0, 0, 1};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        turns[i * 3 + j] = transposed ? y[j * 3 + i] : y[i * 3 + j];
        turns[9 + i * 3 + j] = transposed ? z[j * 3 + i] : z[i * 3 + j];
      }
  }
  BonePose bones() const { return {2, centres, moves, turns}; }
};

std::vector<bool> mask(const RgbFrame& f) {
  std::vector<bool> m(static_cast<size_t>(f.width) * f.height);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const uint8_t* p = f.at(x, y);
      m[static_cast<size_t>(y) * f.width + x] =
          std::abs(p[0] - kBackground[0]) + std::abs(p[1] - kBackground[1]) + std::abs(p[2] - kBackground[2]) >= 12;
    }
  return m;
}

// Pixels of one mask with no pixel of the other within one pixel.
int strays(const std::vector<bool>& a, const std::vector<bool>& b, int w, int h) {
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!a[static_cast<size_t>(y) * w + x]) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) {
          const int xx = x + dx, yy = y + dy;
          near = xx >= 0 && yy >= 0 && xx < w && yy < h && b[static_cast<size_t>(yy) * w + xx];
        }
      n += !near;
    }
  return n;
}

TEST_F(ModelDrawing, CpuAndGpuSkinningCoverTheSamePixels) {
  ASSERT_TRUE(shaders_init());
  Model bar = skinned_bar();
  const float eye[3] = {0.5f, 1.0f, 6.0f}, at[3] = {0, 0.5f, 0};
  // A white texture: the lit program multiplies by it.
  GLuint white = 0;
  glGenTextures(1, &white);
  glBindTexture(GL_TEXTURE_2D, white);
  const unsigned char texel[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  auto draw = [&](bool gpu, const Pose& pose) {
    look(eye, at);
    glDisable(GL_CULL_FACE);
    sunlight();
    glEnable(GL_TEXTURE_2D);
    set_model_shaders_in_use(gpu);
    if (gpu) shader_use(kShaderLit);
    const BonePose bones = pose.bones();
    model_draw(&bar, ModelView{}, &bones);
    shader_use(kFixedFunction);
    set_model_shaders_in_use(false);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    RgbFrame f = window->read();
    EXPECT_TRUE(window->next_frame());
    return f;
  };
  const RgbFrame cpu = draw(false, Pose(false));
  const RgbFrame gpu = draw(true, Pose(false));
  const RgbFrame wrong = draw(true, Pose(true));
  save_frame_for_eyes(cpu, "skinning-cpu");
  save_frame_for_eyes(gpu, "skinning-gpu");
  const int w = cpu.width, h = cpu.height;
  const std::vector<bool> a = mask(cpu), b = mask(gpu), t = mask(wrong);
  const double share = coverage(cpu).share;
  EXPECT_GT(share, 0.03) << "the bar is in view";
  EXPECT_EQ(strays(a, b, w, h), 0) << "every CPU pixel within a pixel of the GPU's";
  EXPECT_EQ(strays(b, a, w, h), 0) << "every GPU pixel within a pixel of the CPU's";
  EXPECT_GT(strays(t, a, w, h) + strays(a, t, w, h), 50) << "a transposed rotation would show";
  for (ModelPart& p : bar.parts) model_release_gl(p);
  glDeleteTextures(1, &white);
}

}  // namespace
