// The time trial: a lap ridden in full becomes the ghost, and the ghost
// rides the next lap beside the player.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "bike/body_pose.h"
#include "session/time_trial.h"
#include "demo/demo_files.h"
#include "race/laps.h"
#include "tests/session/session_fixture.h"

namespace {

class TimeTrial : public SessionTest {
 protected:
  // Rides race gates from..to (inclusive) by carrying the bike through
  // each gate from 6 ft before it to 6 ft past it, resting `rest` steps
  // after each; `after_step` looks on after every step.
  void ride_gates(int from, int to, int rest = 40, const std::function<void()>& after_step = {}) {
    const TimingGates& g = current_track().gates;
    for (int gate = from; gate <= to; ++gate) {
      const Checkpoint& c = race_gate_checkpoint(g, gate);
      for (double d = -6; d <= 6; d += 2) {
        carry_to(*session.slots[0].bike, c.position[0] + c.direction[0] * d,
                 c.position[2] + c.direction[2] * d);
        frame_step(session);
        if (after_step) after_step();
      }
      for (int i = 0; i < rest; ++i) {  // some time between gates
        frame_step(session);
        if (after_step) after_step();
      }
    }
  }
};

TEST_F(TimeTrial, AFullLapBecomesTheGhostThatRidesTheNextLap) {
  request = SessionRequest();
  request.track = "rabbithill";
  request.line_skill = -1;
  request.table = nullptr;  // a time trial
  ASSERT_TRUE(session_setup(session, request));
  const Session& s = session;
  const TimingGates& g = current_track().gates;
  const int line = static_cast<int>(g.first_lap.size()) - 1;
  const int lap = static_cast<int>(g.normal_lap.size());
  ASSERT_TRUE(s.slots[0].bike);
  EXPECT_EQ(s.slots[0].timing.gates_passed, line - 1) << "placed at the gate before the lap line";
  EXPECT_FALSE(s.slots[1].bike);

  ride_gates(line - 1, line);  // across the lap line: the first lap begins
  EXPECT_EQ(s.last_lap, 0) << "the run-up to the line is no lap";
  EXPECT_FALSE(s.slots[1].bike) << "no ghost yet";
  ride_gates(line + 1, line + lap);  // once round
  EXPECT_GT(s.last_lap, 0);
  EXPECT_EQ(s.best_lap, s.last_lap);
  const std::string fast = time_trial_demo_name("rabbithill", kFastLapDemo);
  EXPECT_TRUE(file_exists(box.home() + "/rabbithill/fastlap.krdemo")) << fast;
  ASSERT_TRUE(s.slots[1].bike) << "the fast lap rides as a ghost";
  EXPECT_EQ(s.slots[1].source, ReplayedSource);
  EXPECT_GE(s.slots[1].timing.gates_passed, line) << "the ghost counts from the lap line";

  // The ghost follows its recorded lap: it moves on from the line.
  const Vec3 start = body_position(*s.slots[1].bike, kBodyFrame);
  const double x0 = start[0], z0 = start[2];
  for (int i = 0; i < 400; ++i) frame_step(session);
  const Vec3 now = body_position(*s.slots[1].bike, kBodyFrame);
  EXPECT_GT(std::hypot(now[0] - x0, now[2] - z0), 20);
}

TEST_F(TimeTrial, ALapThatMissesAGateDoesNotReplaceTheFastLap) {
  request = SessionRequest();
  request.track = "rabbithill";
  request.line_skill = -1;
  ASSERT_TRUE(session_setup(session, request));
  const TimingGates& g = current_track().gates;
  const int line = static_cast<int>(g.first_lap.size()) - 1;
  const int lap = static_cast<int>(g.normal_lap.size());
  ride_gates(line - 1, line);
  ride_gates(line + 1, line + lap - 4);
  ride_gates(line + lap - 2, line + lap);  // two gates skipped
  EXPECT_EQ(session.last_lap, 0);
  EXPECT_FALSE(file_exists(box.home() + "/rabbithill/fastlap.krdemo"));
}

// The step at which the lap in progress began: the lap line's crossing.
int lap_began(const Session& s, int line) {
  const std::vector<int>& steps = s.slots[0].timing.gate_steps;
  return static_cast<int>(steps.size()) > line ? steps[line] : -1;
}

TEST_F(TimeTrial, TheFastestLapStaysTheGhostAndRidesAsItWasRidden) {
  request = SessionRequest();
  request.track = "rabbithill";
  request.line_skill = -1;
  ASSERT_TRUE(session_setup(session, request));
  const Session& s = session;
  const TimingGates& g = current_track().gates;
  const int line = static_cast<int>(g.first_lap.size()) - 1;
  const int lap = static_cast<int>(g.normal_lap.size());
  const std::string fast = box.home() + "/rabbithill/fastlap.krdemo";
  // Per lap (by the step it began): the player's frame wherever the
  // recording took a state (the lap's start and every fourth step), and
  // the ghost's frame and gate count after every step.
  using Places = std::map<int, std::array<double, 3>>;
  std::map<int, Places> player, ghost;
  std::map<int, int> ghost_gates;
  auto watch = [&] {
    const int began = lap_began(s, line), now = s.race.race_step;
    auto place = [](const Bike& b) {
      const Vec3 p = body_position(b, kBodyFrame);
      return std::array<double, 3>{p[0], p[1], p[2]};
    };
    if (now == began || now % 4 == 0) player[began][now] = place(*s.slots[0].bike);
    if (!s.slots[1].bike) return;
    ghost[began][now] = place(*s.slots[1].bike);
    ghost_gates[began] = std::max(ghost_gates[began], s.slots[1].timing.gates_passed);
  };
  ride_gates(line - 1, line);
  ride_gates(line + 1, line + lap, 40, watch);
  const int first = s.last_lap;
  ASSERT_GT(first, 0);
  const std::string first_ghost = slurp(fast);

  const int second_began = lap_began(s, line);
  ride_gates(line + 1, line + lap, 20, watch);  // faster
  const int second = s.last_lap;
  EXPECT_LT(second, first);
  EXPECT_EQ(s.best_lap, second);
  const std::string second_ghost = slurp(fast);
  EXPECT_NE(second_ghost, first_ghost) << "the faster lap became the ghost";

  const int third_began = lap_began(s, line);
  ride_gates(line + 1, line + lap, 50, watch);  // slower
  EXPECT_GT(s.last_lap, second);
  EXPECT_NEAR(s.best_lap, second, 1) << "the ghost's lap is the lap it was recorded from";
  EXPECT_EQ(slurp(fast), second_ghost) << "a slower lap leaves the ghost as it was";
  EXPECT_GE(ghost_gates[third_began], line + lap) << "the ghost rode its lap to the line";

  // From the step the lap began the ghost rides the faster lap state for
  // state; after a step it stands as posed for the step before the clock.
  const double quantum = current_track().terrain.world_size / 16777215.0 * 1.5;
  const Places& ridden = player[second_began];
  const Places& shown = ghost[third_began];
  ASSERT_TRUE(ridden.count(second_began));
  int compared = 0;
  for (const auto& [step, want] : ridden) {
    auto it = shown.find(step + (third_began - second_began) + 1);
    if (it == shown.end()) continue;
    // Across the ground; a ghost's rear tyre is kept out of the ground, so
    // where the carried bike's sank the ghost stands higher.
    EXPECT_NEAR(it->second[0], want[0], quantum) << "lap step " << step - second_began;
    EXPECT_NEAR(it->second[2], want[2], quantum) << "lap step " << step - second_began;
    EXPECT_GE(it->second[1], want[1] - quantum) << "lap step " << step - second_began;
    ++compared;
  }
  EXPECT_GE(compared, static_cast<int>(ridden.size()) - 1);
}

// A time trial restarts on the back-up control, which may still be held as
// the new run begins: in the run's first cycle the rider does not walk the
// bike back from the gate unless the clock is in the first of every four
// cycles; afterwards he walks it back about once a second.
TEST_F(TimeTrial, ARunRestartedWithBackUpHeldStandsItsFirstCycle) {
  request = SessionRequest();
  request.track = "rabbithill";
  request.line_skill = -1;
  request.table = nullptr;
  ASSERT_TRUE(session_setup(session, request));
  Session& s = session;
  // To a step in the second of four cycles, a little into it.
  while ((s.race.race_step & 0x180) != 0x080 || s.race.race_step % 128 != 8) frame_step(session);
  restart_time_trial(session);
  Bike& b = *s.slots[0].bike;
  EXPECT_EQ(b.run_start_step, s.race.race_step);
  const Vec3 p0 = body_position(b, kBodyFrame);
  const double x0 = p0[0], z0 = p0[2];
  double moved = 0;
  for (int k = 0; k < 120; ++k) {
    b.controls.back_up = 1;
    frame_step(session);
    const Vec3 p = body_position(b, kBodyFrame);
    moved = std::max(moved, std::hypot(p[0] - x0, p[2] - z0));
  }
  EXPECT_LT(moved, 0.25) << "stood the first cycle";
  for (int k = 0; k < 2 * kStepsPerSecond; ++k) {
    b.controls.back_up = 1;
    frame_step(session);
  }
  const Vec3 p = body_position(b, kBodyFrame);
  EXPECT_GT(std::hypot(p[0] - x0, p[2] - z0), 1) << "then walked back";
}

}  // namespace
