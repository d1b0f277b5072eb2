// The rider's help at low speed on real bikes: walking backward, the foot
// going down, the uprighting push, realigning toward a course point; and
// the mechanic who applies the setup only to a bike that stands still.
#include "bike/assists.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>

#include "bike/mechanic.h"
#include "bike/roll.h"
#include "config/bike_setup.h"
#include "platform/messages.h"
#include "platform/units.h"
#include "tests/bike/bike_fixture.h"

namespace {

class Assists : public BikeWorld {
 protected:
  void SetUp() override {
    BikeWorld::SetUp();
    setup_defaults();
    apply_default_stability();
  }
  void TearDown() override {
    setup_defaults();
    BikeWorld::TearDown();
  }
  // Every body of the bike moving at v (world), the wheels rolling with it.
  static void move(Bike& b, Vec3 v) {
    for (dBodyID body : b.body) dBodySetLinearVel(body, v.x, v.y, v.z);
  }
  static Vec3 frame_force(const Bike& b) { return vec3_of(dBodyGetForce(b.body[kBodyFrame])); }
};

TEST_F(Assists, BackUpPushesAtFourFeetASecondAndNotAtSix) {
  Bike& b = standing();
  step(kStepsPerSecond);
  b.controls.back_up = 1;
  for (double speed : {0.0, 4.0, 4.9, 5.0, 6.0}) {
    move(b, {0, 0, -speed});  // forward
    const bool pushes = speed < 5;
    EXPECT_EQ(back_up_active(b), pushes) << speed;
  }
  // At the top of the pulse, rolling forward at 4 ft/s: the whole 2000 lbf
  // backward (+z; the settled frame's slight pitch takes a little), nothing
  // up or down, and the rider sits.
  move(b, {0, 0, -4});
  dBodySetForce(b.body[kBodyFrame], 0, 0, 0);
  b.controls.sit = 0;
  back_up_step(b, 64);
  EXPECT_NEAR(frame_force(b).z, 2000, 1);
  EXPECT_DOUBLE_EQ(frame_force(b).y, 0);
  EXPECT_EQ(b.controls.sit, 1);
  // Already backing at the pulse's speed: nothing.
  move(b, {0, 0, 4 * back_up_pulse(64)});
  dBodySetForce(b.body[kBodyFrame], 0, 0, 0);
  back_up_step(b, 64);
  EXPECT_NEAR(length(frame_force(b)), 0, 1e-9);
}

TEST_F(Assists, BackUpWalksTheBikeBackwardAboutOnceASecond) {
  EXPECT_DOUBLE_EQ(back_up_pulse(0), 0);
  EXPECT_NEAR(back_up_pulse(127), 0, 1e-12);
  EXPECT_NEAR(back_up_pulse(64), 1, 1e-3);
  EXPECT_DOUBLE_EQ(back_up_pulse(-64), back_up_pulse(64));
  Bike& b = standing();
  step(kStepsPerSecond);
  const double z0 = position_of(b).z;
  b.controls.back_up = 1;
  b.controls.clutch = 1;
  int pushes = 0;
  bool armed = true;  // the last push has died down
  double fastest = 0;
  for (int k = 0; k < 4 * kStepsPerSecond; ++k) {
    step();
    const double vz = velocity_of(b).z;
    fastest = std::max(fastest, vz);
    if (vz > 1 && armed) {
      ++pushes;
      armed = false;
    }
    if (vz < 0.5) armed = true;
    ASSERT_TRUE(state_finite(b));
  }
  EXPECT_GT(position_of(b).z - z0, 3) << "walked backward";
  EXPECT_LT(fastest, 5);
  EXPECT_GE(pushes, 3);
  EXPECT_LE(pushes, 5);
  EXPECT_LT(std::fabs(body_roll(b.body[kBodyFrame], 0)), 0.1) << "upright, the rider sitting";
}

// The first cycle of a run walks only in the first of every four cycles of
// the clock (bits 7 and 8 of the step clear); later cycles always walk.
TEST_F(Assists, TheFirstCycleOfARunWalksOnlyInTheFirstOfFourClockCycles) {
  for (int start : {0, 128, 300, 1000, 38400, 38400 + 200}) {
    SCOPED_TRACE(start);
    for (int step = start; step < start + 512; ++step) {
      const bool held_back = step - start < 128 && (step & 0x180) != 0;
      if (held_back)
        EXPECT_EQ(back_up_pulse(step, start), 0) << step;
      else
        EXPECT_DOUBLE_EQ(back_up_pulse(step, start), back_up_pulse(step)) << step;
    }
  }
  EXPECT_NEAR(back_up_pulse(64, 0), 1, 1e-3) << "a run from 0 walks at once";
  EXPECT_NEAR(back_up_pulse(1024 + 64, 1000), 1, 1e-3) << "the first cycle reaches a clear one";

  // A bike whose run began at step 128 with the control held stands until
  // step 256, then walks.
  Bike& b = standing();
  step(kStepsPerSecond);
  b.run_start_step = steps;
  b.controls.back_up = 1;
  b.controls.clutch = 1;
  const double z0 = position_of(b).z;
  double fastest = 0;
  for (int k = 0; k < 120; ++k) {
    step();
    fastest = std::max(fastest, velocity_of(b).z);
  }
  EXPECT_LT(fastest, 0.2) << "stood its first cycle";
  EXPECT_LT(std::fabs(position_of(b).z - z0), 0.1);
  step(kStepsPerSecond + 8);
  EXPECT_GT(position_of(b).z - z0, 0.5) << "then walked back";
}

TEST_F(Assists, TheFootIsDownWithinAnEighthOfASecondAndComesUpAsFast) {
  Bike& b = standing();
  step(kStepsPerSecond);
  ASSERT_EQ(b.assist.dab, 0);
  b.controls.sit = 1;
  step(15);
  EXPECT_LT(b.assist.dab, 1);
  EXPECT_GT(b.assist.dab, 0.9);
  step();
  EXPECT_EQ(b.assist.dab, 1) << "16 steps: 1/8 s";
  b.controls.sit = 0;
  step(16);
  EXPECT_EQ(b.assist.dab, 0);
}

TEST_F(Assists, TheUprightingPushActsTowardUprightAndFadesNearIt) {
  EXPECT_DOUBLE_EQ(uprighting_push(0, 0), 0);
  EXPECT_DOUBLE_EQ(uprighting_push(0.3, 0), 400) << "leaning left: pushed right";
  EXPECT_DOUBLE_EQ(uprighting_push(-0.3, 0), -400);
  EXPECT_DOUBLE_EQ(uprighting_push(0.3, -1), 0) << "already coming up fast enough";
  EXPECT_NEAR(uprighting_push(kPi / 64, 0), 200, 1e-9) << "half of it at half of pi/32";
  EXPECT_DOUBLE_EQ(uprighting_push(0.3, NAN), 0);
}

TEST_F(Assists, DabWhenStoppedHoldsTheBikeOnASlopeWithTheFootDown) {
  ground = plane_ground(0, 0, 0.08f, 7);  // rising toward +z: the bike faces downhill
  for (bool dab : {false, true}) {
    bikes.clear();
    Bike& b = standing();
    b.controls.clutch = 1;
    if (dab) b.setup.options |= kOptionAutoDab;
    step(3 * kStepsPerSecond);
    if (dab) {
      EXPECT_LT(length(velocity_of(b)), 0.5);
      EXPECT_EQ(b.assist.dab, 1);
      EXPECT_EQ(b.controls.sit, 0) << "the override lasts one step";
      EXPECT_EQ(b.controls.front_brake, 0);
    } else {
      EXPECT_GT(length(velocity_of(b)), 2) << "rolls away";
    }
  }
}

TEST_F(Assists, RealignTurnsTowardTheCoursePointOnlyWhenThereIsOne) {
  Bike& b = standing();
  step(kStepsPerSecond);
  EXPECT_FALSE(realign_after_fall(b, nullptr));
  const Vec3 p = position_of(b);
  const CoursePoint left{p.x - 20, p.z - 20};  // ahead and to the left (-x)
  EXPECT_TRUE(realign_after_fall(b, &left));
  physics_world_step(world);
  EXPECT_GT(vec3_of(dBodyGetAngularVel(b.body[kBodyFrame])).y, 0.5) << "turning left";
  const CoursePoint behind{p.x + 1, p.z + 40};
  EXPECT_FALSE(realign_after_fall(b, &behind)) << "nearly straight behind: the push goes on";
  b.setup.options &= ~kOptionAutoAlign;
  EXPECT_FALSE(realign_after_fall(b, &left));
  physics_world_step(world);
}

TEST_F(Assists, StabilityFiftyReachesTheBikeInterpolated) {
  Bike& b = standing();
  apply_stability(50);
  Mechanic mechanic;
  ASSERT_TRUE(apply_setup(b, setup_values(), 0, mechanic));
  EXPECT_FLOAT_EQ(b.setup.roll_damping, 65);
  EXPECT_FLOAT_EQ(b.setup.roll_limit_angle, float(42.5 * kDegreesToRadians));
  EXPECT_FLOAT_EQ(b.setup.roll_limit_factor, 21);
  EXPECT_FLOAT_EQ(b.setup.restricted_lock, float(7.5 * kDegreesToRadians));
  EXPECT_FLOAT_EQ(b.setup.direct_steering, 1);
}

TEST_F(Assists, TheThreeSetsOfValues) {
  // Built in: what a new bike and the robots ride with.
  Bike& b = standing();
  EXPECT_FLOAT_EQ(b.setup.roll_damping, 60);
  EXPECT_FLOAT_EQ(b.setup.roll_limit_angle, float(kPi / 4));
  EXPECT_FLOAT_EQ(b.setup.slow_damping_speed, 0);
  EXPECT_FLOAT_EQ(b.setup.max_dab_speed, 30);
  EXPECT_EQ(b.setup.options, kOptionFrontAntilock | kOptionAutoAlign | kOptionStopWheeliesBrake);
  // The menu's static values, before start-up applies the Stability.
  setup_defaults();
  EXPECT_DOUBLE_EQ(find_setup_item("roll_damping")->number, 60);
  EXPECT_DOUBLE_EQ(find_setup_item("restricted_lock")->number, 7.5);
  // The player's: Stability 100, arcade, antilock front, automatic shifting.
  apply_default_stability();
  Mechanic mechanic;
  ASSERT_TRUE(apply_setup(b, setup_values(), 0, mechanic));
  EXPECT_FLOAT_EQ(b.setup.roll_damping, 80);
  EXPECT_FLOAT_EQ(b.setup.roll_limit_angle, float(35 * kDegreesToRadians));
  EXPECT_FLOAT_EQ(b.setup.roll_limit_factor, 32);
  EXPECT_FLOAT_EQ(b.setup.direct_steering, 0);
  EXPECT_FLOAT_EQ(b.setup.slow_damping_speed, 40);
  EXPECT_FLOAT_EQ(b.setup.restricted_lock, float(5 * kDegreesToRadians));
  EXPECT_FLOAT_EQ(b.setup.max_dab_speed, float(20 * 22.0 / 15));
  EXPECT_EQ(b.setup.options, kOptionArcade | kOptionFrontAntilock | kOptionAutoShift | kOptionAutoDab |
                                 kOptionAutoAlign);
}

TEST_F(Assists, TheMechanicRefusesWhileTheBikeMoves) {
  Bike& b = standing();
  step(kStepsPerSecond);
  find_setup_item("roll_damping")->number = 12;
  const SetupValues wanted = setup_values();
  const BikeSetup before = b.setup;
  Mechanic mechanic;
  clear_messages();
  move(b, {0, 0, -0.2});
  EXPECT_FALSE(apply_setup(b, wanted, 1000, mechanic));
  EXPECT_EQ(b.setup.roll_damping, before.roll_damping) << "changes nothing";
  EXPECT_EQ(b.setup.options, before.options);
  EXPECT_TRUE(recent_messages().empty()) << "the first refusal in 10 s is quiet";
  EXPECT_EQ(mechanic.last_refusal_step, 1000);
  EXPECT_FALSE(apply_setup(b, wanted, 1000 + kMechanicPatience - 1, mechanic));
  ASSERT_EQ(recent_messages().size(), 1u);
  EXPECT_EQ(recent_messages()[0], "Settings not applied.  Mechanic can't keep up error.");
  // Far apart: quiet again.
  clear_messages();
  EXPECT_FALSE(apply_setup(b, wanted, 1000 + 3 * kMechanicPatience, mechanic));
  EXPECT_TRUE(recent_messages().empty());
  // Standing still: applied.
  move(b, {0, 0, -0.1});
  EXPECT_TRUE(apply_setup(b, wanted, 1000 + 4 * kMechanicPatience, mechanic));
  EXPECT_FLOAT_EQ(b.setup.roll_damping, 12);
}

TEST_F(Assists, SetupValuesOutsideTheirRangesAreClampedNotRejected) {
  Bike& b = standing();
  SetupValues v = setup_values();
  v.roll_damping = 1e9;
  v.max_steering_force = -5;
  v.restricted_lock = 3;
  v.max_dab_speed = 1;
  v.leveling = NAN;
  v.rider_mass_distribution = 7;
  v.fork_compression = 100;
  v.rear_sprocket_adjustment = 40;
  const double mass = b.total_mass;
  bike_set_setup(b, v);
  EXPECT_FLOAT_EQ(b.setup.roll_damping, 100);
  EXPECT_FLOAT_EQ(b.setup.max_steering_force, 0);
  EXPECT_FLOAT_EQ(b.setup.restricted_lock, float(kPi / 4));
  EXPECT_FLOAT_EQ(b.setup.max_dab_speed, 7);
  EXPECT_FLOAT_EQ(b.setup.leveling, 20) << "a value that is not a number leaves the setting";
  EXPECT_FLOAT_EQ(b.setup.rider_mass_distribution, 0.5f);
  EXPECT_NEAR(b.total_mass, mass, 1e-9);
  EXPECT_FLOAT_EQ(b.setup.fork_compression, 2 * b.info.fork_compression_damping);
  EXPECT_FLOAT_EQ(b.setup.final_drive,
                  std::floor(b.info.rear_sprocket_teeth + 2) / std::floor(b.info.countershaft_teeth));
}

}  // namespace
