// A bike's state record round trip: a record posed onto a bike reads back
// as the same record, on poses across the record's range.
#include "bike/body_pose.h"
#include "demo/bike_pose.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bike/presence.h"
#include "platform/units.h"
#include "tests/bike/bike_fixture.h"

namespace {

void axis_angle(double x, double y, double z, double angle, double q[4]) {
  const double l = std::sqrt(x * x + y * y + z * z);
  q[0] = std::cos(angle / 2);
  for (int i = 0; i < 3; ++i) q[i + 1] = (i == 0 ? x : i == 1 ? y : z) / l * std::sin(angle / 2);
}

struct Pose {
  const char* name;
  double axis[3];
  double angle;
  double steer, swingarm, fork;
  double wheels;
  bool crashed;
};

// The record's fields, each a little-endian number of one to three bytes:
// a pose read back must come within one unit of each, and a difference of
// one unit between two numbers may change every byte of them.
struct Field {
  const char* name;
  int offset, bytes;
};
const Field kFields[] = {
    {"frame x", 0, 3},
    {"frame y", 3, 3},
    {"frame z", 6, 3},
    {"frame quaternion w", 9, 2},
    {"frame quaternion x", 11, 2},
    {"frame quaternion y", 13, 2},
    {"frame quaternion z", 15, 2},
    {"steering", 17, 1},
    {"swingarm", 18, 1},
    {"fork", 19, 1},
    {"rider offset x", 20, 2},
    {"rider offset y", 22, 2},
    {"rider offset z", 24, 2},
    {"rider quaternion w", 26, 2},
    {"rider quaternion x", 28, 2},
    {"rider quaternion y", 30, 2},
    {"rider quaternion z", 32, 2},
    {"front wheel", 34, 1},
    {"rear wheel", 35, 1},
    {"gear, dab and throttle", 36, 1},
    {"engine rpm", 37, 2},
};

long field_value(const StateBytes& b, const Field& f) {
  long v = 0;
  for (int i = f.bytes - 1; i >= 0; --i) v = v * 256 + b[static_cast<size_t>(f.offset + i)];
  return v;
}

// The fields follow each other and fill the record.
bool fields_cover_the_record() {
  int next = 0;
  for (const Field& f : kFields) {
    if (f.offset != next) return false;
    next = f.offset + f.bytes;
  }
  return next == kStateRecordSize;
}

class BikePose : public BikeWorld {};

TEST_F(BikePose, ARecordPosedOntoABikeReadsBackWithinOneUnit) {
  ASSERT_TRUE(fields_cover_the_record());
  const Pose poses[] = {
      {"upright", {0, 1, 0}, 0, 0, 0, 0, 0, false},
      {"upside down", {0, 0, 1}, 3.1, 0.1, -0.2, -0.5, 1, false},
      {"turned about x", {1, 0, 0}, 0.7, -0.3, -0.1, -0.2, -2, false},
      {"turned about y", {0, 1, 0}, -2.4, 0.2, -0.4, -0.9, 3, false},
      {"turned about z", {0, 0, 1}, 1.2, 0, -0.05, -0.3, -3, false},
      {"full lock left", {0, 1, 0}, 0.5, kPi / 4 - 0.01, -0.3, -0.6, 0.5, false},
      {"full lock right", {1, 1, 1}, 0.9, -kPi / 4 + 0.01, -0.54, -0.99, -0.5, false},
      {"crashed", {1, 0, 1}, 2.0, 0.4, -0.1, -0.1, 2, true},
      // Half turns put a quaternion component on the edge of its range.
      {"rolled upside down", {0, 0, 1}, kPi, 0, -0.2, -0.5, 1, false},
      {"looped over backwards", {1, 0, 0}, kPi, 0.1, -0.1, -0.1, -1, false},
      {"turned right round", {0, 1, 0}, kPi, -0.1, -0.3, -0.2, 0.3, false},
      {"upside down and crashed", {0, 0, 1}, -kPi, -0.2, -0.3, -0.4, 0, true},
      // Suspension past its ends is held at them; wheels near half a turn.
      {"full lock, bottomed out", {0, 1, 0}, 0.3, kPi / 4 - 0.001, -10, -10, 0.2, false},
      {"full lock, topped out", {0, 1, 0}, -0.3, -kPi / 4 + 0.001, 0, 0, -0.2, false},
      {"wheels half a turn round", {0, 1, 0}, 1.0, 0, -0.2, -0.3, kPi - 0.02, false},
  };
  Bike& bike = make();
  makeAbsent(bike);
  const StateScale scale = bike_state_scale(bike, 1024, -20);
  for (const Pose& p : poses) {
    StateRecord s;
    s.frame_position[0] = 300.25, s.frame_position[1] = 4.5, s.frame_position[2] = 700.75;
    axis_angle(p.axis[0], p.axis[1], p.axis[2], p.angle, s.frame_quaternion);
    axis_angle(0, 1, 1, p.angle / 2, s.rider_quaternion);
    s.rider_offset[0] = 0.3, s.rider_offset[1] = 2.4, s.rider_offset[2] = 0.5;
    s.steering_angle = p.steer;
    s.swingarm_angle = p.swingarm;
    s.fork_position = p.fork;
    s.front_wheel_angle = p.wheels;
    s.rear_wheel_angle = -p.wheels / 2;
    s.gear = 3;
    s.dab = true;
    s.throttle = 0.6;
    s.crashed = p.crashed;
    s.crash_scale = p.crashed ? 9 : 0;
    s.engine_rpm = 8000;
    const StateBytes bytes = encode_state_record(s, scale);
    pose_bike(bike, decode_state_record(bytes.data(), scale), 6);
    StateRecord back = bike_state(bike);
    back.dab = true;  // the dab comes from the assist, not from the pose
    const StateBytes again = encode_state_record(back, scale);
    for (const Field& f : kFields)
      EXPECT_LE(std::abs(field_value(again, f) - field_value(bytes, f)), 1) << p.name << ": " << f.name;
    // The joints hold what the record says.
    const StateRecord stored = decode_state_record(bytes.data(), scale);
    EXPECT_NEAR(steering_angle(bike), stored.steering_angle, 0.01) << p.name;
    EXPECT_NEAR(swingarm_angle(bike), stored.swingarm_angle, 0.01) << p.name;
    EXPECT_NEAR(fork_slider_position(bike), stored.fork_position, 0.01) << p.name;
    EXPECT_EQ(bike.crash.timer > 0, p.crashed) << p.name;
    // Where the record puts the front wheel, worked out without posing:
    // the replay tests the gates there.
    double wheel[3];
    front_wheel_from_state(bike.info, stored, wheel);
    const Vec3 w = body_position(bike, kBodyFrontWheel);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(wheel[k], w[k], 1e-9) << p.name << " axis " << k;
  }
}

TEST_F(BikePose, AGhostPosedFromTwoRecordsMovesAtTheirSpeed) {
  Bike& bike = make();
  makeAbsent(bike);
  StateRecord a, b;
  a.frame_position[0] = 100, a.frame_position[1] = 10, a.frame_position[2] = 100;
  b = a;
  b.frame_position[2] = 100 - 4 * kStep * 40;  // 40 ft/s towards -z over four steps
  b.engine_rpm = a.engine_rpm = 6000;
  poseFromStates(bike, a, a, b, 4, 6, ground);
  const Vec3 v = body_velocity(bike, kBodyFrame);
  EXPECT_NEAR(v[2], -40, 1e-6);
  EXPECT_NEAR(v[0], 0, 1e-6);
  EXPECT_NEAR(bike.drivetrain.engine_speed * 30 / kPi, 6000, 1e-6);
  // Below the ground the ghost is lifted out by its rear tyre.
  StateRecord sunk = a;
  sunk.frame_position[1] = -5;
  poseFromStates(bike, sunk, sunk, sunk, 1, 6, ground);
  const Vec3 rear = body_position(bike, kBodyRearWheel);
  EXPECT_NEAR(rear[1] - bike.info.rear_wheel.ring_radius, 0, 1e-6);
}

TEST_F(BikePose, PresenceFadesThroughTheThreshold) {
  Bike& bike = make();
  makeAbsent(bike);
  EXPECT_FALSE(body_enabled(bike, kBodyFrame));
  togglePresence(bike);
  EXPECT_EQ(bike.presence, 1);
  EXPECT_TRUE(body_enabled(bike, kBodyFrame));
  int steps = 0;
  while (bike_present(bike)) {
    togglePresence(bike);  // touching again changes nothing while it is awake
    fadePresence(bike);
    ++steps;
  }
  EXPECT_EQ(steps, 96) << "awake for 0.75 s";
  EXPECT_FALSE(body_enabled(bike, kBodyFrame));
  int more = 0;
  while (bike.presence > 0) {
    fadePresence(bike);
    ++more;
  }
  EXPECT_EQ(more, 32);
  togglePresence(bike);
  EXPECT_EQ(bike.presence, 1) << "woken again once it has run down";
}

}  // namespace
