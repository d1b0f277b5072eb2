// Skip and rewind in a played demo: wherever a seek lands, the replayed
// bikes stand and the standings read as when the demo is played straight
// to that step, and a forward skip counts the gates crossed on the way as
// the live race did.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bike/body_pose.h"
#include "demo/bike_pose.h"
#include "demo/demo_player.h"
#include "race/laps.h"
#include "tests/session/session_fixture.h"

namespace {

constexpr int kRiders = 3;
// Steps the carried bike rests between two gates: what the race shows then
// no longer depends on the step a crossing was seen at.
constexpr int kRest = 60;

// What the race shows of its riders at one step.
struct Moment {
  std::vector<double> place;  // x, y, z of every rider's frame
  std::vector<int> gates;     // gates_passed of every rider
  std::vector<int> order;     // the standings' slots, leader first
  std::vector<int> steps0;    // slot 0's gate steps, up to its gate count
};

Moment moment_now(const Session& s) {
  Moment m;
  for (int slot = 0; slot < kRiders; ++slot) {
    const Vec3 p = body_position(*s.slots[slot].bike, kBodyFrame);
    m.place.insert(m.place.end(), {p[0], p[1], p[2]});
    m.gates.push_back(s.slots[slot].timing.gates_passed);
  }
  for (const StandingsEntry& e : s.race.standings) m.order.push_back(e.slot);
  const BikeTiming& t = s.slots[0].timing;
  for (int g = 0; g < t.gates_passed; ++g) m.steps0.push_back(gate_step(t, g));
  return m;
}

class DemoSeek : public SessionTest {
 protected:
  // A race of three recorded into `file`: after the gate drop slot 0 is
  // carried through the first `gate_count` gates, resting between them;
  // the robots in slots 1 and 2 do what they do. live[step] is what the
  // race showed once the clock had risen to step; `sets` (when asked)
  // every rider's state record at every step, as a version 5 demo stores
  // them.
  void record_carried_race(const std::string& file, int gate_count, std::vector<std::vector<StateBytes>>* sets) {
    std::vector<int> gates;
    for (int g = 0; g < gate_count; ++g) gates.push_back(g);
    record_carried_race(file, gates, sets);
    EXPECT_EQ(current_gates, gate_count) << "every carried crossing counted live";
  }
  // The same, carried through the race gates in the order given (a gap
  // leaves gates missed; going back through a missed gate takes it).
  void record_carried_race(const std::string& file, const std::vector<int>& carried,
                           std::vector<std::vector<StateBytes>>* sets) {
    for (int& k : kinds) k = EmptySlot;
    kinds[0] = HumanSlot;
    kinds[1] = kinds[2] = RobotSlot;
    request.table = &kinds;
    request.track = "rabbithill";
    request.line_skill = -1;
    request.record_demo = true;
    request.demo_file = file;
    ASSERT_TRUE(session_setup(session, request));
    Session& s = session;
    ASSERT_EQ(s.race.race_step, 0);
    start_step = s.race.start_step;
    auto keep = [&] {
      live[s.race.race_step] = moment_now(session);
      if (!sets) return;
      std::vector<StateBytes> set;
      for (int slot = 0; slot < kRiders; ++slot) {
        const Bike& b = *s.slots[slot].bike;
        set.push_back(encode_state_record(bike_state(b), bike_state_scale(b, current_track().terrain.world_size,
                                                                           s.lowest_height), 5));
      }
      sets->push_back(set);
    };
    keep();
    auto step = [&] {
      frame_step(session);
      keep();
    };
    while (s.race.race_step < start_step + 64) step();
    const TimingGates& g = current_track().gates;
    for (int gate : carried) {
      const Checkpoint& c = race_gate_checkpoint(g, gate);
      for (double d = -6; d <= 6; d += 2) {
        carry_to(*s.slots[0].bike, c.position[0] + c.direction[0] * d, c.position[2] + c.direction[2] * d);
        step();
      }
      for (int i = 0; i < kRest; ++i) step();
    }
    current_gates = s.slots[0].timing.gates_passed;
    live_gate_steps = s.slots[0].timing.gate_steps;
    free_session(session);
    request = SessionRequest();
  }

  // Sets up the played demo; the clock stands at its first states.
  bool replay(const std::string& file) {
    free_session(session);
    std::string track;
    if (!open_demo_for_playback(file.c_str(), &track)) return false;
    request = SessionRequest();
    request.play_demo = true;
    return race(0, RobotSlot, track);
  }

  // Runs one step and returns what it showed, with the step its poses
  // belong to.
  int play_one(Moment* m) {
    frame_step(session);
    *m = moment_now(session);
    return session.race.race_step - 1;
  }

  // Plays straight through, keeping every step's moment.
  std::map<int, Moment> play_straight(const std::string& file, int until) {
    std::map<int, Moment> seen;
    EXPECT_TRUE(replay(file));
    Moment m;
    for (int guard = 0; guard < 100000; ++guard) {
      const int at = play_one(&m);
      seen[at] = m;
      if (at >= until) break;
    }
    return seen;
  }

  // Plays until the poses belong to `step`.
  void play_to(int step) {
    Moment m;
    for (int guard = 0; guard < 100000 && session.race.race_step <= step; ++guard) play_one(&m);
  }

  // The step at which slot 0 rests after its n-th gate (1-based).
  int resting_after(int n) const { return start_step + 64 + n * (7 + kRest) - kRest / 2; }

  int start_step = 0;
  std::map<int, Moment> live;
  int current_gates = 0;              // slot 0's gate count when the recording ended
  std::vector<int> live_gate_steps;  // and its gate steps
};

// A copy of a demo with the header's promise of race events taken out: it
// reads as demos recorded before they were kept, whose gates a replay
// finds from the states.
std::string as_older_demo(DataSandbox& box, const std::string& file) {
  std::string bytes = slurp(file);
  const size_t end = bytes.find('\n');
  if (end != std::string::npos && end >= 2 && bytes.compare(end - 2, 2, " 1") == 0) bytes.erase(end - 2, 2);
  return box.root.write("older.krdemo", bytes);
}

void expect_same(const Moment& got, const Moment& want, int step, double tolerance = 0) {
  for (size_t i = 0; i < want.place.size(); ++i)
    EXPECT_NEAR(got.place[i], want.place[i], tolerance) << "rider " << i / 3 << " axis " << i % 3 << " step " << step;
  EXPECT_EQ(got.gates, want.gates) << "step " << step;
  EXPECT_EQ(got.order, want.order) << "step " << step;
}

// The record's resolution: the terrain's extent in 2^24 steps.
double quantum() { return current_track().terrain.world_size / 16777215.0; }

TEST_F(DemoSeek, ForwardThenBackLandsWhereStraightPlayStands) {
  const std::string file = box.root.file("carried.krdemo");
  record_carried_race(file, 6, nullptr);
  const int end = resting_after(6);
  const std::map<int, Moment> straight = play_straight(file, end);
  ASSERT_GE(straight.rbegin()->first, end);

  ASSERT_TRUE(replay(file));
  const int from = resting_after(1);
  play_to(from);
  // Over four gates and back over two of them.
  const double ahead = (resting_after(5) - from) / 128.0, back = (resting_after(5) - resting_after(3)) / 128.0;
  Moment m;
  seek_demo(ahead);
  int at = play_one(&m);
  SCOPED_TRACE(at);
  ASSERT_EQ(straight.count(at), 1u);
  expect_same(m, straight.at(at), at);
  EXPECT_EQ(m.gates[0], 5) << "the skip counted the gates it raced over";
  seek_demo(-back);
  at = play_one(&m);
  ASSERT_EQ(straight.count(at), 1u);
  expect_same(m, straight.at(at), at);
  EXPECT_EQ(m.gates[0], 3) << "the rewind undid the crossings after its step";
  // And it plays on as the straight run did, crossing the gates again.
  for (int k = 0; k < 3 * (7 + kRest); ++k) {
    at = play_one(&m);
    ASSERT_EQ(straight.count(at), 1u);
    expect_same(m, straight.at(at), at);
  }
  EXPECT_EQ(m.gates[0], 6);
}

TEST_F(DemoSeek, RewindingToTheStartUndoesEveryCrossing) {
  const std::string file = box.root.file("carried.krdemo");
  record_carried_race(file, 3, nullptr);
  const std::map<int, Moment> straight = play_straight(file, 200);
  ASSERT_TRUE(replay(file));
  play_to(resting_after(3));
  ASSERT_EQ(moment_now(session).gates[0], 3);
  seek_demo(-1000);
  Moment m;
  const int at = play_one(&m);
  EXPECT_EQ(at, 0);
  ASSERT_EQ(straight.count(at), 1u);
  expect_same(m, straight.at(at), at);
}

// A seek leaves no clump of dirt in the air from the moment it left: the
// roost starts again from the new one.
TEST_F(DemoSeek, ASeekLeavesNoRoostInTheAirFromBefore) {
  const std::string file = box.root.file("carried.krdemo");
  record_carried_race(file, 3, nullptr);
  ASSERT_TRUE(replay(file));
  session.roost_density = 1000;
  play_to(resting_after(3));
  ASSERT_GT(session.roost.active_count, 0) << "no roost thrown in the race";
  seek_demo(-1000);
  Moment m;
  EXPECT_EQ(play_one(&m), 0);
  EXPECT_EQ(session.roost.active_count, 0);
}

// The demo reads as the live race did after a forward skip: the skip
// raced over the crossings.
TEST_F(DemoSeek, AForwardSkipCountsTheGatesOnTheWayLikeTheLiveRace) {
  const std::string file = box.root.file("carried.krdemo");
  record_carried_race(file, 4, nullptr);
  for (bool accurate : {false, true}) {
    SCOPED_TRACE(accurate ? "accurate skip" : "plain skip");
    set_accurate_skip(accurate);
    ASSERT_TRUE(replay(file));
    play_to(start_step);
    // To a step a state was taken at, so the poses are the records'.
    int target = resting_after(4);
    target -= target % 4;
    const int now = session.race.race_step;
    seek_demo((target + 1 - now) / 128.0);
    Moment m;
    const int at = play_one(&m);
    EXPECT_EQ(at, target);
    ASSERT_EQ(live.count(at), 1u);
    expect_same(m, live.at(at), at, quantum() * 1.5);
  }
  set_accurate_skip(false);
}

// A version 5 demo holds a record for every step and no chunks: a plain
// forward skip jumps in the file, an accurate one races there and counts
// the gates as the live race did.
TEST_F(DemoSeek, AnAccurateSkipOfAVersion5DemoCountsTheGatesItRacesOver) {
  std::vector<std::vector<StateBytes>> sets;
  record_carried_race(box.root.file("carried.krdemo"), 4, &sets);
  std::string bytes = "KR05 3 0 0 " + std::to_string(start_step) + "\nrabbithill\n";
  for (int i = 0; i < kRiders; ++i) bytes += "rmz250(2008)||||\n" + std::to_string(i + 1) + "\n";
  for (const std::vector<StateBytes>& set : sets)
    for (const StateBytes& b : set) bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
  const std::string file = box.write_home("demos/v5.krdemo", bytes);

  int target = resting_after(4);
  for (bool accurate : {false, true}) {
    SCOPED_TRACE(accurate ? "accurate skip" : "jump");
    set_accurate_skip(accurate);
    ASSERT_TRUE(replay(file));
    play_to(start_step);
    const int now = session.race.race_step;
    seek_demo((target + 1 - now) / 128.0);
    Moment m;
    const int at = play_one(&m);
    EXPECT_EQ(at, target);
    ASSERT_EQ(live.count(at), 1u);
    for (size_t i = 0; i < m.place.size(); ++i) EXPECT_NEAR(m.place[i], live.at(at).place[i], quantum() * 1.5) << i;
    if (accurate) {
      EXPECT_EQ(m.gates, live.at(at).gates);
      EXPECT_EQ(m.order, live.at(at).order);
    } else {
      std::printf("a jump over 4 crossings leaves the carried bike at %d gates\n", m.gates[0]);
    }
  }
  set_accurate_skip(false);
}

// A rider that misses gates, and one that rides back through a gate he
// missed: a rewind across those crossings undoes them (the missed gates
// too) and the replay stands as playing straight to the same step does,
// in demos with race chunks and in older ones.
TEST_F(DemoSeek, RewindsOverMissedGatesMatchStraightPlay) {
  // Gates 2 and 5 skipped; then back through 2 (missed) and on again.
  const std::vector<int> carried = {0, 1, 3, 4, 2, 3, 4, 6, 7};
  const std::string recorded = box.root.file("missed.krdemo");
  record_carried_race(recorded, carried, nullptr);
  ASSERT_EQ(current_gates, 8);
  ASSERT_EQ(live_gate_steps.size(), 8u);
  EXPECT_EQ(live_gate_steps[5], kNoStep) << "gate 5 was missed live";
  const int end = resting_after(static_cast<int>(carried.size()));
  for (const std::string& file : {recorded, as_older_demo(box, recorded)}) {
    SCOPED_TRACE(file == recorded ? "race chunks" : "states only");
    const std::map<int, Moment> straight = play_straight(file, end);
    if (file == recorded) {
      EXPECT_EQ(straight.at(end).steps0, live_gate_steps) << "the replay counts as the race did";
    }
    ASSERT_TRUE(replay(file));
    play_to(end);
    // Back over the ride back through gate 2, over the first skip, to the
    // start, and forward again in between.
    for (int n : {7, 5, 3, 4, 2, 6, 0}) {
      const int target = resting_after(n) + (n % 3) * 5;
      SCOPED_TRACE(target);
      const int now = session.race.race_step;
      seek_demo((target + 1 - now) / 128.0);
      Moment m;
      const int at = play_one(&m);
      ASSERT_EQ(straight.count(at), 1u) << at;
      expect_same(m, straight.at(at), at);
      EXPECT_EQ(m.steps0, straight.at(at).steps0) << "the gate steps, missed ones too";
    }
    // Played on to the end from the last seek, as straight.
    play_to(end);
    EXPECT_EQ(moment_now(session).steps0, straight.at(end).steps0);
  }
}

}  // namespace
