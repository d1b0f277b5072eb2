// The marshals: a robot that has crossed no gate for twelve seconds is put
// down just before the gate it has to cross next, facing through it, and
// rides on through it; it is never carried past a gate.
#include <cmath>

#include "bike/bike.h"
#include "race/laps.h"
#include "tests/session/session_fixture.h"

namespace {

class Marshal : public SessionTest {};

TEST_F(Marshal, AStuckRobotIsPutDownBeforeItsNextGateAndRidesThroughIt) {
  for (const char* track : {"rabbithill", "gullyrun"}) {
    SCOPED_TRACE(track);
    ASSERT_TRUE(race(1, RobotSlot, track));
    Session& s = current_session();
    const int start = s.race.start_step;
    run(start + 3 * kStepsPerSecond);
    SessionSlot& r = s.slots[0];
    const int next_gate = r.timing.gates_passed;
    // Wedged in a far corner of the field: held there until the marshals
    // come, which must be within 12 s of its last gate (or the drop) and a
    // little more.
    const double corner_x = 30, corner_z = 30;
    int put_back_at = -1;
    const int last_gate = next_gate > 0 ? r.timing.gate_steps[next_gate - 1] : start;
    while (s.race.race_step < last_gate + 16 * kStepsPerSecond) {
      carry_to(*r.bike, corner_x, corner_z);
      frame_step();
      const dReal* p = dBodyGetPosition(r.bike->body[kBodyFrame]);
      if (std::hypot(p[0] - corner_x, p[2] - corner_z) > 50) {
        put_back_at = s.race.race_step;
        break;
      }
    }
    ASSERT_GE(put_back_at, 0) << "never put back";
    EXPECT_GE(put_back_at, std::max(last_gate, start) + 12 * kStepsPerSecond);
    EXPECT_EQ(r.timing.gates_passed, next_gate) << "no gate skipped";

    // Before the gate, on the way into it, well inside it.
    const Checkpoint& gate = race_gate_checkpoint(current_track().gates, next_gate);
    const double l = std::hypot(gate.direction[0], gate.direction[2]);
    ASSERT_GT(l, 0);
    const double dx = gate.direction[0] / l, dz = gate.direction[2] / l;
    const dReal* p = dBodyGetPosition(r.bike->body[kBodyFrame]);
    const double along = (p[0] - gate.position[0]) * dx + (p[2] - gate.position[2]) * dz;
    const double across = (p[0] - gate.position[0]) * dz - (p[2] - gate.position[2]) * dx;
    EXPECT_LT(along, -10);
    EXPECT_GT(along, -70);
    EXPECT_LT(std::fabs(across), gate.radius);

    run(8 * kStepsPerSecond);
    EXPECT_GT(r.timing.gates_passed, next_gate) << "rode on through the gate";
    free_session();
  }
}

}  // namespace
