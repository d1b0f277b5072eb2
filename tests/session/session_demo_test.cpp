// A recorded race replayed through the session: every recorded state poses
// the bike where the live race had it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "bike/body_pose.h"
#include "demo/demo_chunk.h"
#include "platform/messages.h"

#include "config/bike_setup.h"
#include "demo/demo_header.h"
#include "demo/demo_player.h"
#include "tests/session/session_fixture.h"

namespace {

struct Place {
  double x, y, z;
};

class SessionDemo : public SessionTest {};

TEST_F(SessionDemo, AReplayPosesEveryRecordedBikeWhereTheLiveRaceHadIt) {
  const std::string file = box.root.file("race.krdemo");
  request.record_demo = true;
  request.demo_file = file;
  ASSERT_TRUE(race(10));
  // Live: where each bike stood whenever a state was taken (every fourth
  // step, after the step count rose).
  std::map<int, std::vector<Place>> live;
  for (int i = 0; i < 600; ++i) {
    frame_step(session);
    const Session& s = session;
    if (s.race.race_step % 4 != 0) continue;
    for (int slot = 0; slot < 10; ++slot) {
      const Vec3 p = body_position(*s.slots[slot].bike, kBodyFrame);
      live[s.race.race_step].push_back({p[0], p[1], p[2]});
    }
  }
  free_session(session);

  std::string track;
  ASSERT_TRUE(open_demo_for_playback(file.c_str(), &track));
  EXPECT_EQ(track, "rabbithill");
  request = SessionRequest();
  request.play_demo = true;
  ASSERT_TRUE(race(0));
  // The record's resolution: 1024 ft in 2^24 steps, the height over the
  // same extent.
  const double quantum = current_track().terrain.world_size / 16777215.0 * 1.5;
  int compared = 0;
  for (int i = 0; i < 700; ++i) {
    const int step = session.race.race_step;
    frame_step(session);  // poses the replayed bikes for `step` before anything else
    auto it = live.find(step);
    if (it == live.end()) continue;
    const Session& s = session;
    for (int slot = 0; slot < 10; ++slot) {
      ASSERT_TRUE(s.slots[slot].bike) << slot;
      const Vec3 p = body_position(*s.slots[slot].bike, kBodyFrame);
      const Place& want = it->second[slot];
      EXPECT_NEAR(p[0], want.x, quantum) << "slot " << slot << " step " << step;
      EXPECT_NEAR(p[1], want.y, quantum) << "slot " << slot << " step " << step;
      EXPECT_NEAR(p[2], want.z, quantum) << "slot " << slot << " step " << step;
    }
    ++compared;
  }
  EXPECT_GE(compared, 140);
}

// A replay races the length the recorded race had, whatever the set-up that
// plays it asked for (the game asks for 1000 laps): its last lap finishes
// the replayed riders, a timed race stays open until its time. A demo
// that holds no length (0 laps, no time) keeps the set-up's.
TEST_F(SessionDemo, AReplayRacesTheRecordedLength) {
  const struct {
    int time_limit_steps, laps;
    int total_laps, halfway_lap;
    int extra_laps;  // as the replay shows it
  } cases[] = {{0, 2, 2, 1, 2},
               {0, 3, 3, 2, 3},
               {60 * kStepsPerSecond, 1, kOpenLaps, kOpenLaps, 1},
               {0, 0, 1000, 500, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.laps);
    const std::string file = box.root.file("race.krdemo");
    request = SessionRequest();
    request.record_demo = true;
    request.demo_file = file;
    request.time_limit_steps = c.time_limit_steps;
    request.laps = c.laps;
    ASSERT_TRUE(race(3));
    const int start = session.race.start_step;
    run(20);
    free_session(session);

    std::string track;
    ASSERT_TRUE(open_demo_for_playback(file.c_str(), &track));
    session.race.race_step = 777;  // another gate drop unless the demo's is taken
    request = SessionRequest();
    request.play_demo = true;
    request.laps = 1000;
    ASSERT_TRUE(race(0));
    const RaceRecord& r = session.race;
    EXPECT_EQ(r.time_limit_steps, c.time_limit_steps);
    EXPECT_EQ(r.extra_laps, c.extra_laps);
    EXPECT_EQ(r.total_laps, c.total_laps);
    EXPECT_EQ(r.halfway_lap, c.halfway_lap);
    EXPECT_EQ(r.start_step, start);
    EXPECT_EQ(r.race_step, 0);
    free_session(session);
  }
}

// A recorded rider keeps his looks: the riding gear, helmet and graphics
// the roster or the player's setup gave him are in the demo's rider
// descriptions by their choice names, and a replayed rider wears them.
TEST_F(SessionDemo, ReplayedRidersLookAsTheyDidLive) {
  const std::string file = box.root.file("looks.krdemo");
  SetupValues player;
  player.bike = "450sxf(2011)";
  player.number = "7";
  player.name = "Ana";
  player.rider_texture = "@rider_body-red.png";
  player.head_texture = "@rider_head-white.png";
  player.bike_texture = "@450sxf-stripes.png";
  player.wheel_texture = "";  // the default wheels
  for (int& k : kinds) k = EmptySlot;
  kinds[0] = HumanSlot;
  kinds[1] = RosterRobotSlot + 80;  // a rider with bike graphics of his own
  kinds[2] = RosterRobotSlot + 21;  // one with the bike's own graphics
  request.table = &kinds;
  request.track = "rabbithill";
  request.player = &player;
  request.record_demo = true;
  request.demo_file = file;
  ASSERT_TRUE(session_setup(session, request));
  std::vector<SlotLooks> live;
  for (int slot = 0; slot < 3; ++slot) live.push_back(session.slots[slot].looks);
  EXPECT_EQ(live[0].riding_gear, "@rider_body-red.png");
  EXPECT_EQ(live[1].bike_graphics, "@crf250-alt1.png");
  EXPECT_EQ(live[2].bike_graphics, "");
  run(40);
  free_session(session);

  const std::string text = slurp(file);
  // bike|riding gear|bike graphics|wheel graphics|helmet, number, name
  EXPECT_NE(text.find("\n450sxf(2011)|red|stripes||white\n7\nAna\n\n"), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(text.find("\ncrf250(2008)|alt1|alt1|alt1|alt1\n80\n"), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(text.find("|alt2|||alt2\n21\n"), std::string::npos) << text.substr(0, 400);

  std::string track;
  ASSERT_TRUE(open_demo_for_playback(file.c_str(), &track));
  request = SessionRequest();
  request.play_demo = true;
  ASSERT_TRUE(race(0));
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(session.slots[slot].looks, live[slot]) << slot;
}

// A header whose race length or start would overflow the race clock's
// sums is read with them bounded, and the replay runs (the sanitizer build
// catches any overflow on the way).
TEST_F(SessionDemo, HugeHeaderNumbersAreBounded) {
  const std::string file = box.root.file("race.krdemo");
  request.record_demo = true;
  request.demo_file = file;
  ASSERT_TRUE(race(2));
  run(200);
  free_session(session);
  std::string bytes = slurp(file);
  const size_t line = bytes.find('\n');
  bytes.replace(0, line, "KR06 2 2147483647 2147483647 2147483647 1");
  const std::string huge = box.root.write("huge.krdemo", bytes);
  std::string track;
  ASSERT_TRUE(open_demo_for_playback(huge.c_str(), &track));
  request = SessionRequest();
  request.play_demo = true;
  ASSERT_TRUE(race(0));
  const RaceRecord& r = session.race;
  EXPECT_EQ(r.time_limit_steps, kMaxDemoRaceSteps);
  EXPECT_EQ(r.start_step, kMaxDemoRaceSteps);
  for (int k = 0; k < 100; ++k) {
    frame_step(session);
    if (k == 50) seek_demo(-0.2);
  }
  EXPECT_TRUE(session.slots[0].bike);
}

// Every body of every bike in the session is where a number can be.
bool all_finite(const Session& session) {
  for (const SessionSlot& slot : session.slots) {
    if (!slot.bike) continue;
    for (int body = 0; body < kBikeBodies; ++body) {
      const Vec3 p = body_position(*slot.bike, body), v = body_velocity(*slot.bike, body);
      double q[4];
      body_quaternion(*slot.bike, body, q);
      for (int k = 0; k < 3; ++k)
        if (!std::isfinite(p[k]) || !std::isfinite(v[k])) return false;
      for (int k = 0; k < 4; ++k)
        if (!std::isfinite(q[k])) return false;
    }
  }
  return true;
}

// A recorded race cut short or filled with noise plays through the session
// as far as it is sound, or is refused with a message; the bikes posed from
// it never leave the numbers.
TEST_F(SessionDemo, CutAndScrambledRecordingsPlayOrAreRefusedAndPoseNoNaN) {
  const std::string file = box.root.file("race.krdemo");
  request.record_demo = true;
  request.demo_file = file;
  ASSERT_TRUE(race(3));
  run(300);
  free_session(session);
  const std::string original = slurp(file);
  const size_t header_end = original.find("\n\n", original.find("\n\n", original.find("\n\n") + 2) + 2) + 2;
  ASSERT_LT(header_end, original.size());
  const size_t chunk = kChunkHeadSize + 3 * 4 * kStateEntrySize;

  std::vector<std::string> damaged;
  // Cut at every byte of the header, then around and inside the first chunks.
  for (size_t size = 0; size <= header_end + 3 * chunk + 1; size += size < header_end ? 1 : 7) damaged.push_back(original.substr(0, size));
  std::mt19937 rng(7);
  for (int round = 0; round < 24; ++round) {
    std::string bytes = original;
    if (round % 2 == 0) {
      // The header kept, every state record noise: the chunks stay whole.
      for (size_t at = header_end; at + chunk <= bytes.size(); at += chunk)
        for (size_t e = 0; e < 12; ++e)
          for (int k = 0; k < kStateRecordSize; ++k)
            bytes[at + kChunkHeadSize + e * kStateEntrySize + 5 + k] = static_cast<char>(rng());
    } else {
      for (size_t n = 1 + rng() % 8; n > 0; --n) bytes[rng() % bytes.size()] = static_cast<char>(rng());
    }
    damaged.push_back(bytes);
  }
  for (size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i) + ", " + std::to_string(damaged[i].size()) + " bytes");
    const std::string path = box.root.write("damaged.krdemo", damaged[i]);
    clear_messages();
    std::string track;
    if (!open_demo_for_playback(path.c_str(), &track)) {
      EXPECT_FALSE(recent_messages().empty()) << "refused without a word";
      continue;
    }
    request = SessionRequest();
    request.play_demo = true;
    if (!race(0, RobotSlot, track)) {
      EXPECT_FALSE(recent_messages().empty());
      continue;
    }
    for (int k = 0; k < 120; ++k) {
      frame_step(session);
      if (k == 60) seek_demo(-0.25);
    }
    EXPECT_TRUE(all_finite(session));
    free_session(session);
  }
}

}  // namespace
