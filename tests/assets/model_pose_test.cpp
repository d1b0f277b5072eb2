#include "assets/model_pose.h"

#include <gtest/gtest.h>

#include <cmath>

#include "assets/model_file.h"

namespace {

// Three vertices: one on bone 0, one on bone 1, one shared half and half.
ModelPart two_bone_part() {
  const char text[] =
      "JM2 2 arm\n32 1 1 1 1 3 1\n"
      "1 0 0  0 1 0  0 0  1 0\n"
      "0 2 0  1 0 0  1 0  0 1\n"
      "0 0 3  0 0 1  0 1  1 1\n"
      "0 1 2\n";
  ModelParseResult r;
  EXPECT_TRUE(model_parse(text, "@arm.jm", r)) << r.error;
  return r.parts.at(0);
}

// A turn by `a` about y, row-major.
void about_y(float a, float* r) {
  const float c = std::cos(a), s = std::sin(a);
  const float m[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
  std::copy(m, m + 9, r);
}

TEST(CpuSkinning, IdentityBonesLeaveTheBindPose) {
  ModelPart p = two_bone_part();
  const float centres[6] = {5, 5, 5, -1, 2, 0}, moves[6] = {5, 5, 5, -1, 2, 0};
  const float rot[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  ASSERT_TRUE(model_skin_cpu(p, {2, centres, moves, rot}));
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(p.posed_positions[i], p.positions[i], 1e-5);
    EXPECT_NEAR(p.posed_normals[i], p.normals[i], 1e-5);
  }
}

TEST(CpuSkinning, EachBoneTurnsAboutItsCentreThenMoves) {
  ModelPart p = two_bone_part();
  // Bone 0 stays; bone 1 turns a quarter about y around (0, 2, 0) and moves
  // up by 1. A turn about y is not symmetric: a transposed rotation would
  // send x to +z instead of -z, and the test would show it.
  const float centres[6] = {0, 0, 0, 0, 2, 0}, moves[6] = {0, 0, 0, 0, 3, 0};
  float rot[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  about_y(static_cast<float>(M_PI / 2), rot + 9);
  ASSERT_TRUE(model_skin_cpu(p, {2, centres, moves, rot}));
  // Vertex 1 sits on bone 1's centre: it only moves up by 1. Its normal +x
  // turns to -z (x maps to (cos, 0, -sin)).
  EXPECT_NEAR(p.posed_positions[3], 0, 1e-5);
  EXPECT_NEAR(p.posed_positions[4], 3, 1e-5);
  EXPECT_NEAR(p.posed_normals[3], 0, 1e-5);
  EXPECT_NEAR(p.posed_normals[5], -1, 1e-5);
  // Vertex 2, half on each: bone 0 keeps (0, 0, 3); bone 1 sends (0, -2, 3)
  // around to (3, -2, 0) and up to (3, 1, 0). The mean: (1.5, 0.5, 1.5).
  EXPECT_NEAR(p.posed_positions[6], 1.5, 1e-5);
  EXPECT_NEAR(p.posed_positions[7], 0.5, 1e-5);
  EXPECT_NEAR(p.posed_positions[8], 1.5, 1e-5);
  // Vertex 0 is bone 0's alone.
  EXPECT_NEAR(p.posed_positions[0], 1, 1e-5);
}

TEST(CpuSkinning, AllBonesMovedAlikeMoveThePartRigidly) {
  ModelPart p = two_bone_part();
  float rot[18];
  about_y(0.7f, rot);
  about_y(0.7f, rot + 9);
  const float centres[6] = {0, 0, 0, 0, 0, 0}, moves[6] = {4, -2, 1, 4, -2, 1};
  ASSERT_TRUE(model_skin_cpu(p, {2, centres, moves, rot}));
  for (int v = 0; v < 3; ++v) {
    const float* a = &p.positions[v * 3];
    float want[3];
    for (int i = 0; i < 3; ++i) want[i] = rot[3 * i] * a[0] + rot[3 * i + 1] * a[1] + rot[3 * i + 2] * a[2] + moves[i];
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.posed_positions[v * 3 + i], want[i], 1e-5) << v;
  }
}

TEST(CpuSkinning, APoseOfAnotherBoneCountDoesNothing) {
  ModelPart p = two_bone_part();
  const std::vector<float> before = p.posed_positions;
  const float c[3] = {9, 9, 9}, r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_FALSE(model_skin_cpu(p, {1, c, c, r}));
  EXPECT_EQ(p.posed_positions, before);
}

TEST(EnvironmentMap, ReflectionsMapUpToTheCentreAndTheHorizonToAQuarter) {
  // One vertex at the origin with its normal up, seen from several eyes.
  ModelParseResult r;
  ASSERT_TRUE(model_parse("JM1 1 0\n0 0 0 0 1 0 0 0\n", "@v.jm", r));
  const ModelPart& p = r.parts[0];
  const float at[3] = {0, 0, 0}, same[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::vector<float> tc;
  auto texcoord_from = [&](float x, float y, float z, const float* rot = nullptr) {
    const float eye[3] = {x, y, z};
    model_environment_texcoords(p, eye, at, rot ? rot : same, tc);
    return std::pair{tc[0], tc[1]};
  };
  // Straight above: the reflection goes straight up, the map's centre.
  auto [u, v] = texcoord_from(0, 10, 0);
  EXPECT_NEAR(u, 0.5, 1e-6);
  EXPECT_NEAR(v, 0.5, 1e-6);
  EXPECT_FALSE(std::isnan(u) || std::isnan(v)) << "a vertical reflection has no horizontal direction";
  // From 45 degrees in -x: reflected up at 45 degrees towards +x.
  std::tie(u, v) = texcoord_from(-10, 10, 0);
  EXPECT_NEAR(u, 0.5 + 0.125, 1e-5);
  EXPECT_NEAR(v, 0.5, 1e-5);
  // Grazing from -z: the reflection lies on the horizon, radius 0.25.
  std::tie(u, v) = texcoord_from(0, 1e-4f, -10);
  EXPECT_NEAR(u, 0.5, 1e-4);
  EXPECT_NEAR(v, 0.75, 1e-4);
  // The model turned a quarter about x: its normal now points along world
  // -z, and the eye in front of it sees the reflection come straight back.
  const float tilt[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
  std::tie(u, v) = texcoord_from(0, 0, -10, tilt);
  EXPECT_NEAR(u, 0.5, 1e-5);
  EXPECT_NEAR(v, 0.25, 1e-5);
  // The eye on the vertex itself: no ray at all, the centre.
  std::tie(u, v) = texcoord_from(0, 0, 0);
  EXPECT_EQ(u, 0.5f);
}

}  // namespace
