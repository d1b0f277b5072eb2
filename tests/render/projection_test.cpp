// The projection by window shape and field of view, and the camera's
// modelview.
#include "render/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "render/camera_frame.h"
#include "render/gl_api.h"
#include "tests/support/gl/gl_window.h"

namespace {

TEST(Projection, TheFieldOfViewIsHorizontalUpTo4By3AndWiderScreensSeeMoreAtTheSides) {
  struct Case {
    int w, h;
    double fov, tx, ty;
    const char* why;
  } cases[] = {
      {1280, 720, 90, 4.0 / 3, 0.75, "16:9 keeps 4:3's vertical extent"},
      {640, 480, 90, 1, 0.75, "4:3"},
      {480, 640, 90, 1, 4.0 / 3, "portrait: horizontal"},
      {100, 100, 60, std::tan(M_PI / 6), std::tan(M_PI / 6), "square"},
      {640, 0, 90, 1, 0.75, "no height: taken as 4:3"},
      {0, 0, 90, 1, 0.75, "no size at all"},
      {640, 480, NAN, 1, 0.75, "a field of view that is no number: 90"},
      {640, 480, 180, std::tan(179 * M_PI / 360), 0.75 * std::tan(179 * M_PI / 360), "at most 179"},
  };
  for (const Case& c : cases) {
    ProjectionExtents e = projection_for(c.w, c.h, c.fov, 0.25, 5000);
    EXPECT_NEAR(e.tx, c.tx, 1e-12) << c.why;
    EXPECT_NEAR(e.ty, c.ty, 1e-12) << c.why;
    EXPECT_TRUE(std::isfinite(e.tx) && std::isfinite(e.ty)) << c.why;
  }
}

TEST(Projection, SetsTheViewportAndFrustumAndKeepsTheExtents) {
  GlTestWindow window(64, 48);
  ASSERT_TRUE(window.ok()) << window.why();
  scene_projection(64, 36, 90);
  const ProjectionExtents& e = projection_extents();
  EXPECT_EQ(e.width, 64);
  EXPECT_EQ(e.height, 36);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 64);
  EXPECT_EQ(viewport[3], 36);
  double p[16];
  glGetDoublev(GL_PROJECTION_MATRIX, p);
  // GL keeps its matrices in single precision.
  EXPECT_NEAR(p[0], 1 / e.tx, 1e-6);
  EXPECT_NEAR(p[5], 1 / e.ty, 1e-6);
  // A point on the far plane lands at depth 1, one on the near plane at -1.
  const double n = e.near_plane, f = e.far_plane;
  EXPECT_NEAR((p[10] * -f + p[14]) / f, 1, 1e-5);
  EXPECT_NEAR((p[10] * -n + p[14]) / n, -1, 1e-5);
  set_clip_planes(-1, 10);  // refused: keeps 0.25..5000
  scene_projection(64, 36, 90);
  EXPECT_EQ(projection_extents().near_plane, 0.25);
  GLint mode;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

// A point d in front of any camera ends up at (0, 0, -d) in eye space, and
// its right and up axes at +x and +y.
TEST(CameraFrame, TheModelviewPutsTheWorldInFrontOfTheEye) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int trial = 0; trial < 50; ++trial) {
    // A random rotation from a random unit quaternion.
    double q[4] = {u(random), u(random), u(random), u(random)};
    double ql = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& v : q) v /= ql;
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    CameraFrame c;
    for (int i = 0; i < 3; ++i) {
      c.position[i] = 100 * u(random);
      for (int j = 0; j < 3; ++j) c.axes[j][i] = r[i][j];
    }
    double m[16];
    camera_modelview(c, m);
    auto eye = [&](const double p[3], double out[3]) {
      for (int row = 0; row < 3; ++row) out[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
    };
    double ahead[3], up_right[3], e[3];
    for (int i = 0; i < 3; ++i) {
      ahead[i] = c.position[i] - 7 * c.axes[2][i];
      up_right[i] = c.position[i] + 2 * c.axes[0][i] + 3 * c.axes[1][i];
    }
    eye(ahead, e);
    EXPECT_NEAR(e[0], 0, 1e-9);
    EXPECT_NEAR(e[1], 0, 1e-9);
    EXPECT_NEAR(e[2], -7, 1e-9);
    eye(up_right, e);
    EXPECT_NEAR(e[0], 2, 1e-9);
    EXPECT_NEAR(e[1], 3, 1e-9);
    EXPECT_NEAR(e[2], 0, 1e-9);
  }
}

}  // namespace
