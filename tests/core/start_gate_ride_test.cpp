// The shipped start gate holds a bike that leans on it until the drop and,
// fallen, lets it ride away over it.
#include <cmath>

#include "bike/bike.h"
#include "tests/core/session_fixture.h"

namespace {

class StartGateRide : public SessionTest {
 protected:
  // Full throttle (none before `from`) until `step`.
  void ride_until(int step, int from = 0) {
    RiderInput in;
    while (current_session().race.race_step < step) {
      in.throttle = current_session().race.race_step >= from ? 1 : 0;
      set_player_input(0, in);
      frame_step();
    }
  }
  double travelled() const {
    const Bike& b = *current_session().slots[0].bike;
    const dReal* p = dBodyGetPosition(b.body[kBodyFrame]);
    const GridPlace& g = current_session().slots[0].grid;
    return std::hypot(p[0] - g.x, p[2] - g.z);
  }
};

TEST_F(StartGateRide, HoldsTheBikeUntilTheDropAndLetsItOverOnceFallen) {
  for (const char* track : {"rabbithill", "gullyrun"}) {
    SCOPED_TRACE(track);
    // Against the standing gate from the first step (a false start).
    ASSERT_TRUE(race(1, HumanSlot, track));
    const int start = current_session().race.start_step;
    ride_until(start);
    EXPECT_LT(travelled(), 6) << "held behind the standing gate";
    free_session();
    // Away at the drop.
    ASSERT_TRUE(race(1, HumanSlot, track));
    ride_until(start + 4 * kStepsPerSecond, start);
    EXPECT_GT(travelled(), 60) << "rode away over the fallen gate";
    EXPECT_EQ(current_session().slots[0].bike->crash.timer, 0);
    free_session();
  }
}

}  // namespace
