// Two sessions in one process: two races run side by side on two threads,
// each in its own context (session, world, track, demo records), come out
// exactly as each does alone. Anything one race keeps in a place the other
// also uses (a global, a cache the step writes, the physics library's
// per-thread data) shows up as a difference or a crash here, most loudly
// under the sanitizer build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bike/body_pose.h"
#include "session/frame_step.h"
#include "session/session.h"
#include "session/session_setup.h"
#include "shapes/shape.h"
#include "tests/support/test_env.h"

namespace {

struct RaceCase {
  const char* track;
  int riders;
  int kind;
  int seed;  // the step count the set-up starts from
  int line_skill;
  bool practice;  // every robot the tester, who records what it rides
};

// Different tracks, fields, bike kinds and lines, so that a record shared
// by mistake cannot hold the same values for both.
const RaceCase kCases[] = {
    {"rabbithill", 6, RobotSlot, 3, 0, true},
    {"gullyrun", 5, TwoStrokeRobotSlot, 11, 2, false},
};
constexpr int kSteps = 2400;
constexpr int kEvery = 60;

// Every kEvery steps, each bike's frame position and velocity, its gates,
// the lines its robot is recording, and the leader: the race as a list of numbers, compared bit for bit.
struct Trace {
  bool set_up = false;
  std::vector<double> values;
  long crossings = 0;  // gates crossed by the whole field at the end
};

void sample(const Session& s, Trace& t) {
  for (const SessionSlot& slot : s.slots) {
    if (!slot.bike) continue;
    const Vec3 p = body_position(*slot.bike, kBodyFrame);
    const Vec3 v = body_velocity(*slot.bike, kBodyFrame);
    for (int i = 0; i < 3; ++i) t.values.push_back(p[i]);
    for (int i = 0; i < 3; ++i) t.values.push_back(v[i]);
    t.values.push_back(slot.timing.gates_passed);
    for (const auto& recording : slot.robot.recording) t.values.push_back(double(recording.size()));
  }
  t.values.push_back(s.race.standings.empty() ? -1 : s.race.standings[0].slot);
}

// The whole race in the calling thread's bound context.
Trace run_race(const RaceCase& c) {
  Trace t;
  if (!physics_world_create(physics_world())) return t;
  Session& s = current_session();
  s.race.race_step = c.seed;
  SlotKinds kinds{};
  for (int i = 0; i < c.riders; ++i) kinds[i] = c.kind;
  SessionRequest request;
  request.table = &kinds;
  request.track = c.track;
  request.laps = 1;
  request.line_skill = c.line_skill;
  request.practice = c.practice;
  t.set_up = session_setup(s, request);
  if (t.set_up) {
    for (int step = 0; step < kSteps; ++step) {
      frame_step(s);
      if (step % kEvery == 0) sample(s, t);
    }
    sample(s, t);
    for (const SessionSlot& slot : s.slots) t.crossings += slot.bike ? slot.timing.gates_passed : 0;
  }
  free_session(s);
  free_track(s);
  physics_world_destroy(physics_world());
  return t;
}

Trace run_in_own_context(const RaceCase& c) {
  auto context = std::make_unique<SessionContext>();
  SessionScope scope(*context);
  return run_race(c);
}

class TwoSessions : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KR_HOME", KR_GAME_DIR, 1);
    box.rescan();
    shape_cache_clear();
  }
  void TearDown() override { shape_cache_clear(); }
  DataSandbox box;
};

TEST_F(TwoSessions, TwoRacesOnTwoThreadsEachEqualTheSameRaceRunAlone) {
  Trace alone[2];
  for (int k = 0; k < 2; ++k) {
    alone[k] = run_in_own_context(kCases[k]);
    ASSERT_TRUE(alone[k].set_up) << kCases[k].track;
    // The races really run: bikes leave the gate and cross gates.
    EXPECT_GT(alone[k].crossings, 0) << kCases[k].track;
  }
  ASSERT_NE(alone[0].values, alone[1].values);

  Trace together[2];
  std::thread other([&] { together[1] = run_in_own_context(kCases[1]); });
  together[0] = run_in_own_context(kCases[0]);
  other.join();

  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(together[k].set_up) << kCases[k].track;
    ASSERT_EQ(together[k].values.size(), alone[k].values.size()) << kCases[k].track;
    EXPECT_EQ(std::memcmp(together[k].values.data(), alone[k].values.data(), alone[k].values.size() * sizeof(double)),
              0)
        << kCases[k].track << ": the race run beside another differs from the race run alone";
    EXPECT_EQ(together[k].crossings, alone[k].crossings) << kCases[k].track;
  }
}

TEST_F(TwoSessions, ABoundContextLeavesTheProcessSessionAlone) {
  Session& own = current_session();
  const int own_step = own.race.race_step;
  const Track* own_track = &current_track();
  const DemoRecorder* own_recorder = &demo_recorder();
  {
    auto context = std::make_unique<SessionContext>();
    SessionScope scope(*context);
    EXPECT_EQ(&current_session(), &context->session);
    EXPECT_EQ(&physics_world(), &context->session.world);
    EXPECT_EQ(&current_track(), &context->track);
    EXPECT_EQ(&demo_history(), &context->demo.history);
    EXPECT_EQ(&sound_listener(), &context->listener);
    current_session().race.race_step = own_step + 1000;
    {
      // Scopes nest: an inner one binds its own and gives the outer back.
      auto inner = std::make_unique<SessionContext>();
      SessionScope inner_scope(*inner);
      EXPECT_EQ(&current_session(), &inner->session);
    }
    EXPECT_EQ(&current_session(), &context->session);
  }
  EXPECT_EQ(&current_session(), &own);
  EXPECT_EQ(own.race.race_step, own_step);
  EXPECT_EQ(&current_track(), own_track);
  EXPECT_EQ(&demo_recorder(), own_recorder);
}

}  // namespace
