// A recorded race replayed to its end gives the live race's results: the
// same final standings, gate steps and "results.txt", byte for byte, even
// with riders who missed gates and one put back by the marshals, who is
// carried to the course in the replay, never swept across the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "bike/body_pose.h"
#include "session/session_demo.h"
#include "race/laps.h"
#include "tests/session/session_fixture.h"

namespace {

constexpr int kRiders = 4;
constexpr double kCornerX = 30, kCornerZ = 30;  // a far corner of the field

struct Outcome {
  std::string results;  // the text of "results.txt"
  std::vector<std::tuple<int, int, int>> final_standings;  // slot, gates, total
  std::vector<std::vector<int>> gate_steps;  // per slot, up to its gate count
  std::vector<int> finished;
};

class ReplayResults : public SessionTest {
 protected:
  Outcome outcome() const {
    const Session& s = session;
    Outcome o;
    o.results = slurp(box.home() + "/results.txt");
    for (const StandingsEntry& e : s.race.final_standings) o.final_standings.emplace_back(e.slot, e.gates_passed, e.last_gate_step);
    for (int slot = 0; slot < kRiders; ++slot) {
      const BikeTiming& t = s.slots[slot].timing;
      std::vector<int> steps;
      for (int g = 0; g < t.gates_passed; ++g) steps.push_back(gate_step(t, g));
      o.gate_steps.push_back(steps);
      o.finished.push_back(t.finished);
    }
    return o;
  }

  // A race of robots recorded into `file`: after the drop slot 1 is wedged
  // in a corner until the marshals put it back, and slot 2 is carried
  // through the gate after the one it has to cross next, missing that one.
  // Runs until the results are final.
  void race_live(const std::string& track, int seed, const std::string& file) {
    session.race.race_step = seed;
    request.record_demo = true;
    request.demo_file = file;
    request.laps = 1;
    ASSERT_TRUE(race(kRiders, RobotSlot, track));
    Session& s = session;
    const int start = s.race.start_step;
    run(start + 3 * kStepsPerSecond - s.race.race_step);
    // Wedged until put back.
    SessionSlot& wedged = s.slots[1];
    for (int guard = 0; guard < 20 * kStepsPerSecond && put_back_step < 0; ++guard) {
      carry_to(*wedged.bike, kCornerX, kCornerZ);
      frame_step(session);
      const Vec3 p = body_position(*wedged.bike, kBodyFrame);
      if (std::hypot(p[0] - kCornerX, p[2] - kCornerZ) > 50) {
        put_back_step = s.race.race_step;
        put_back_place[0] = p[0];
        put_back_place[1] = p[2];
      }
    }
    ASSERT_GE(put_back_step, 0) << "the marshals never came";
    // Carried past a gate.
    SessionSlot& skipper = s.slots[2];
    const int skipped = skipper.timing.gates_passed;
    const Checkpoint& c = race_gate_checkpoint(current_track().gates, skipped + 1);
    for (double d = -6; d <= 6; d += 2) {
      carry_to(*skipper.bike, c.position[0] + c.direction[0] * d, c.position[2] + c.direction[2] * d);
      frame_step(session);
    }
    ASSERT_EQ(gate_step(skipper.timing, skipped), kNoStep) << "a gate missed live";
    for (int guard = 0; guard < 300 * kStepsPerSecond && !s.race.results_final; ++guard) frame_step(session);
    ASSERT_TRUE(s.race.results_final) << "the race never ended";
    live = outcome();
    free_session(session);
  }

  // Plays the demo straight to its end; returns the largest distance the
  // wedged rider's frame ever stood from both the corner and the place the
  // marshals put it, around the put-back.
  double replay_to_the_end(const std::string& file) {
    std::remove((box.home() + "/results.txt").c_str());
    std::string track;
    EXPECT_TRUE(open_demo_for_playback(file.c_str(), &track));
    request = SessionRequest();
    request.play_demo = true;
    EXPECT_TRUE(race(0, RobotSlot, track));
    Session& s = session;
    double swept = 0;
    for (int guard = 0; guard < 400 * kStepsPerSecond && !replay_over(s); ++guard) {
      frame_step(session);
      const int posed = s.race.race_step - 1;
      if (std::abs(posed - put_back_step) > 12) continue;
      const Vec3 p = body_position(*s.slots[1].bike, kBodyFrame);
      const double from_corner = std::hypot(p[0] - kCornerX, p[2] - kCornerZ);
      const double from_place = std::hypot(p[0] - put_back_place[0], p[2] - put_back_place[1]);
      swept = std::max(swept, std::min(from_corner, from_place));
    }
    return swept;
  }

  int put_back_step = -1;
  double put_back_place[2] = {0, 0};
  Outcome live;
};

TEST_F(ReplayResults, AReplayEndsWithTheLiveRacesResults) {
  const struct {
    const char* track;
    int seed;
  } races[] = {{"rabbithill", 11}, {"gullyrun", 12}};
  for (const auto& r : races) {
    SCOPED_TRACE(r.track);
    const std::string file = box.root.file(std::string(r.track) + ".krdemo");
    put_back_step = -1;
    race_live(r.track, r.seed, file);
    if (HasFatalFailure()) return;
    ASSERT_FALSE(live.results.empty());

    const double swept = replay_to_the_end(file);
    const Outcome replayed = outcome();
    EXPECT_EQ(replayed.results, live.results);
    EXPECT_EQ(replayed.final_standings, live.final_standings);
    EXPECT_EQ(replayed.gate_steps, live.gate_steps);
    EXPECT_EQ(replayed.finished, live.finished);
    // A carry is a jump: the rider stands at one place or the other, never
    // between them (a bike's length of slack for the ride away).
    EXPECT_LT(swept, 10) << "the put-back rider was swept across the ground";
    free_session(session);
  }
}

}  // namespace
