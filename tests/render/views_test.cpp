// The cameras of the views: the rider's eyes on his body, the track
// cameras from yaw and pitch, and the orientation lines.
#include "render/views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "camera/camera_keys.h"
#include "camera/cameras.h"

namespace {

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void expect_orthonormal_right_handed(const CameraFrame& c, const char* what) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(dot(c.axes[i], c.axes[i]), 1, 1e-12) << what << " axis " << i;
    for (int j = i + 1; j < 3; ++j) EXPECT_NEAR(dot(c.axes[i], c.axes[j]), 0, 1e-12) << what;
  }
  const double* x = c.axes[0];
  const double* y = c.axes[1];
  const double cross[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
  EXPECT_NEAR(dot(cross, c.axes[2]), 1, 1e-12) << what << ": right x up = backward";
}

// A rider body at (10, 20, 30), turned a quarter about the vertical: its
// x axis points along world -z, its z axis along world +x.
BodyPose turned_rider() {
  BodyPose p;
  p.position[0] = 10, p.position[1] = 20, p.position[2] = 30;
  const double r[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
  for (int i = 0; i < 9; ++i) p.rotation[i] = r[i];
  return p;
}

TEST(FirstPersonCamera, TheEyeSitsBetweenChestAndEyesOnTheBody) {
  struct Case {
    double height, local[3];
  } cases[] = {{0, {0, 0.5, -0.4}}, {1, {0, 1.058383, -1.1933695}}, {0.5, {0, 0.7791915, -0.79668475}}};
  for (const Case& c : cases) {
    FirstPersonSettings s{c.height, 0, 100};
    CameraFrame f = first_person_camera(turned_rider(), s, 3);
    // Body (x, y, z) is world (10 + z, 20 + y, 30 - x).
    EXPECT_NEAR(f.position[0], 10 + c.local[2], 1e-9) << c.height;
    EXPECT_NEAR(f.position[1], 20 + c.local[1], 1e-9) << c.height;
    EXPECT_NEAR(f.position[2], 30 - c.local[0], 1e-9) << c.height;
    EXPECT_EQ(f.own_slot, 3);
    EXPECT_EQ(f.fov, 100);
    expect_orthonormal_right_handed(f, "first person");
  }
}

TEST(FirstPersonCamera, TheAngleTiltsTheViewDown) {
  BodyPose level;  // looking along -z
  for (double angle : {0.0, 20.0, 40.0}) {
    CameraFrame f = first_person_camera(level, {0, angle, 90}, 0);
    expect_orthonormal_right_handed(f, "tilted");
    // It looks along -backward: down by the angle.
    EXPECT_NEAR(-f.axes[2][1], -std::sin(angle * M_PI / 180), 1e-12) << angle;
    EXPECT_NEAR(-f.axes[2][2], -std::cos(angle * M_PI / 180), 1e-12) << angle;
  }
}

TEST(FirstPersonCamera, TheOrientationLineGivesTimeEyeAndTheUntiltedAxes) {
  std::string line = orientation_line(4, turned_rider(), {0, 30, 90});
  double t, p[3], x[3], z[3];
  ASSERT_EQ(std::sscanf(line.c_str(), "t=%lf p0=%lf p1=%lf p2=%lf x0=%lf x1=%lf x2=%lf z0=%lf z1=%lf z2=%lf\n", &t,
                        &p[0], &p[1], &p[2], &x[0], &x[1], &x[2], &z[0], &z[1], &z[2]),
            10)
      << line;
  EXPECT_EQ(line.back(), '\n');
  EXPECT_DOUBLE_EQ(t, 0.03125);
  EXPECT_NEAR(p[0], 9.6, 1e-6);
  EXPECT_NEAR(p[1], 20.5, 1e-6);
  EXPECT_NEAR(x[2], -1, 1e-6) << "the body's x axis, world -z";
  EXPECT_NEAR(z[0], 1, 1e-6) << "the body's z axis before the tilt";
  EXPECT_NEAR(z[1], 0, 1e-6);
}

TEST(TrackCameraFrame, LooksWhereYawAndPitchPoint) {
  for (double yaw : {0.0, 0.7, -2.5, M_PI}) {
    for (double pitch : {0.0, 0.4, -1.2}) {
      CameraRecord r;
      r.position[0] = 1, r.position[1] = 2, r.position[2] = 3;
      r.yaw = yaw;
      r.pitch = pitch;
      r.fov = 70;
      CameraFrame f = track_camera_frame(r);
      expect_orthonormal_right_handed(f, "track camera");
      const double look[3] = {std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(-f.axes[2][i], look[i], 1e-12) << yaw << " " << pitch;
      EXPECT_NEAR(f.axes[0][1], 0, 1e-12) << "the right axis stays level";
      EXPECT_EQ(f.position[2], 3);
      EXPECT_EQ(f.fov, 70);
    }
  }
}

}  // namespace

// A keyframe made from the free camera (as "addkey" makes it) looks where
// the free camera looked.
TEST(KeycamFrame, AKeyOfTheFreeCameraLooksWhereTheCameraLooked) {
  for (double yaw = -3; yaw <= 3; yaw += 0.75)
    for (double pitch = -1.5; pitch <= 1.5; pitch += 0.5) {
      CameraRecord camera;
      camera.yaw = yaw, camera.pitch = pitch;
      const CameraFrame expected = track_camera_frame(camera);
      CameraKey key;
      yaw_pitch_quaternion(yaw, pitch, key.rotation);
      double axes[3][3];
      camera_key_axes(key, axes);
      for (int a = 0; a < 3; ++a)
        for (int i = 0; i < 3; ++i)
          EXPECT_NEAR(axes[a][i], expected.axes[a][i], 1e-12) << "yaw " << yaw << " pitch " << pitch << " axis " << a;
    }
}
