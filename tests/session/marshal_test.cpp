// The marshals: a robot wedged where it cannot get on (no nearer to the
// gates ahead for ten seconds) is set down on the course into the gate it
// has to cross next, near where it was and facing along the course, and
// rides on through it; a robot that makes its way, however slowly, is left
// alone. It is never carried past a gate.
#include <cmath>

#include "bike/bike.h"
#include "bike/body_pose.h"
#include "race/laps.h"
#include "robot/course_path.h"
#include "robot/marshals.h"
#include "tests/session/session_fixture.h"

namespace {

class Marshal : public SessionTest {};

TEST_F(Marshal, AWedgedRobotIsSetDownOnTheCourseIntoItsNextGateAndRidesThroughIt) {
  for (const char* track : {"rabbithill", "gullyrun"}) {
    SCOPED_TRACE(track);
    ASSERT_TRUE(race(1, RobotSlot, track));
    Session& s = current_session();
    const int start = s.race.start_step;
    run(start + 3 * kStepsPerSecond);
    SessionSlot& r = s.slots[0];
    const int next_gate = r.timing.gates_passed;
    // Wedged in a far corner of the field: held there until the marshals
    // come, which is once it has come no nearer its gates for 10 s.
    const double corner_x = 30, corner_z = 30;
    const int held_from = s.race.race_step;
    int put_back_at = -1;
    while (s.race.race_step < held_from + kWedgedSteps + 4 * kStepsPerSecond) {
      carry_to(*r.bike, corner_x, corner_z);
      frame_step(current_session());
      const Vec3 p = body_position(*r.bike, kBodyFrame);
      if (std::hypot(p[0] - corner_x, p[2] - corner_z) > 50) {
        put_back_at = s.race.race_step;
        break;
      }
    }
    ASSERT_GE(put_back_at, 0) << "never put back";
    // Its last step nearer its gates came just before it was held.
    EXPECT_GT(put_back_at, held_from + kWedgedSteps - kStepsPerSecond / 2);
    EXPECT_EQ(r.robot.riding.put_backs, 1);
    EXPECT_EQ(r.timing.gates_passed, next_gate) << "no gate skipped";

    // On the course into the gate, within its width, before the gate,
    // facing along the course.
    const CourseStretch c = course_into_gate(current_track().gates, next_gate);
    ASSERT_GT(c.size(), 0);
    const Vec3 p = body_position(*r.bike, kBodyFrame);
    int nearest = 0;
    for (int k = 0; k < c.size(); ++k)
      if (std::hypot(c.x[k] - p[0], c.z[k] - p[2]) < std::hypot(c.x[nearest] - p[0], c.z[nearest] - p[2])) nearest = k;
    EXPECT_LT(std::hypot(c.x[nearest] - p[0], c.z[nearest] - p[2]), 0.6 * c.half_width[nearest] + 3);
    EXPECT_LE(nearest, c.size() - kSetDownBeforeGate + 3) << "before the gate";
    const double* rot = body_rotation(*r.bike, kBodyFrame);
    const double fx = -rot[2], fz = -rot[10], fl = std::hypot(fx, fz);
    ASSERT_GT(fl, 0.5);
    EXPECT_GT((fx * c.hx[nearest] + fz * c.hz[nearest]) / fl, 0.9) << "facing along the course";

    run(10 * kStepsPerSecond);
    EXPECT_GT(r.timing.gates_passed, next_gate) << "rode on through the gate";
    free_session(current_session());
  }
}

TEST_F(Marshal, ARobotThatMakesItsWaySlowlyIsLeftAlone) {
  ASSERT_TRUE(race(1, RobotSlot, "rabbithill"));
  Session& s = current_session();
  run(s.race.start_step + 3 * kStepsPerSecond);
  SessionSlot& r = s.slots[0];
  const int next_gate = r.timing.gates_passed;
  const CourseStretch c = course_into_gate(current_track().gates, next_gate);
  ASSERT_GT(c.size(), 80);
  // Carried along the course toward the gate at a walking pace of a foot a
  // second, as in a slow queue, for 25 s.
  const int from = c.size() - 80;
  for (int step = 0; step < 25 * kStepsPerSecond; ++step) {
    const int k = from + step / kStepsPerSecond;
    carry_to(*r.bike, c.x[k], c.z[k]);
    frame_step(current_session());
  }
  EXPECT_EQ(r.robot.riding.put_backs, 0);
  EXPECT_EQ(r.timing.gates_passed, next_gate);
  free_session(current_session());
}

}  // namespace
