// A bike ridden off the edge of the height field: the border's ground goes
// on outside it, so the bike rides on, stops there on the ground, and can
// ride back in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/units.h"
#include "tests/bike/bike_fixture.h"

namespace {

class FieldEdge : public BikeWorld {
 protected:
  void SetUp() override {
    BikeWorld::SetUp();
    // 256 ft across, sloping both ways so that every border has its own
    // heights.
    ground = plane_ground(3, 0.02f, -0.015f, 6);
  }
  // Steps with the throttle and both brakes held, keeping in `lowest` how
  // low a wheel centre came above the ground below it (outside the field,
  // the border's height) and in `came_in` whether the frame was inside.
  void ride(Bike& b, int n, float throttle, float brakes) {
    for (int k = 0; k < n; ++k) {
      b.controls.throttle = throttle;
      b.controls.front_brake = b.controls.rear_brake = brakes;
      step();
      ASSERT_TRUE(state_finite(b));
      for (int w : {kBodyFrontWheel, kBodyRearWheel}) {
        const Vec3 p = position_of(b, w);
        lowest = std::min(lowest, p.y - terrain_height_at(ground, float(p.x), float(p.z)));
      }
      came_in = came_in || !outside(position_of(b));
    }
  }
  bool outside(Vec3 p) const { return p.x < 0 || p.z < 0 || p.x > ground.world_size || p.z > ground.world_size; }

  double lowest = INFINITY;
  bool came_in = false;  // the frame was inside the field at some step
};

TEST_F(FieldEdge, ARideOffEachEdgeEndsOnTheGroundOutsideAndRidesBack) {
  const double w = ground.world_size, m = w / 2;
  struct Edge {
    const char* what;
    double x, z, heading;  // 30 ft inside, facing out
  };
  const Edge edges[] = {
      {"-x", 30, m, kPi / 2}, {"+x", w - 30, m, -kPi / 2}, {"-z", m, 30, 0}, {"+z", m, w - 30, kPi},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.what);
    bikes.clear();
    lowest = INFINITY;
    Bike& b = make();
    b.setup.options |= kOptionStopWheeliesThrottle;
    ASSERT_TRUE(bike_place(b, ground, e.x, e.z, e.heading));
    b.controls.clutch = 1;
    ride(b, 4 * kStepsPerSecond, 0.6f, 0);  // about 75 ft: well past the edge
    ASSERT_TRUE(outside(position_of(b))) << "left the field";
    EXPECT_GT(length(velocity_of(b)), 15) << "riding on outside";
    ride(b, 6 * kStepsPerSecond, 0, 1);
    const Vec3 p = position_of(b);
    EXPECT_TRUE(outside(p));
    EXPECT_LT(length(velocity_of(b)), 1) << "stopped";
    EXPECT_LT(p.y - terrain_height_at(ground, float(p.x), float(p.z)), 4) << "on the ground";
    EXPECT_TRUE(b.wheel[0].depth > 0 || b.wheel[1].depth > 0 || b.crash.timer > 0);
    EXPECT_GT(lowest, 0.5) << "the wheels never sank below the border's ground";

    // Turned toward the middle of the field out there, it rides back in.
    bikes.clear();
    Bike& back = make();
    back.setup.options |= kOptionStopWheeliesThrottle;
    ASSERT_TRUE(bike_place(back, ground, p.x, p.z, std::atan2(-(m - p.x), -(m - p.z))));
    came_in = false;
    back.controls.clutch = 1;
    ride(back, 5 * kStepsPerSecond, 0.6f, 0);
    EXPECT_TRUE(came_in) << "back in the field";
    EXPECT_GT(length(velocity_of(back)), 15);
  }
  EXPECT_EQ(ode_messages(), 0);
}

}  // namespace
