// The scene's pieces that need no GL: the billboards' depth keys, sort and
// look-ahead, where a lens flare's source lies and whether it shows, the
// statues' distance rule and turning, the clip planes and the ghosts' fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "render/billboards_draw.h"
#include "render/lens_flares.h"
#include "render/projection.h"
#include "render/scene.h"
#include "render/sky_box.h"
#include "render/statues_draw.h"
#include "track/lighting.h"

namespace {

Billboard board(float x, float z, TextureId texture, float height = 2, float aspect = 1) {
  Billboard b;
  b.x = x, b.z = z, b.height = height, b.aspect = aspect, b.texture = texture;
  return b;
}

// Looking along -z from the origin.
constexpr double kEye[3] = {0, 0, 0};
constexpr double kBackward[3] = {0, 0, 1};

TEST(BillboardSort, TheRadixSortOrdersByKeyAndKeepsTiesInOrder) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<Billboard> boards(1 + random() % 300);
    // Few distinct keys in some rounds, so that ties occur; spread over all
    // four bytes in others.
    const uint32_t spread = round % 2 ? 7u : 0xffffffffu;
    for (Billboard& b : boards) b.sort_key = static_cast<uint32_t>(random()) % (spread == 7u ? 8u : 0xffffffffu);
    std::vector<uint32_t> order(boards.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    std::shuffle(order.begin(), order.end(), random);
    std::vector<uint32_t> expected = order;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](uint32_t a, uint32_t b) { return boards[a].sort_key < boards[b].sort_key; });
    radix_sort_by_key(order, boards);
    EXPECT_EQ(order, expected) << "round " << round;
  }
}

TEST(BillboardSort, OnlyBillboardsInFrontWithATextureAndAlphaAreSortedFarthestFirst) {
  std::vector<Billboard> boards = {board(0, -10, 1), board(0, -50, 1), board(0, 5, 1) /* behind */,
                                   board(0, -30, 0) /* no texture */, board(0, -20, 2)};
  boards.push_back(board(0, -40, 3));
  boards.back().colour[3] = 0;  // invisible
  const std::vector<uint32_t> order = billboards_sorted(boards, 0, kEye, kBackward);
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 4, 0}));
  // Nothing to draw: an empty list, not a run past its end.
  std::vector<Billboard> none;
  EXPECT_TRUE(billboards_sorted(none, 0, kEye, kBackward).empty());
  std::vector<Billboard> behind = {board(0, 3, 1)};
  EXPECT_TRUE(billboards_sorted(behind, 0, kEye, kBackward).empty());
}

TEST(BillboardSort, RoostClumpsAreKeyedByTheirFarSide) {
  // Two clumps at the same depth as a tree: the clump's key is moved back
  // by its width, so it sorts after (nearer than) the tree.
  std::vector<Billboard> boards = {board(0, -10, 1, 1, 2), board(0, -10, 2, 3, 1)};
  billboards_sorted(boards, 1, kEye, kBackward);
  const double at[3] = {0, 0, -10}, far[3] = {0, 0, -1e9}, behind[3] = {0, 0, 1e9}, broken[3] = {0, 0, NAN};
  EXPECT_EQ(boards[0].sort_key, billboard_depth_key(kBackward, at, 2));
  EXPECT_GT(boards[0].sort_key, boards[1].sort_key);
  // Keys beyond the 32 bits are clamped, not wrapped.
  EXPECT_EQ(billboard_depth_key(kBackward, far, 0), 0u);
  EXPECT_EQ(billboard_depth_key(kBackward, behind, 0), 4294967295u);
  EXPECT_EQ(billboard_depth_key(kBackward, broken, 0), 0u);
}

TEST(BillboardSort, TheLookAheadJoinsOneTextureWhereNothingOverlapsOnScreen) {
  double right[3];
  ASSERT_TRUE(billboard_right(kBackward, right));
  EXPECT_DOUBLE_EQ(right[0], 1);
  // Far to near: A (texture 1) and C (texture 1) at the left, B (texture 2)
  // at the right.
  std::vector<Billboard> apart = {board(-10, -30, 1), board(10, -25, 2), board(-10, -20, 1)};
  struct Case {
    int lookahead;
    float b_x;  // where B stands
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {3, 10, {0, 2, 1}},   // B and C apart on screen: C joins A
      {8, 10, {0, 2, 1}},   // a longer window does the same
      {2, 10, {0, 1, 2}},   // C lies beyond the window
      {1, 10, {0, 1, 2}},   // no look-ahead: the sorted order
      {0, 10, {0, 1, 2}},   //
      {3, -12.5f, {0, 1, 2}},  // B behind C on screen: the order must stay
  };
  for (const Case& c : cases) {
    std::vector<Billboard> boards = apart;
    boards[1].x = c.b_x;
    std::vector<uint32_t> order = {0, 1, 2};
    billboards_look_ahead(order, boards, kEye, right, c.lookahead);
    EXPECT_EQ(order, c.expected) << "look-ahead " << c.lookahead << ", B at " << c.b_x;
  }
  std::vector<uint32_t> empty;
  billboards_look_ahead(empty, apart, kEye, right, 8);
  EXPECT_TRUE(empty.empty());
  // Straight up or down there is no horizontal right vector.
  const double up[3] = {0, 1, 0}, down[3] = {0, -1, 0};
  EXPECT_FALSE(billboard_right(up, right));
  EXPECT_FALSE(billboard_right(down, right));
}

TEST(LensFlares, TheSourcesSpotFadesAtTheEdgesAndShowsOnlyOverBrightSky) {
  CameraFrame camera;  // at the origin, looking along -z
  ProjectionExtents view = projection_for(320, 240, 90, 0.25, 5000);
  Flare sun;
  sun.at_infinity = true;
  auto spot_towards = [&](double x, double y) {
    sun.where[0] = static_cast<float>(x), sun.where[1] = static_cast<float>(y), sun.where[2] = -1;
    return flare_spot(sun, camera, view);
  };
  FlareSpot centre = spot_towards(0, 0);
  ASSERT_TRUE(centre.in_view);
  EXPECT_DOUBLE_EQ(centre.fade, 1);
  EXPECT_EQ(centre.px, 160);
  EXPECT_EQ(centre.py, 120);
  // Within 1/32 of the smaller half extent of the left edge: half faded.
  const double band = std::min(view.tx, view.ty) / 32;
  FlareSpot edge = spot_towards(-(view.tx - band / 2), 0);
  ASSERT_TRUE(edge.in_view);
  EXPECT_NEAR(edge.fade, 0.5, 1e-6);
  EXPECT_FALSE(spot_towards(-2 * view.tx, 0).in_view) << "outside the view";
  sun.where[2] = 1;
  EXPECT_FALSE(flare_spot(sun, camera, view).in_view) << "behind the eye";

  const unsigned char bright[3] = {250, 250, 240}, grey[3] = {250, 223, 250};
  EXPECT_TRUE(flare_source_shows(sun, bright, 0.99, 0));
  EXPECT_FALSE(flare_source_shows(sun, grey, 0.99, 0)) << "a cloud";
  EXPECT_FALSE(flare_source_shows(sun, bright, 0.1, 0)) << "a hill in front";
  Flare lamp;  // a point 100 feet away
  EXPECT_TRUE(flare_source_shows(lamp, bright, 0.03, 100));
  EXPECT_FALSE(flare_source_shows(lamp, bright, 0.01, 100)) << "something in front of it";
}

TEST(LensFlares, DepthToLinearSpansZeroToOneAndSurvivesEqualPlanes) {
  EXPECT_NEAR(depth_to_linear(0, 0.25, 5000), 0, 1e-12);
  EXPECT_NEAR(depth_to_linear(1, 0.25, 5000), 1, 1e-12);
  // Half way in eye distance is far into the depth buffer.
  const double n = 1, f = 100, z = 50.5;
  const double d = (f / (f - n)) * (1 - n / z);
  EXPECT_NEAR(depth_to_linear(d, n, f), 0.5, 1e-9);
  for (double planes : {0.25, 0.0, -1.0}) {
    const double l = depth_to_linear(0.5, planes, planes);
    EXPECT_TRUE(std::isfinite(l));
    EXPECT_EQ(l, 0);
  }
}

TEST(SceneSetUp, ClipPlanesWithoutADepthRangeFallBackToTheDefaults) {
  struct Case {
    float near_plane, far_plane;
    double expected_near, expected_far;
  };
  const Case cases[] = {
      {0.5f, 6000, 0.5, 6000},     // the track's own
      {1, 1, 0.25, 5000},          // equal: no depth range
      {2, 1, 0.25, 5000},          // crossed
      {0, 100, 0.25, 5000},        // a near plane at the eye
      {0.25f, INFINITY, 0.25, 5000},
      {NAN, 100, 0.25, 5000},
  };
  for (const Case& c : cases) {
    Lighting l;
    l.near_plane = c.near_plane, l.far_plane = c.far_plane;
    double n = 0, f = 0;
    scene_clip_planes(l, &n, &f);
    EXPECT_EQ(n, c.expected_near) << c.near_plane << " " << c.far_plane;
    EXPECT_EQ(f, c.expected_far) << c.near_plane << " " << c.far_plane;
  }
  // The sky stays inside the far plane: at 5000 the whole cube, nearer a
  // smaller one.
  EXPECT_EQ(sky_box_half_side(5000), kSkyBoxScale);
  EXPECT_LT(sky_box_half_side(1000) * std::sqrt(3.0), 1000);
  EXPECT_EQ(sky_box_half_side(0), kSkyBoxScale);
}

TEST(SceneSetUp, GhostsFadeBetweenHalfAndTheWholeFadeDistance) {
  struct Case {
    double distance, fade, alpha;
  };
  const Case cases[] = {{5, 10, 0}, {7.5, 10, 0.5}, {10, 10, 1}, {100, 10, 1}, {0, 10, 0},
                        {0, 0, 1},  {3, 0, 1},      {3, -5, 1}, {3, NAN, 1}};
  for (const Case& c : cases) {
    const double a = ghost_alpha(c.distance, c.fade);
    EXPECT_TRUE(std::isfinite(a));
    EXPECT_NEAR(a, c.alpha, 1e-12) << c.distance << " with fade distance " << c.fade;
  }
}

// Bikes outside the view are not drawn: a sphere any point of which lies
// in the frustum is never left out (random spheres, points sampled inside
// each), and ones plainly behind, beyond the far plane or off to a side
// are.
TEST(SceneSetUp, OnlySpheresWhollyOutsideTheViewAreLeftOut) {
  CameraFrame camera;
  camera.position[0] = 10, camera.position[1] = 5, camera.position[2] = -20;
  // Looking along -z turned 30 degrees about y.
  const double a = 0.5235987755982988;
  const double axes[3][3] = {{std::cos(a), 0, -std::sin(a)}, {0, 1, 0}, {std::sin(a), 0, std::cos(a)}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) camera.axes[i][j] = axes[i][j];
  ProjectionExtents e;
  e.tx = 1.4, e.ty = 0.75, e.near_plane = 0.25, e.far_plane = 1000;
  auto world = [&](double x, double y, double z, double out[3]) {
    // Eye coordinates back to the world: the axes are the rows.
    for (int k = 0; k < 3; ++k) out[k] = camera.position[k] + axes[0][k] * x + axes[1][k] * y + axes[2][k] * z;
  };
  auto inside = [&](double x, double y, double z) {
    const double d = -z;
    return d >= e.near_plane && d <= e.far_plane && std::abs(x) <= d * e.tx && std::abs(y) <= d * e.ty;
  };
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-300, 300), size(0.5, 20), unit(-1, 1);
  int seen = 0, left_out = 0;
  for (int n = 0; n < 3000; ++n) {
    const double c[3] = {coordinate(random), coordinate(random) / 4, coordinate(random)};
    const double r = size(random);
    bool any = false;
    for (int k = 0; k < 200 && !any; ++k) {
      double p[3] = {unit(random), unit(random), unit(random)};
      if (p[0] * p[0] + p[1] * p[1] + p[2] * p[2] > 1) continue;
      any = inside(c[0] + p[0] * r, c[1] + p[1] * r, c[2] + p[2] * r);
    }
    double centre[3];
    world(c[0], c[1], c[2], centre);
    const bool kept = sphere_in_view(camera, e, centre, r);
    if (any) {
      ++seen;
      EXPECT_TRUE(kept) << "a visible sphere at " << c[0] << " " << c[1] << " " << c[2] << " r " << r;
    }
    left_out += !kept;
  }
  EXPECT_GT(seen, 300);
  EXPECT_GT(left_out, 1000) << "hardly anything is left out";
  const struct {
    double x, y, z, r;
  } outside[] = {{0, 0, 30, 8}, {0, 0, -1100, 8}, {-200, 0, -50, 8}, {0, 120, -100, 8}, {0, 0, 8.5, 8}};
  for (const auto& o : outside) {
    double centre[3];
    world(o.x, o.y, o.z, centre);
    EXPECT_FALSE(sphere_in_view(camera, e, centre, o.r)) << o.x << " " << o.y << " " << o.z;
  }
}

TEST(Statues, DistanceHidesThemOnlyAtTheLowestDetail) {
  struct Case {
    double detail, distance;
    bool hidden;
  };
  const Case cases[] = {{10, 2001, true}, {10, 1999, false}, {5, 501, true}, {0, 1, true},
                        {11, 1e6, false}, {50, 1e6, false}};
  for (const Case& c : cases)
    EXPECT_EQ(statue_hidden_by_distance(c.detail, c.distance * c.distance), c.hidden)
        << "detail " << c.detail << " at " << c.distance;
}

TEST(Statues, OneThatFacesTheViewerTurnsItsFrontTowardsTheEye) {
  EXPECT_FALSE(statue_faces_viewer(0, 1000, 0, 1)) << "no face distance";
  EXPECT_TRUE(statue_faces_viewer(8, 100, 0, 1));
  EXPECT_FALSE(statue_faces_viewer(8, 5, 0, 1));
  std::mt19937 random(3);
  std::uniform_real_distribution<double> around(-100, 100);
  const float at[3] = {10, 2, -4};
  for (int k = 0; k < 50; ++k) {
    const double eye[3] = {around(random), around(random), around(random)};
    float r[9];
    ASSERT_TRUE(statue_facing_rotation(at, eye, r));
    // The model's +z (column 2) points horizontally at the eye; y stays up;
    // the axes stay a right-handed rotation.
    const double dx = eye[0] - at[0], dz = eye[2] - at[2], len = std::hypot(dx, dz);
    EXPECT_NEAR(r[2], dx / len, 1e-6);
    EXPECT_NEAR(r[5], 0, 1e-6);
    EXPECT_NEAR(r[8], dz / len, 1e-6);
    EXPECT_FLOAT_EQ(r[4], 1);
    const double det = r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) +
                       r[2] * (r[3] * r[7] - r[4] * r[6]);
    EXPECT_NEAR(det, 1, 1e-5);
  }
  float kept[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const double above[3] = {10, 50, -4};
  EXPECT_FALSE(statue_facing_rotation(at, above, kept)) << "straight above: no horizontal direction";
  EXPECT_EQ(kept[0], 1);
}

}  // namespace
