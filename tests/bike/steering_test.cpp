// Steering and its stability assists as numbers: the bars' return to
// centre with the front light, the bump penalty, the lock limit on slippery
// ground, the lean limit and the lean indicator with their guards, and the
// arcade controller.
#include "bike/steering.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bike/bike.h"
#include "platform/units.h"
#include "track/tileinfo.h"

namespace {

// A bike rolling at 30 ft/s on the ground, leaning a little and rolling
// further over, with the bars turned a little.
SteeringMeasure rolling() {
  SteeringMeasure m;
  m.front_speed = 30;
  m.wheel_rate = 30 / (0.833333 + 0.333333);
  m.front_touching = true;
  m.front_gap = 0;
  m.roll = 0.2;
  m.roll_rate = 0.5;
  m.speed = 30;
  m.steering_angle = 0.05;
  m.steer = 0.4;
  return m;
}

TEST(Steering, WithTheFrontLightTheBarsReturnToCentreAndTheInputDoesNothing) {
  BikeSetup s;  // direct steering 1: the input would be a pure torque
  for (bool in_air : {true, false}) {
    for (double angle : {-0.6, -0.1, 0.0, 0.3}) {
      for (double steer : {-1.0, 0.0, 1.0}) {
        SteeringMeasure m = rolling();
        m.steering_angle = angle;
        m.steer = steer;
        if (in_air) {
          m.front_touching = false;
        } else {
          m.wheel_rate = kPi / 4 - 0.01;  // turning too slowly to steer by
        }
        float landing = 1.25f;
        const SteeringTorque t = normal_steering(s, m, landing);
        EXPECT_DOUBLE_EQ(t.stability, -50 * angle) << angle;
        EXPECT_DOUBLE_EQ(t.demand, 0) << steer;
        // Every steering torque carries the common gain of 1.5.
        EXPECT_DOUBLE_EQ(t.torque, 1.5 * -50 * angle);
        EXPECT_FLOAT_EQ(landing, s.land_damping_factor) << "the landing damping waits for the touchdown";
      }
    }
  }
}

TEST(Steering, ABumpTimerOf192OrMoreTakesAllStabilityTorque) {
  BikeSetup s;
  s.roll_damping = 100;
  s.leveling = 100;
  SteeringMeasure m = rolling();
  m.roll = 0.5;
  m.roll_rate = 2;  // S = 2 * 100 * 2 + 0.5 * 100 = 450 with landing damping 2
  struct Case {
    double timer, most;
  } cases[] = {{0, 1e9}, {-50, 1e9}, {1, 200 * 191.0 / 192}, {96, 100}, {191, 200.0 / 192}, {192, 0}, {256, 0}};
  for (const Case& c : cases) {
    m.bump_timer = c.timer;
    float landing = 2;
    const SteeringTorque t = normal_steering(s, m, landing);
    if (c.most > 1e8) {
      EXPECT_NEAR(t.stability, 450, 1e-9) << c.timer;
    } else {
      EXPECT_NEAR(t.stability, c.most, 1e-9) << c.timer;
    }
    // What the rider asks for stays.
    EXPECT_DOUBLE_EQ(t.demand, s.steering_strength * m.steer) << c.timer;
  }
}

TEST(Steering, LandingDampingDecaysFromItsFactorToOneOverTheFalloff) {
  BikeSetup s;
  s.land_damping_factor = 3;
  s.land_damping_falloff = 0.5;
  s.leveling = 0;
  const SteeringMeasure m = rolling();
  float landing = 1;
  SteeringMeasure air = m;
  air.front_touching = false;
  normal_steering(s, air, landing);
  ASSERT_FLOAT_EQ(landing, 3);
  const double first = normal_steering(s, m, landing).stability;
  EXPECT_NEAR(first, m.roll_rate * s.roll_damping * 3, 1e-9) << "triple roll damping at touchdown";
  for (int k = 1; k < 64; ++k) normal_steering(s, m, landing);
  EXPECT_NEAR(landing, 1, 1e-5) << "back to normal in 0.5 s";
  EXPECT_NEAR(normal_steering(s, m, landing).stability, m.roll_rate * s.roll_damping, 1e-4);
}

TEST(Steering, TheLockLimitOpensWhenSlowAndOnSlipperyGround) {
  BikeSetup s;  // full lock 10 ft/s, restricted 50 ft/s at 5 degrees
  const double restricted = s.restricted_lock;
  EXPECT_NEAR(lock_limit(s, 0, 1), kPi / 4, 1e-12);
  EXPECT_NEAR(lock_limit(s, 10, 1), kPi / 4, 1e-12);
  EXPECT_NEAR(lock_limit(s, 50, 1), restricted, 1e-7);
  EXPECT_NEAR(lock_limit(s, 500, 1), restricted, 1e-7);
  const double mid = lock_limit(s, 20, 1);
  EXPECT_GT(mid, restricted);
  EXPECT_LT(mid, kPi / 4);
  // Half the grip doubles the restricted lock; no grip at all counts as
  // 0.125, and the lock never passes the steering stops.
  EXPECT_NEAR(lock_limit(s, 60, 0.5), 2 * restricted, 1e-7);
  EXPECT_NEAR(lock_limit(s, 60, 0), 8 * restricted, 1e-6);
  EXPECT_NEAR(lock_limit(s, 60, NAN), 8 * restricted, 1e-6);
  s.restricted_lock = 0.5f;
  EXPECT_NEAR(lock_limit(s, 60, 0.25), kPi / 4, 1e-12);

  TileType tile;
  tile.friction[0] = {0.7f, 2};
  tile.friction[1] = {1.2f, 20};
  EXPECT_FLOAT_EQ(float(tile_grip(tile)), 0.7f) << "the first friction point's coefficient";
  tile.friction[0].value = 0.01f;
  EXPECT_DOUBLE_EQ(tile_grip(tile), 0.125);
}

TEST(Steering, PastTheLockTheTorqueThatTurnsFurtherFadesAndPushesBack) {
  BikeSetup s;
  SteeringMeasure m = rolling();
  m.front_speed = 60;  // the lock is the restricted one, 5 degrees
  const double L = s.restricted_lock;
  const double v = 1.125 * L + 0.015;
  struct Case {
    double slip, lower_factor, upper_factor;
  } cases[] = {{0, 1, 1}, {L, 1, 1}, {v, -0.25, 1}, {1, -0.25, 1}, {-v, 1, -0.25}, {(L + v) / 2, 0.375, 1}};
  for (const Case& c : cases) {
    m.slip = c.slip;
    float landing = 2;
    const SteeringTorque t = normal_steering(s, m, landing);
    EXPECT_NEAR(t.lower, -s.max_steering_force * c.lower_factor, 1e-6) << c.slip;
    EXPECT_NEAR(t.upper, s.max_steering_force * c.upper_factor, 1e-6) << c.slip;
    EXPECT_GE(t.torque, t.lower);
    EXPECT_LE(t.torque, t.upper);
  }
  // In the air (gap 0.5 ft or more) there is no lock stop.
  m.slip = 1;
  m.front_gap = 0.5;
  float landing = 2;
  EXPECT_DOUBLE_EQ(normal_steering(s, m, landing).lower, -s.max_steering_force);
}

TEST(Steering, TheLeanLimitRisesWithoutAJumpForEveryMaxDabSpeed) {
  BikeSetup s;
  s.roll_limit_angle = float(35 * kDegreesToRadians);
  for (double dab : {7.0, 10.0, 14.9, 15.0, 21.0, 29.333, 44.0, 100.0}) {
    s.max_dab_speed = float(dab);
    for (int exponent : {4, 32}) {
      EXPECT_DOUBLE_EQ(lean_limit(s, 0, exponent), 0);
      EXPECT_DOUBLE_EQ(lean_limit(s, s.max_dab_speed, exponent), 2 * kPi);
      EXPECT_DOUBLE_EQ(lean_limit(s, 1000, exponent), 2 * kPi);
      double last = 0;
      for (double v = 0.01; v < dab + 1; v += 0.01) {
        const double f = lean_limit(s, v, exponent);
        ASSERT_TRUE(std::isfinite(f)) << dab << " " << v;
        ASSERT_GE(f, last - 1e-12) << "never falls: " << dab << " " << v;
        // 0.01 ft/s never moves it by more than the steepest slope allows.
        ASSERT_LT(f - last, 0.05) << "no jump: dab " << dab << " at " << v << " exponent " << exponent;
        last = f;
      }
    }
  }
  // With the usual max dab speed the roll limit angle holds at 15 ft/s.
  s.max_dab_speed = float(20 * kMphToFeetPerSecond);
  EXPECT_NEAR(lean_limit(s, 15, 4), s.roll_limit_angle, 1e-6);
  EXPECT_LT(lean_limit(s, 10, 4), s.roll_limit_angle);
}

TEST(Steering, TheLeanIndicatorStaysFiniteAndContinuousWithNoLock) {
  for (double lock : {0.0, 1e-9, 0.0872665, kPi / 4}) {
    double last = lean_indicator(30, lock, 0, 0, 0.3);
    EXPECT_DOUBLE_EQ(last, 0);
    for (double slip = 0; slip > -1; slip -= 0.0005) {
      const double i = lean_indicator(30, lock, slip, 0, 0.3);
      ASSERT_TRUE(std::isfinite(i)) << lock;
      ASSERT_GE(i, 0);
      ASSERT_LE(i, 1);
      ASSERT_LT(std::fabs(i - last), 0.05) << "lock " << lock << " slip " << slip;
      last = i;
    }
    EXPECT_DOUBLE_EQ(last, 1) << lock;
  }
  // The bars turned far toward the lean light it too, on either side.
  EXPECT_DOUBLE_EQ(lean_indicator(30, 0.1, 0, kPi / 6, 0.3), 1);
  EXPECT_DOUBLE_EQ(lean_indicator(30, 0.1, 0, -kPi / 6, -0.3), 1);
  EXPECT_DOUBLE_EQ(lean_indicator(30, 0.1, 0, kPi / 6, -0.3), 0);
  EXPECT_DOUBLE_EQ(lean_indicator(30, 0.1, 0.2, 0, -0.3), 1);
}

TEST(Steering, DirectSteeringOneIsATorqueAndZeroALeanRateController) {
  BikeSetup s;
  SteeringMeasure m = rolling();
  m.roll = 0;
  m.roll_rate = 0;
  m.steering_angle = 0;
  float landing = 1;
  s.direct_steering = 1;
  EXPECT_DOUBLE_EQ(normal_steering(s, m, landing).demand, s.steering_strength * m.steer);
  s.direct_steering = 0;
  // Asked to lean right (steer > 0) from upright: the bars turn left first.
  const double demand = normal_steering(s, m, landing).demand;
  EXPECT_GT(demand, 0);
  // Already rolling right as fast as wanted: no demand beyond the dead band.
  m.roll_rate = -5 * kPi / 4;
  EXPECT_NEAR(normal_steering(s, m, landing).demand, 0, 1e-9);
}

TEST(Steering, ArcadeBarsFollowTheTravelAndTheRollMotorTheInput) {
  BikeSetup s;
  EXPECT_DOUBLE_EQ(arcade_bars_torque(s, 0, 0, 0, 0), 0);
  EXPECT_DOUBLE_EQ(arcade_bars_torque(s, 0.01, 0, 0, 0), 0) << "inside the dead band";
  EXPECT_NEAR(arcade_bars_torque(s, 0, 1, 0, 0), -2.0 / 3 * s.steering_strength, 1e-12);
  EXPECT_NEAR(arcade_bars_torque(s, 0, -1, 0, 0), 2.0 / 3 * s.steering_strength, 1e-12);
  s.roll_damping = 80;  // k = 1: 16 rad/s per rad, at most 1 rad/s
  EXPECT_DOUBLE_EQ(arcade_roll_speed(s, 0, 0), 0);
  EXPECT_NEAR(arcade_roll_speed(s, 0, 1), -1, 1e-12) << "toward the lean -pi/4";
  EXPECT_NEAR(arcade_roll_speed(s, -kPi / 4 + 0.01, 1), -0.16, 1e-9) << "slowing near the lean";
  s.roll_damping = 40;  // k = 0: half again as fast
  EXPECT_NEAR(arcade_roll_speed(s, 0, -1), 1.5, 1e-12);
}

}  // namespace
