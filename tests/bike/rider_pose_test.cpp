// The rider's limbs: the two-bone solve keeps its bone lengths whatever the
// pose, the skeleton the skinned model is drawn with holds together at the
// joints and reaches the grips and feet, the feet go down when dabbing and
// fly (within the legs' reach) after a crash, and the head looks where the
// rider goes.
#include "bike/rider_pose.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <random>

#include "bike/bike_info.h"
#include "bike/crash.h"
#include "platform/units.h"
#include "tests/bike/bike_fixture.h"

namespace {

Vec3 v3(const float* p) { return {p[0], p[1], p[2]}; }

// A rotation about a unit axis, row-major.
void rotation(Vec3 a, double angle, double r[9]) {
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  const double m[9] = {t * a.x * a.x + c,       t * a.x * a.y - s * a.z, t * a.x * a.z + s * a.y,
                       t * a.x * a.y + s * a.z, t * a.y * a.y + c,       t * a.y * a.z - s * a.x,
                       t * a.x * a.z - s * a.y, t * a.y * a.z + s * a.x, t * a.z * a.z + c};
  for (int k = 0; k < 9; ++k) r[k] = m[k];
}

Vec3 random_unit(std::mt19937& rng) {
  std::normal_distribution<double> n;
  Vec3 v{n(rng), n(rng), n(rng)};
  return v * (1 / length(v));
}

// Every body at its place in the creation pose, turned as a whole by r
// about the frame and moved to `at`; the rider body also turned by its own
// small angle about x (leaning forward or back on his springs).
BikeDrawPose creation_pose(const BikeInfo& info, const double r[9], Vec3 at, double rider_pitch = 0) {
  const float* places[kBikeBodies] = {info.frame_position,       info.front_wheel.position, info.rear_wheel.position,
                                      info.fork_upper_position, info.fork_lower_position, info.swingarm_position,
                                      info.rider_mass_position};
  BikeDrawPose p;
  const Vec3 origin = v3(info.frame_position);
  for (int b = 0; b < kBikeBodies; ++b) {
    const Vec3 d = v3(places[b]) - origin;
    const Vec3 w = at + Vec3{r[0] * d.x + r[1] * d.y + r[2] * d.z, r[3] * d.x + r[4] * d.y + r[5] * d.z,
                             r[6] * d.x + r[7] * d.y + r[8] * d.z};
    p.body[b].position[0] = w.x, p.body[b].position[1] = w.y, p.body[b].position[2] = w.z;
    for (int k = 0; k < 9; ++k) p.body[b].rotation[k] = r[k];
  }
  if (rider_pitch != 0) {
    double pitch[9], out[9];
    rotation({1, 0, 0}, rider_pitch, pitch);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) out[3 * i + j] = r[3 * i] * pitch[j] + r[3 * i + 1] * pitch[3 + j] + r[3 * i + 2] * pitch[6 + j];
    for (int k = 0; k < 9; ++k) p.body[kBodyRider].rotation[k] = out[k];
  }
  return p;
}

// Bone b of the skeleton applied to a bind-pose point.
Vec3 skin(const RiderSkeleton& s, const BikeInfo& info, int b, Vec3 p) {
  const float* R = s.rotations + 9 * b;
  const Vec3 d = p - v3(info.skeleton[b]);
  return Vec3{R[0] * d.x + R[1] * d.y + R[2] * d.z, R[3] * d.x + R[4] * d.y + R[5] * d.z,
              R[6] * d.x + R[7] * d.y + R[8] * d.z} +
         v3(s.translations + 3 * b);
}

const BikeInfo& row() { return *findBikeInfo("crf450(2013)"); }

TEST(LimbSolve, KeepsBothBoneLengthsOverRandomPoses) {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> len(0.2, 2.5), spread(-4, 4);
  for (int trial = 0; trial < 5000; ++trial) {
    const double a = len(rng), b = len(rng);
    const Vec3 root{spread(rng), spread(rng), spread(rng)};
    // Ends from on the root to far out of reach.
    const double reach = std::uniform_real_distribution<double>(0, 1.4)(rng) * (a + b);
    const Vec3 end = root + random_unit(rng) * (trial % 50 == 0 ? 0 : reach);
    const Vec3 hint = trial % 37 == 0 ? end : root + random_unit(rng) * len(rng);
    const Vec3 joint = solveLimb(root, end, a, b, hint);
    ASSERT_TRUE(is_finite(joint)) << trial;
    EXPECT_NEAR(length(joint - root), a, 1e-9) << trial;
    // The second bone ends on the line toward the end, at the reach used.
    const double used = std::clamp(length(end - root), std::fabs(a - b), 0.95 * (a + b));
    const Vec3 dir = length(end - root) > 1e-12 ? (end - root) * (1 / length(end - root)) : Vec3{};
    if (length(end - root) > 1e-12) {
      EXPECT_NEAR(length(root + dir * used - joint), b, 1e-9) << trial;
    }
  }
}

TEST(LimbSolve, BendsTowardTheHintAndStopsAtNinetyFivePercentOfItsReach) {
  const Vec3 root{0, 0, 0}, far{0, -10, 0}, hint{0, -1, 1};
  const Vec3 knee = solveLimb(root, far, 1.328, 1.701, hint);
  EXPECT_GT(knee.z, 0) << "toward the hint";
  // Out of reach, the joint sits where it would for 95 % of the reach.
  const Vec3 at95 = solveLimb(root, {0, -0.95 * (1.328 + 1.701), 0}, 1.328, 1.701, hint);
  EXPECT_NEAR(length(knee - at95), 0, 1e-12);
  EXPECT_GT(knee.z, 0.2) << "still bent, not straight";
}

TEST(RiderSkeleton, HoldsTogetherAndReachesGripsAndFeetInAnyPose) {
  const BikeInfo& info = row();
  const RiderGeometry& g = info.rider;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> angle(-kPi, kPi), pitch(-0.3, 0.3), unit(0, 1);
  // Bind-pose ends of each limb: the grips at the forearms' ends, the feet at
  // the shins' ends.
  const Vec3 bind_grip[2] = {v3(info.skeleton[0]) - Vec3{g.forearm_length, 0, 0},
                             v3(info.skeleton[1]) + Vec3{g.forearm_length, 0, 0}};
  const Vec3 bind_foot[2] = {v3(info.skeleton[4]) - Vec3{0, g.shin_length, 0},
                             v3(info.skeleton[5]) - Vec3{0, g.shin_length, 0}};
  for (int trial = 0; trial < 300; ++trial) {
    double r[9];
    rotation(random_unit(rng), angle(rng), r);
    BikeDrawPose pose = creation_pose(info, r, {100, 20, 100}, pitch(rng));
    pose.throttle = unit(rng);
    RiderFeet feet = riderFootPoints(info, pose, nullptr);
    const RiderSkeleton s = rider_bones(info, pose, feet);
    for (int b = 0; b < kSkeletonBones; ++b) {
      // Each rotation is a proper rotation.
      const float* R = s.rotations + 9 * b;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          const double d = R[i] * R[j] + R[3 + i] * R[3 + j] + R[6 + i] * R[6 + j];
          ASSERT_NEAR(d, i == j ? 1 : 0, 1e-5) << "bone " << b << " trial " << trial;
        }
      const double det = R[0] * (R[4] * R[8] - R[5] * R[7]) - R[1] * (R[3] * R[8] - R[5] * R[6]) +
                         R[2] * (R[3] * R[7] - R[4] * R[6]);
      ASSERT_NEAR(det, 1, 1e-5) << "bone " << b;
    }
    for (int k = 0; k < 2; ++k) {
      // Joints: the upper arm's elbow is the forearm's, the thigh's knee the
      // shin's, the shoulders and hips sit on the pelvis as in the bind pose.
      EXPECT_NEAR(length(skin(s, info, 2 + k, v3(info.skeleton[k])) - s.elbow[k]), 0, 1e-4);
      EXPECT_NEAR(length(skin(s, info, 6 + k, v3(info.skeleton[4 + k])) - s.knee[k]), 0, 1e-4);
      // (The model's torso, 1.755 ft from hips to shoulders, and the rider
      // body's, 1.7554 ft, agree to 0.4 thousandths of a foot.)
      EXPECT_NEAR(length(skin(s, info, 8, v3(info.skeleton[2 + k])) - s.shoulder[k]), 0, 1e-3);
      EXPECT_NEAR(length(skin(s, info, 8, v3(info.skeleton[6 + k])) - s.hip[k]), 0, 1e-3);
      // The hands hold the grips and the feet stand where they are put (all
      // within reach in the riding pose).
      EXPECT_NEAR(length(skin(s, info, k, bind_grip[k]) - s.grip[k]), 0, 1e-4) << "trial " << trial;
      EXPECT_NEAR(length(skin(s, info, 4 + k, bind_foot[k]) - feet.point[k]), 0, 1e-4) << "trial " << trial;
    }
  }
}

TEST(RiderSkeleton, ElbowsPointBackOutAndDownKneesForward) {
  const BikeInfo& info = row();
  const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const BikeDrawPose pose = creation_pose(info, id, {0, 0, 0});
  const RiderSkeleton s = rider_bones(info, pose, riderFootPoints(info, pose, nullptr));
  for (int k = 0; k < 2; ++k) {
    const double out = k == 0 ? -1 : 1;
    const Vec3 mid_arm = (s.shoulder[k] + s.grip[k]) * 0.5, mid_leg = (s.hip[k] + s.foot[k]) * 0.5;
    EXPECT_GT((s.elbow[k].x - mid_arm.x) * out, 0) << "elbow out";
    EXPECT_GT(s.elbow[k].z, mid_arm.z) << "elbow back";
    EXPECT_LT(s.elbow[k].y, s.shoulder[k].y - 0.25) << "elbow down";
    EXPECT_LT(s.knee[k].z, mid_leg.z) << "knee forward (-z)";
  }
  // Opening the throttle drops the right elbow.
  BikeDrawPose open = pose;
  open.throttle = 1;
  const RiderSkeleton o = rider_bones(info, open, riderFootPoints(info, open, nullptr));
  EXPECT_LT(o.elbow[1].y, s.elbow[1].y);
  EXPECT_EQ(o.elbow[0].y, s.elbow[0].y);
}

TEST(RiderSkeleton, ARiderOverTheBarsLeansBackAboutHisHip) {
  const BikeInfo& info = row();
  const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  BikeDrawPose pose = creation_pose(info, id, {0, 0, 0});
  // Slide the rider 1 ft forward: his shoulder comes within 1.25 ft of the bars.
  pose.body[kBodyRider].position[2] -= 1;
  const BodyPose drawn = rider_drawn_pose(info, pose);
  const auto hip = [&](const BodyPose& b) {
    double l[3] = {info.rider.left_hip[0], info.rider.left_hip[1], info.rider.left_hip[2]}, w[3];
    body_point_to_world(b, l, w);
    return Vec3{w[0], w[1], w[2]};
  };
  EXPECT_NEAR(length(hip(drawn) - hip(pose.body[kBodyRider])), 0, 1e-12);
  EXPECT_GT(drawn.rotation[7], 0) << "his up axis tips back (+z)";
  // Sitting back he does not.
  BikeDrawPose normal = creation_pose(info, id, {0, 0, 0});
  normal.body[kBodyRider].position[2] += 0.25;
  const BodyPose same = rider_drawn_pose(info, normal);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(same.rotation[k], normal.body[kBodyRider].rotation[k]);
}

TEST(RiderHead, LooksAlongTheBodyAtRestAndTowardTheTravelAtSpeed) {
  const BikeInfo& info = row();
  const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  BikeDrawPose pose = creation_pose(info, id, {0, 0, 0});
  const HeadPose rest = rider_head_pose(info, pose.body[kBodyRider]);
  // The head looks along its -z: ahead and somewhat down.
  const Vec3 look{-rest.rotation[2], -rest.rotation[5], -rest.rotation[8]};
  EXPECT_LT(look.z, -0.5);
  EXPECT_LT(look.y, 0);
  EXPECT_NEAR(look.x, 0, 1e-9);
  // Riding forward and to the right, it turns right, but not past its cone.
  BodyPose moving = pose.body[kBodyRider];
  moving.velocity[0] = 30, moving.velocity[2] = -30;
  const HeadPose turned = rider_head_pose(info, moving);
  EXPECT_GT(-turned.rotation[2], 0.2);
  moving.velocity[0] = 300, moving.velocity[2] = 0;
  const HeadPose sideways = rider_head_pose(info, moving);
  EXPECT_LT(-sideways.rotation[2], 0.95) << "within the cone";
  for (const HeadPose* h : {&rest, &turned, &sideways}) {
    const double* R = h->rotation;
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(R[j] * R[j] + R[3 + j] * R[3 + j] + R[6 + j] * R[6 + j], 1, 1e-9);
  }
}

class RiderFeetOnGround : public BikeWorld {};

TEST_F(RiderFeetOnGround, DabbingUprightPutsBothFeetDownBelowTheHips) {
  Bike& b = standing();
  step(16);
  BikeDrawPose pose = bike_draw_pose(b);
  pose.dab = 1;
  pose.roll = 0;
  const RiderFeet feet = riderFootPoints(b.info, pose, &ground);
  for (int f = 0; f < 2; ++f) {
    EXPECT_EQ(feet.weight[f], 1);
    EXPECT_NEAR(feet.point[f].y, terrain_height_at(ground, float(feet.point[f].x), float(feet.point[f].z)) + 0.125, 1e-4);
  }
  // Below and outside the hips.
  EXPECT_LT(feet.point[0].x, feet.point[1].x);
  const double hips = (position_of(b, kBodyRider).x);
  EXPECT_LT(feet.point[0].x, hips - b.info.rider.right_hip[0]);
  EXPECT_GT(feet.point[1].x, hips + b.info.rider.right_hip[0]);
}

TEST_F(RiderFeetOnGround, LeaningLeftOnlyTheLeftFootGoesDown) {
  Bike& b = standing();
  step(16);
  BikeDrawPose pose = bike_draw_pose(b);
  pose.dab = 1;
  pose.roll = 0.3;
  const RiderFeet feet = riderFootPoints(b.info, pose, &ground);
  EXPECT_EQ(feet.weight[0], 1);
  EXPECT_EQ(feet.weight[1], 0);
  double peg[3] = {b.info.rider.right_footpeg[0], b.info.rider.right_footpeg[1], b.info.rider.right_footpeg[2]}, w[3];
  body_point_to_world(pose.body[kBodyFrame], peg, w);
  EXPECT_NEAR(length(feet.point[1] - Vec3{w[0], w[1], w[2]}), 0, 1e-12) << "the right foot stays on its peg";
}

TEST_F(RiderFeetOnGround, AfterACrashTheFeetFallWithinReachOfTheHips) {
  Bike& b = standing();
  step(32);
  // Throw him off fast, up and sideways.
  for (dBodyID body : b.body) dBodySetLinearVel(body, 8, 14, -20);
  throwRider(b, kCrashRiderSpeed, nullptr);
  RiderFeet first = riderFootPoints(b.info, bike_draw_pose(b), &ground);
  for (int f = 0; f < 2; ++f)
    EXPECT_NEAR(length(first.point[f] - vec3_of(b.crash.feet[f])), 0, 1e-12) << "at the free points at first";
  const double reach = b.info.rider.thigh_length + b.info.rider.shin_length;
  bool fell = false;
  for (int k = 0; k < 400; ++k) {
    step();
    updateRiderPose(b, &ground);
    const BodyPose rider = body_pose(b, kBodyRider);
    const Vec3 down{-rider.rotation[1], -rider.rotation[4], -rider.rotation[7]};
    for (int f = 0; f < 2; ++f) {
      const Vec3 p = vec3_of(b.crash.feet[f]);
      double hl[3] = {f == 0 ? b.info.rider.left_hip[0] : b.info.rider.right_hip[0], b.info.rider.left_hip[1],
                      b.info.rider.left_hip[2]},
             hw[3], lw[3];
      body_point_to_world(rider, hl, hw);
      double ll[3] = {b.info.rider.left_hip[0], b.info.rider.left_hip[1], b.info.rider.left_hip[2]};
      body_point_to_world(rider, ll, lw);
      const Vec3 hip{hw[0], hw[1], hw[2]}, left_hip{lw[0], lw[1], lw[2]};
      ASSERT_LE(length(p - hip), reach + 1e-9) << "step " << k;
      ASSERT_GE(dot(down, p - (left_hip + down)), -1e-9) << "at least 1 ft below the hips";
      ASSERT_GE(p.y, terrain_height_at(ground, float(p.x), float(p.z)) + 0.25 - 1e-6);
      fell |= b.crash.foot_velocities[f][1] < -1;
    }
    if (b.crash.timer == 0) break;
  }
  EXPECT_TRUE(fell);
}

TEST_F(RiderFeetOnGround, OnTheBikeTheFreeFeetFollowTheFeet) {
  Bike& b = standing();
  step(8);
  updateRiderPose(b, &ground);
  const RiderFeet feet = riderFootPoints(b.info, bike_draw_pose(b), &ground);
  for (int f = 0; f < 2; ++f) EXPECT_EQ(length(feet.point[f] - vec3_of(b.crash.feet[f])), 0);
}

}  // namespace
