// Camera keyframes: where a key goes in the list, which one a delete
// removes, and the path between them.
#include "camera/camera_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

CameraKey key_at(int step, double x = 0) {
  CameraKey k;
  k.step = step;
  k.position[0] = x;
  return k;
}

std::vector<double> xs(const CameraKeys& k) {
  std::vector<double> out;
  for (const CameraKey& key : k.keys) out.push_back(key.position[0]);
  return out;
}

TEST(CameraKeys, AKeyGoesAfterEveryKeyOfTheSameOrAnEarlierStep) {
  CameraKeys k;
  add_camera_key(k, key_at(100, 1));
  add_camera_key(k, key_at(50, 2));
  add_camera_key(k, key_at(100, 3));
  add_camera_key(k, key_at(0, 4));
  add_camera_key(k, key_at(50, 5));
  EXPECT_EQ(xs(k), (std::vector<double>{4, 2, 5, 1, 3}));
}

TEST(CameraKeys, DeleteRemovesTheKeyNearestInTime) {
  // Keys at steps 10, 18 and 40, named 1, 2 and 3.
  const struct {
    int step;
    std::vector<double> left;
  } cases[] = {
      {-5, {2, 3}},  // before the first: the first
      {10, {2, 3}},  // on the first
      {14, {2, 3}},  // as near 10 as 18: the earlier
      {15, {1, 3}},  // nearer 18
      {18, {1, 3}},
      {30, {1, 2}},  // nearer 40
      {40, {1, 2}},  // at the last: the last
      {99, {1, 2}},  // past it
  };
  for (const auto& c : cases) {
    CameraKeys k;
    add_camera_key(k, key_at(10, 1));
    add_camera_key(k, key_at(18, 2));
    add_camera_key(k, key_at(40, 3));
    delete_camera_key(k, c.step);
    EXPECT_EQ(xs(k), c.left) << c.step;
  }
  CameraKeys same;
  add_camera_key(same, key_at(40, 1));
  add_camera_key(same, key_at(40, 2));
  delete_camera_key(same, 40);
  EXPECT_EQ(xs(same), std::vector<double>{1}) << "of two at the last step, the later";
  CameraKeys one;
  add_camera_key(one, key_at(7));
  delete_camera_key(one, 1000);
  EXPECT_TRUE(one.keys.empty()) << "with fewer than two keys all go";
}

TEST(CameraKeys, ThePathBlendsBetweenTheKeysAroundTheStep) {
  CameraKeys k;
  CameraKey none;
  EXPECT_FALSE(camera_path_at(k, 0, &none));
  CameraKey a = key_at(100, 0), b = key_at(200, 10);
  a.fov = 60, b.fov = 100;
  yaw_pitch_quaternion(0, 0, a.rotation);
  yaw_pitch_quaternion(M_PI / 2, 0, b.rotation);
  // The same turn written the other way round: the blend must go the short
  // way and not through zero.
  for (double& r : b.rotation) r = -r;
  add_camera_key(k, a);
  add_camera_key(k, b);
  CameraKey c;
  ASSERT_TRUE(camera_path_at(k, 150, &c));
  EXPECT_DOUBLE_EQ(c.position[0], 5);
  EXPECT_DOUBLE_EQ(c.fov, 80);
  double half[4];
  yaw_pitch_quaternion(M_PI / 4, 0, half);
  double same = 0;
  for (int i = 0; i < 4; ++i) same += c.rotation[i] * half[i];
  EXPECT_NEAR(std::fabs(same), 1, 1e-12) << "half way round";
  ASSERT_TRUE(camera_path_at(k, 50, &c));
  EXPECT_DOUBLE_EQ(c.position[0], 0) << "before the first: the first";
  ASSERT_TRUE(camera_path_at(k, 500, &c));
  EXPECT_DOUBLE_EQ(c.position[0], 10) << "past the last: the last";
  ASSERT_TRUE(camera_path_at(k, 200, &c));
  EXPECT_DOUBLE_EQ(c.position[0], 10);
  CameraKeys single;
  add_camera_key(single, key_at(300, 7));
  for (int step : {0, 300, 9000}) {
    ASSERT_TRUE(camera_path_at(single, step, &c));
    EXPECT_DOUBLE_EQ(c.position[0], 7) << "one key shows its view at all times";
  }
}

}  // namespace
