// The seven shader programs on the driver: they build, selecting them
// counts only real switches, and what they compute shows in the pixels.
#include "render/shaders.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/gl_api.h"
#include "render/gl_extensions.h"
#include "render/shader_sources.h"
#include "render/state_check.h"
#include "tests/support/gl/gl_window.h"

namespace {

// Fixture for the shader tests: one window is shared by the whole suite, while each test rebuilds
// the programs, binds a 1x1 white texture, sets a -1..1 orthographic view on a black window, and
// on teardown returns to fixed function, frees everything and expects no GL error left over.
struct ShaderFixture : ::testing::Test {
  static GlTestWindow* window;
  static void SetUpTestSuite() { window = new GlTestWindow(64, 64); }
  static void TearDownTestSuite() {
    delete window;
    window = nullptr;
  }
  GLuint white = 0;
  void SetUp() override {
    ASSERT_TRUE(window->ok()) << window->why();
    // Programs are built per test and freed in TearDown, so every test starts from fresh programs
    // with fixed function current.
    ASSERT_TRUE(shaders_init());
    // Samplers with no texture bound read black; these read white.
    glGenTextures(1, &white);
    // Left bound on unit 0 for the whole test, so a program that multiplies texel by vertex colour
    // gives the vertex colour unchanged.
    glBindTexture(GL_TEXTURE_2D, white);
    const unsigned char texel[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    // The default minifying filter uses mipmaps, and a texture with only level 0 would then be
    // incomplete; nearest filtering makes this one level enough.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With identity modelview, this maps a vertex's x and y directly to -1..1 across the window,
    // which skinned_point relies on to read back where a vertex went.
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, window->width(), window->height());
    // Neither winding nor depth may hide a drawn shape in the flat tests; the sphere test turns
    // depth back on for itself.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    // Fixed function is made current before the programs are freed, so no deleted program is left
    // bound.
    shader_use(kFixedFunction);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &white);
    shaders_free();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
};
GlTestWindow* ShaderFixture::window = nullptr;

// Asks the driver which program is bound, so the tests can check it against the shaders module's
// own bookkeeping.
GLint current_program() {
  GLint p = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &p);
  return p;
}

// Slots 1..7 hold programs, while 0 and 8 give 0. rfind at position 0 checks that each source
// begins with the bone limit define. After shaders_free, asking for a program switches nothing.
TEST_F(ShaderFixture, AllSevenBuildOnTheDriverAndAreFreedAgain) {
  EXPECT_TRUE(shaders_built());
  // The source's name labels which program failed to build.
  for (int slot = 1; slot <= 7; ++slot) EXPECT_NE(shader_program(slot), 0u) << shader_sources()[slot - 1].name;
  EXPECT_EQ(shader_program(0), 0u);
  EXPECT_EQ(shader_program(8), 0u);
  EXPECT_EQ(shader_current(), kFixedFunction);
  EXPECT_EQ(current_program(), 0);
  for (int slot = 0; slot < 7; ++slot) {
    EXPECT_EQ(std::string(shader_sources()[slot].vertex).rfind("#define MAX_BONE 10\n", 0), 0u);
    EXPECT_EQ(std::string(shader_sources()[slot].fragment).rfind("#define MAX_BONE 10\n", 0), 0u);
  }
  shaders_free();
  EXPECT_FALSE(shaders_built());
  EXPECT_EQ(shader_program(1), 0u);
  long before = shader_switch_count();
  shader_use(kShaderLit);
  EXPECT_EQ(shader_switch_count(), before) << "nothing to switch to";
  EXPECT_EQ(current_program(), 0);
}

// A switch counts only when the slot is in 0..7 and differs from the current one. Out-of-range
// slots (8, -1) count nothing and leave the current slot as it was.
TEST_F(ShaderFixture, OnlyRealSwitchesCount) {
  struct Step {
    int slot;
    bool counts;
  } steps[] = {{0, false}, {1, true}, {1, false}, {8, false}, {-1, false}, {5, true},
               {7, true},  {7, false}, {0, true}, {0, false}, {2, true}};
  int expected_slot = 0;
  for (const Step& s : steps) {
    long before = shader_switch_count();
    shader_use(s.slot);
    EXPECT_EQ(shader_switch_count() - before, s.counts ? 1 : 0) << "slot " << s.slot;
    if (s.slot >= 0 && s.slot <= 7) expected_slot = s.slot;
    EXPECT_EQ(shader_current(), expected_slot);
    // Slot 0 maps to program 0, so the driver is checked to be back on fixed function too.
    EXPECT_EQ(static_cast<unsigned>(current_program()), shader_program(expected_slot));
  }
}

// Bone b moves to (x_b, 0) where x_b = -0.8 + 0.4 b; bone 3 at 0.4.
constexpr int kBones = 5;
double bone_x(int b) { return -0.8 + 0.4 * b; }

// Every bone has centre zero, identity rotation (entries 0, 4 and 8 of its row-major 3x3) and a
// shift of (bone_x(b), 0, 0). A vertex weighted fully to bone b therefore moves right by
// bone_x(b).
struct Bones {
  float centres[kBones * 3] = {};
  float translations[kBones * 3] = {};
  float rotations[kBones * 9] = {};
  Bones() {
    for (int b = 0; b < kBones; ++b) {
      translations[b * 3] = static_cast<float>(bone_x(b));
      rotations[b * 9] = rotations[b * 9 + 4] = rotations[b * 9 + 8] = 1;
    }
  }
};

// Draws one red point at the vertex with these weights and bones through
// the environment program (colour = texel x vertex colour) and gives the
// window position it landed on, in -1..1.
bool skinned_point(const float vertex[3], const float weights[4], const float bones[4], const Bones& set, int count,
                   double* x, double* y) {
  // Weights go in on texture unit 2 and bone indices on unit 3, each as four texture coordinates,
  // through the extension entry point.
  const GlEntryPoints& gl = gl_entry();
  glClear(GL_COLOR_BUFFER_BIT);
  shader_use(kShaderEnv);
  shader_set_bones(count, set.centres, set.translations, set.rotations);
  // A 3-pixel point is large enough for box_of to find.
  glPointSize(3);
  glBegin(GL_POINTS);
  glColor3f(1, 0, 0);
  glNormal3f(0, 0, 1);
  gl.MultiTexCoord4fARB(GL_TEXTURE2_ARB, weights[0], weights[1], weights[2], weights[3]);
  gl.MultiTexCoord4fARB(GL_TEXTURE3_ARB, bones[0], bones[1], bones[2], bones[3]);
  glVertex3fv(vertex);
  glEnd();
  shader_use(kFixedFunction);
  RgbFrame f = ShaderFixture::window->read();
  int x0, y0, x1, y1;
  // No red box means the point fell outside the window. Otherwise the box's centre is turned into
  // -1..1, with y flipped because rows count from the top. For example, columns 43..45 of 64 give
  // 44.5/64*2-1 ≈ 0.39, which lies within 1.5 pixels of bone 3's 0.4.
  if (!f.box_of(255, 0, 0, &x0, &y0, &x1, &y1, 8)) return false;
  *x = (x0 + x1 + 1) / 2.0 / f.width * 2 - 1;
  *y = 1 - (y0 + y1 + 1) / 2.0 / f.height * 2;
  return true;
}

// Bone indices beyond the count given clamp to the last bone, negative indices clamp to bone 0,
// and a count of zero leaves the vertex unmoved.
TEST_F(ShaderFixture, ASkinnedVertexMovesWithItsWeightedBonesAlone) {
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  shader_set_envmat(identity);
  Bones set;
  const float origin[3] = {0, 0, 0};
  struct Case {
    const char* what;
    float weights[4], bones[4];
    int count;
    double x;
  } cases[] = {
      // The three zero weights name bone 0, which must add nothing.
      {"bone 3 alone", {1, 0, 0, 0}, {3, 0, 0, 0}, kBones, bone_x(3)},
      {"the weight in the last pair", {0, 0, 0, 1}, {0, 0, 0, 4}, kBones, bone_x(4)},
      {"halfway between bones 1 and 3", {0.5f, 0.5f, 0, 0}, {1, 3, 0, 0}, kBones, (bone_x(1) + bone_x(3)) / 2},
      {"a bone beyond those given is the last given", {1, 0, 0, 0}, {12, 0, 0, 0}, kBones, bone_x(4)},
      {"a bone beyond the programs' ten too", {1, 0, 0, 0}, {40, 0, 0, 0}, kBones, bone_x(4)},
      {"a negative bone is bone 0", {1, 0, 0, 0}, {-2, 0, 0, 0}, kBones, bone_x(0)},
      {"no bones: the vertex as it is", {1, 0, 0, 0}, {3, 0, 0, 0}, 0, 0},
  };
  // One pixel in -1..1 units: 2/64 = 0.03125.
  const double pixel = 2.0 / window->width();
  for (const Case& c : cases) {
    // Preset far off, so a result that was never written cannot pass.
    double x = 99, y = 99;
    ASSERT_TRUE(skinned_point(origin, c.weights, c.bones, set, c.count, &x, &y)) << c.what;
    EXPECT_NEAR(x, c.x, 1.5 * pixel) << c.what;
    EXPECT_NEAR(y, 0, 1.5 * pixel) << c.what;
  }
}

TEST_F(ShaderFixture, ABonesRotationTurnsAboutItsCentreRowByRow) {
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  shader_set_envmat(identity);
  Bones set;
  // Bone 3: a quarter turn about z (x goes to y), about the centre (0.2, 0).
  const float quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  // The nine floats are read as rows. The vertex's offset from the centre is (0.5, 0, 0), and the
  // rows (0,-1,0) and (1,0,0) turn it into (0, 0.5). Reading them as columns would give (0, -0.5)
  // instead.
  for (int i = 0; i < 9; ++i) set.rotations[3 * 9 + i] = quarter[i];
  set.centres[3 * 3] = 0.2f;
  // This overrides the constructor's 0.4 for bone 3, so the expected position is just the rotated
  // offset.
  set.translations[3 * 3] = 0;
  const float vertex[3] = {0.7f, 0, 0};
  const float weights[4] = {1, 0, 0, 0}, bones[4] = {3, 0, 0, 0};
  double x, y;
  ASSERT_TRUE(skinned_point(vertex, weights, bones, set, kBones, &x, &y));
  const double pixel = 2.0 / window->width();
  EXPECT_NEAR(x, 0, 1.5 * pixel);
  EXPECT_NEAR(y, 0.5, 1.5 * pixel);
}

// A quad lit by ambient light alone through "lit", in front of red fog.
MeanColour lit_quad(float fog_density) {
  // Only the light's ambient 0.5 times the material's ambient 1 reaches the quad, which gives
  // about 128 in red and green without fog. Red fog pushes red up and green down.
  glClear(GL_COLOR_BUFFER_BIT);
  const float none[4] = {0, 0, 0, 1}, half[4] = {0.5f, 0.5f, 0.5f, 1}, white[4] = {1, 1, 1, 1};
  const float fog[4] = {1, 0, 0, 1}, up[4] = {0, 0, 1, 0};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
  glLightfv(GL_LIGHT0, GL_POSITION, up);
  glLightfv(GL_LIGHT0, GL_AMBIENT, half);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, none);
  glLightfv(GL_LIGHT0, GL_SPECULAR, none);
  glMaterialfv(GL_FRONT, GL_AMBIENT, white);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
  glMaterialfv(GL_FRONT, GL_SPECULAR, none);
  glMaterialf(GL_FRONT, GL_SHININESS, 8);
  glFogfv(GL_FOG_COLOR, fog);
  glFogf(GL_FOG_DENSITY, fog_density);
  shader_use(kShaderLit);
  // A bone count of zero leaves the vertices where they are given.
  shader_set_bones(0, nullptr, nullptr, nullptr);
  glBegin(GL_QUADS);
  glNormal3f(0, 0, 1);
  glVertex3f(-0.5f, -0.5f, 0);
  glVertex3f(0.5f, -0.5f, 0);
  glVertex3f(0.5f, 0.5f, 0);
  glVertex3f(-0.5f, 0.5f, 0);
  glEnd();
  // The quad spans pixels 16..48, and the sampled region 20..44 lies wholly inside it.
  shader_use(kFixedFunction);
  // The quad covers the middle half of the window.
  return ShaderFixture::window->read().mean(20, 20, 44, 44);
}

TEST_F(ShaderFixture, NoFogLeavesTheColourAndThickFogHidesIt) {
  MeanColour clear = lit_quad(0);
  EXPECT_NEAR(clear.red, 128, 2);
  EXPECT_NEAR(clear.green, 128, 2);
  MeanColour fogged = lit_quad(100);
  EXPECT_NEAR(fogged.red, 255, 2);
  EXPECT_NEAR(fogged.green, 0, 2);
}

// A sphere lit from the upper right by "lit" is bright there and dark at
// the lower left, with a highlight where the light reflects to the eye.
TEST_F(ShaderFixture, TheLitProgramShadesASphereFromTheLight) {
  // Depth testing keeps the sphere's far side from drawing over its near side.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const float dim[4] = {0.1f, 0.1f, 0.1f, 1}, white[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 1};
  const float orange[4] = {1, 0.5f, 0.1f, 1};
  const float light[4] = {1, 1, 1, 0};  // towards the upper right, in front
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  glLightfv(GL_LIGHT0, GL_AMBIENT, dim);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  glMaterialfv(GL_FRONT, GL_AMBIENT, orange);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, orange);
  glMaterialfv(GL_FRONT, GL_SPECULAR, white);
  glMaterialf(GL_FRONT, GL_SHININESS, 32);
  glFogf(GL_FOG_DENSITY, 0);
  // Seen from far off along +z: the eye looks down -z at the sphere.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The translation puts the sphere of radius 0.9 at depths 2.1 to 3.9, inside the near and far
  // planes of 1 and 5.
  glOrtho(-1, 1, -1, 1, 1, 5);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, -3);
  shader_use(kShaderLit);
  shader_set_bones(0, nullptr, nullptr, nullptr);
  // Each strip joins latitude ring i+1 to ring i, running from pole to pole. The normals are the
  // unit radius vectors v/0.9.
  const int rings = 24, segments = 48;
  for (int i = 0; i < rings; ++i) {
    glBegin(GL_QUAD_STRIP);
    for (int j = 0; j <= segments; ++j) {
      for (int k = 1; k >= 0; --k) {
        double lat = M_PI * ((i + k) / double(rings) - 0.5), lon = 2 * M_PI * j / segments;
        double v[3] = {0.9 * std::cos(lat) * std::cos(lon), 0.9 * std::sin(lat), 0.9 * std::cos(lat) * std::sin(lon)};
        glNormal3d(v[0] / 0.9, v[1] / 0.9, v[2] / 0.9);
        glVertex3dv(v);
      }
    }
    glEnd();
  }
  shader_use(kFixedFunction);
  glDisable(GL_DEPTH_TEST);
  RgbFrame f = window->read();
  save_frame_for_eyes(f, "lit_sphere");
  const int w = f.width;
  // Each of these means is taken over one eighth of the window.
  MeanColour lit = f.mean(w * 5 / 8, w / 4, w * 3 / 4, w * 3 / 8);     // upper right
  MeanColour dark = f.mean(w / 4, w * 5 / 8, w * 3 / 8, w * 3 / 4);    // lower left
  MeanColour outside = f.mean(0, 0, 3, 3);
  EXPECT_GT(lit.red, dark.red + 100);
  EXPECT_GT(lit.red, lit.blue + 50) << "orange";
  // Where no direct light falls, only the light's ambient 0.1 times the orange's red 1 remains,
  // about 26.
  EXPECT_NEAR(dark.red, 0.1 * 255, 12) << "ambient light alone";
  EXPECT_EQ(outside.red, 0);
  // The highlight: the sphere's brightest pixel is nearly white.
  int x0, y0, x1, y1;
  // A tolerance of 40 accepts nearly white pixels as the highlight.
  EXPECT_TRUE(f.box_of(255, 255, 255, &x0, &y0, &x1, &y1, 40));
}

}  // namespace
