// The shipped start gate holds a bike that leans on it until the drop and,
// fallen, lets it ride away over it; robots wait at it for their release.
#include <cmath>
#include <vector>

#include "bike/body_pose.h"
#include "bike/bike.h"
#include "tests/session/session_fixture.h"

namespace {

class StartGateRide : public SessionTest {
 protected:
  // Full throttle (none before `from`) until `step`.
  void ride_until(int step, int from = 0) {
    RiderInput in;
    while (session.race.race_step < step) {
      in.throttle = session.race.race_step >= from ? 1 : 0;
      set_player_input(0, in);
      frame_step(session);
    }
  }
  double travelled() const {
    const Bike& b = *session.slots[0].bike;
    const Vec3 p = body_position(b, kBodyFrame);
    const GridPlace& g = session.slots[0].grid;
    return std::hypot(p[0] - g.x, p[2] - g.z);
  }
};

TEST_F(StartGateRide, HoldsTheBikeUntilTheDropAndLetsItOverOnceFallen) {
  for (const char* track : {"rabbithill", "gullyrun"}) {
    SCOPED_TRACE(track);
    // Against the standing gate from the first step (a false start).
    ASSERT_TRUE(race(1, HumanSlot, track));
    const int start = session.race.start_step;
    ride_until(start);
    EXPECT_LT(travelled(), 6) << "held behind the standing gate";
    free_session(session);
    // Away at the drop.
    ASSERT_TRUE(race(1, HumanSlot, track));
    ride_until(start + 4 * kStepsPerSecond, start);
    EXPECT_GT(travelled(), 60) << "rode away over the fallen gate";
    EXPECT_EQ(session.slots[0].bike->crash.timer, 0);
    free_session(session);
  }
}

}  // namespace

namespace {
// Robots at the gate: they blip the throttle with the clutch pulled in and
// let it out only at their release, drawn from their reaction after the
// drop; so no robot leaves its place before the gate drops.
TEST_F(StartGateRide, RobotsHoldTheClutchInUntilTheirReleaseAfterTheDrop) {
  ASSERT_TRUE(race(10));
  Session& s = session;
  const int start = s.race.start_step;
  // Where each stands once settled on the grid.
  run(3 * kStepsPerSecond);
  std::vector<double> grid_x, grid_z;
  for (int i = 0; i < 10; ++i) {
    const Vec3 p = body_position(*s.slots[i].bike, kBodyFrame);
    grid_x.push_back(p[0]);
    grid_z.push_back(p[2]);
  }
  bool blipped = false;
  while (s.race.race_step < start + 3 * kStepsPerSecond) {
    frame_step(session);
    for (int i = 0; i < 10; ++i) {
      const SessionSlot& r = s.slots[i];
      ASSERT_GE(r.robot.start.release, start) << "slot " << i;
      if (s.race.race_step < r.robot.start.release) {
        EXPECT_EQ(r.bike->controls.clutch, 0) << "slot " << i << " at step " << s.race.race_step;
        blipped = blipped || r.bike->controls.throttle > 0;
      }
      if (s.race.race_step <= start) {
        const Vec3 p = body_position(*r.bike, kBodyFrame);
        EXPECT_LT(std::hypot(p[0] - grid_x[i], p[2] - grid_z[i]), 0.1) << "slot " << i;
      }
    }
  }
  EXPECT_TRUE(blipped) << "robots blip the throttle while they wait";
  for (int i = 0; i < 10; ++i) {
    const Vec3 p = body_position(*s.slots[i].bike, kBodyFrame);
    EXPECT_GT(std::hypot(p[0] - grid_x[i], p[2] - grid_z[i]), 10) << "slot " << i << " rode away";
  }
}
}  // namespace
