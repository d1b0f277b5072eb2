// Setting up sessions on a generated track: who rides, where, and when the
// gate drops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bike/body_pose.h"
#include "platform/messages.h"
#include "camera/cameras.h"
#include "tests/session/session_fixture.h"

namespace {

// Adds nothing to SessionTest; it only gives these set-up tests their own suite name, so each test
// starts from a fresh physics world and an empty session.
class SessionSetup : public SessionTest {};

TEST_F(SessionSetup, TwoStrokeSlotsTakeTheTwentyOneTwentyFivesThenTheRestOfTheRoster) {
  // Forty two-stroke robot slots. The first twenty must each ride a model whose name holds "125".
  // Because the count of such models must also come to exactly twenty, no slot from 20 to 39 may
  // ride one.
  ASSERT_TRUE(race(40, TwoStrokeRobotSlot));
  int small = 0, bikes = 0;
  for (int i = 0; i < 40; ++i) {
    const SessionSlot& s = session.slots[i];
    ASSERT_TRUE(s.bike) << i;
    ++bikes;
    if (s.model.find("125") != std::string::npos) ++small;
    if (i < 20) {
      EXPECT_NE(s.model.find("125"), std::string::npos) << "slot " << i << " rides " << s.model;
    }
  }
  EXPECT_EQ(bikes, 40);
  EXPECT_EQ(small, 20);
}

TEST_F(SessionSetup, MoreRobotsThanTheRosterHoldsLeaveTheRestEmpty) {
  // Ninety robots are asked for but only eighty get bikes, so the roster is used up at eighty.
  // Slot 85 is past that point: it stays without a bike and its source reads ReplayedSource.
  ASSERT_TRUE(race(90));
  int robots = 0;
  for (const SessionSlot& s : session.slots) robots += s.bike ? 1 : 0;
  EXPECT_EQ(robots, 80);
  EXPECT_FALSE(session.slots[85].bike);
  EXPECT_EQ(session.slots[85].source, ReplayedSource);
}

TEST_F(SessionSetup, ARosterNumberRidesOnceAndAnUnknownOneLeavesItsSlotEmpty) {
  // Table set by hand: a roster number asked for twice is given only to the first slot, and a
  // number the roster lacks gets no bike.
  for (int& k : kinds) k = EmptySlot;
  kinds[0] = RosterRobotSlot + 42;
  kinds[1] = RosterRobotSlot + 42;  // already taken
  kinds[2] = RosterRobotSlot + 7;   // no such number
  request.table = &kinds;
  request.track = "rabbithill";
  request.line_skill = -1;
  ASSERT_TRUE(session_setup(session, request));
  const Session& s = session;
  ASSERT_TRUE(s.slots[0].bike);
  EXPECT_EQ(s.slots[0].number, "42");
  EXPECT_FALSE(s.slots[1].bike);
  EXPECT_FALSE(s.slots[2].bike);
}

TEST_F(SessionSetup, SettingUpAgainOnTheSameTrackDoesNotReloadIt) {
  ASSERT_TRUE(race(2));
  // The heights buffer's address stands for the loaded track. An equal pointer after the second
  // set-up shows the terrain was kept, not rebuilt. With force_reload the test checks only that
  // the same folder is loaded again.
  const float* ground = current_track().terrain.heights.data();
  ASSERT_TRUE(race(3));
  EXPECT_EQ(current_track().terrain.heights.data(), ground);
  request.force_reload = true;
  ASSERT_TRUE(race(3));
  EXPECT_EQ(current_track().folder, "rabbithill");
}

// The set-up's progress texts show on the loading screen while it works;
// as message lines they would hang over the race for many seconds after.
std::vector<std::string> g_progress_shown;
TEST_F(SessionSetup, ItsProgressGoesToTheLoadingScreenNotTheMessageLines) {
  // The callbacks capture nothing, so they record each text they are shown into this global. It is
  // cleared before each use.
  g_progress_shown.clear();
  set_progress_screen([](const char* text) { g_progress_shown.push_back(text); });
  clear_messages();
  for (int& k : kinds) k = EmptySlot;
  kinds[0] = kinds[1] = kinds[2] = RobotSlot;
  request.table = &kinds;
  request.track = "rabbithill";
  request.line_skill = 0;  // the robots' lines are read and planned
  // Forcing a reload makes the track actually load on this set-up, so "Loading track..." is shown
  // even if an earlier test left the same track loaded.
  request.force_reload = true;
  const bool set_up = session_setup(session, request);
  set_progress_screen(nullptr);
  ASSERT_TRUE(set_up);
  for (const char* text : {"Loading track...", "Analyzing lines...", "Loading bikes..."}) {
    EXPECT_NE(std::find(g_progress_shown.begin(), g_progress_shown.end(), text), g_progress_shown.end()) << text;
    for (const std::string& m : recent_messages()) EXPECT_NE(m, text);
  }
  // The screen belongs to the thread that set it: from another the text
  // is only logged.
  g_progress_shown.clear();
  set_progress_screen([](const char* text) { g_progress_shown.push_back(text); });
  // Shown from another thread and joined before the next call, so this text must not reach the
  // screen. Only the same-thread call below is expected in the list.
  std::thread([] { show_progress("Loading bikes..."); }).join();
  show_progress("Loading track...");
  set_progress_screen(nullptr);
  EXPECT_EQ(g_progress_shown, std::vector<std::string>{"Loading track..."});
}

TEST_F(SessionSetup, TheGateDropsThirteenToFifteenSecondsInAndRepeatsForTheSameStepCount) {
  // Each seed is put on the race clock before set-up, and the start step is then read. At 128
  // steps a second, 13 to 15 seconds is 1664 to 1920 steps. Setting the same seed again must give
  // the same drop and the same first two roster numbers, and the clock must be reset to 0.
  for (int seed : {0, 1, 12345, 999999}) {
    session.race.race_step = seed;
    ASSERT_TRUE(race(4));
    const int first = session.race.start_step;
    EXPECT_GE(first, 13 * 128);
    EXPECT_LE(first, 15 * 128);
    const std::string order = session.slots[0].number + session.slots[1].number;
    session.race.race_step = seed;
    ASSERT_TRUE(race(4));
    EXPECT_EQ(session.race.start_step, first) << seed;
    EXPECT_EQ(session.slots[0].number + session.slots[1].number, order) << "the roster too";
    EXPECT_EQ(session.race.race_step, 0) << "the race clock starts again";
  }
}

TEST_F(SessionSetup, BikesStandInTheirGridPlacesOnTheGround) {
  ASSERT_TRUE(race(45));
  const Track& t = current_track();
  const Session& s = session;
  // Sampled slots include the first, a middle one and the last five (40 to 44). Each bike's grid x
  // must equal grid_place for its index, and its frame must stand above the terrain.
  for (int i : {0, 5, 39, 40, 44}) {
    const SessionSlot& slot = s.slots[i];
    ASSERT_TRUE(slot.bike) << i;
    const GridPlace want = grid_place(i, t.gates.start_slots, t.terrain.world_size);
    EXPECT_DOUBLE_EQ(slot.grid.x, want.x);
    const Vec3 p = body_position(*slot.bike, kBodyFrame);
    // The frame stands above the ground at its place, no part in it.
    EXPECT_GT(p[1], terrain_height_at(t.terrain, p[0], p[2]));
  }
  // The last bike of 45 must be 10.625 ft across the ground from the fifth start slot's position,
  // to within a thousandth.
  const SessionSlot& back = s.slots[45 - 1];
  const StartSlot& start = t.gates.start_slots[4];
  EXPECT_NEAR(std::hypot(back.grid.x - start.position[0], back.grid.z - start.position[2]), 10.625, 1e-3);
}

// The free camera starts each session 5 ft above the watched bike's frame,
// looking where it looked; in a race, a time trial (after the bike was put
// at the gate before the lap line) and when the watched slot is not the
// first.
TEST_F(SessionSetup, TheFreeCameraStartsFiveFeetAboveTheWatchedBike) {
  struct Case {
    const char* what;
    // Either slot index may be -1, which leaves that kind out. A time trial passes no table at
    // all.
    int robot_slot, human_slot;  // -1: none
    bool time_trial;
  } cases[] = {{"robots", 0, -1, false}, {"a player behind a robot", 0, 3, false}, {"time trial", -1, -1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int& k : kinds) k = EmptySlot;
    if (c.robot_slot >= 0) kinds[c.robot_slot] = RobotSlot;
    if (c.human_slot >= 0) kinds[c.human_slot] = HumanSlot;
    request.table = c.time_trial ? nullptr : &kinds;
    request.track = "rabbithill";
    request.line_skill = -1;
    CameraRecord& free_camera = cameras().free_camera;
    // The camera is parked far away with a known yaw and pitch. A set-up that failed to move it
    // would leave -1000, and the yaw and pitch must come through unchanged.
    free_camera.position[0] = free_camera.position[1] = free_camera.position[2] = -1000;
    free_camera.yaw = 0.5;
    free_camera.pitch = -0.25;
    ASSERT_TRUE(session_setup(session, request));
    const Session& s = session;
    // With a human on the grid, the human's slot is watched; otherwise slot 0 is.
    EXPECT_EQ(s.watched_slot, c.human_slot >= 0 ? c.human_slot : 0);
    const Bike* watched = slot_bike(s.watched_slot);
    ASSERT_TRUE(watched);
    const Vec3 p = body_position(*watched, kBodyFrame);
    EXPECT_DOUBLE_EQ(free_camera.position[0], p[0]);
    EXPECT_DOUBLE_EQ(free_camera.position[1], p[1] + 5);
    EXPECT_DOUBLE_EQ(free_camera.position[2], p[2]);
    EXPECT_EQ(free_camera.yaw, 0.5);
    EXPECT_EQ(free_camera.pitch, -0.25);
  }
}

// A track that loads brings its trackside cameras; the next track's
// replace them.
TEST_F(SessionSetup, TheLoadedTracksCamerasAreTheTrackCameras) {
  // Both tracks load in turn. The camera list must match the second track's placed cameras one for
  // one, so the first track's cameras are replaced, not added to.
  for (const char* name : {"rabbithill", "gullyrun"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(race(1, RobotSlot, name));
    const std::vector<TracksideCamera>& placed = current_track().cameras.cameras;
    const std::vector<CameraRecord>& used = cameras().track;
    ASSERT_FALSE(placed.empty());
    ASSERT_EQ(used.size(), placed.size());
    for (size_t i = 0; i < placed.size(); ++i) {
      EXPECT_EQ(used[i].position[0], placed[i].position[0]) << i;
      EXPECT_EQ(used[i].position[2], placed[i].position[2]) << i;
      EXPECT_EQ(used[i].framing, placed[i].autofovsize) << i;
    }
    EXPECT_EQ(track_camera_count(), static_cast<int>(placed.size()));
  }
}

TEST(Lineup, RotatingMovesEverySlotKindOnePlaceOnRoundTheWholeGrid) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 20; ++trial) {
    SlotKinds kinds;
    // Kinds 0 to 5 are drawn at random. Only the shift matters: slot i's kind must land in slot
    // i+1, and the last slot's kind wraps to slot 0. Rotating kSlotCount times must give back the
    // table it started from.
    for (int& k : kinds) k = static_cast<int>(random() % 6);
    const SlotKinds next = rotated_lineup(kinds);
    for (int slot = 0; slot < kSlotCount; ++slot) ASSERT_EQ(next[(slot + 1) % kSlotCount], kinds[slot]) << slot;
    SlotKinds round = kinds;
    for (int i = 0; i < kSlotCount; ++i) round = rotated_lineup(round);
    EXPECT_EQ(round, kinds) << "a full turn of the grid";
  }
}

TEST_F(SessionSetup, AWarpRestartRacesTheRotatedLineupWithTheRequestGiven) {
  for (int& k : kinds) k = EmptySlot;
  kinds[0] = RobotSlot;
  kinds[1] = HumanSlot;
  // The last slot holds a two-stroke so the wraparound shows in slot 0 after the rotation.
  kinds[kSlotCount - 1] = TwoStrokeRobotSlot;
  request.table = &kinds;
  request.track = "rabbithill";
  request.line_skill = -1;
  ASSERT_TRUE(session_setup(session, request));
  run(100);
  const float* ground = current_track().terrain.heights.data();

  SessionRequest next = request;
  next.table = nullptr;  // the rotated table is used, not this
  next.laps = 2;
  // The restart rotates `kinds` in place and races it. So robot, human and two-stroke move to
  // slots 1, 2 and 0, and the last slot becomes empty.
  ASSERT_TRUE(rotate_lineup_and_restart(session, kinds, next));
  EXPECT_EQ(kinds[0], TwoStrokeRobotSlot) << "the last slot's kind comes round to the first";
  EXPECT_EQ(kinds[1], RobotSlot);
  EXPECT_EQ(kinds[2], HumanSlot);
  EXPECT_EQ(kinds[kSlotCount - 1], EmptySlot);

  const Session& s = session;
  const Track& t = current_track();
  EXPECT_EQ(t.terrain.heights.data(), ground) << "the same track is not loaded again";
  EXPECT_FALSE(s.time_trial);
  EXPECT_EQ(s.race.race_step, 0);
  EXPECT_EQ(s.race.total_laps, 2);
  for (int slot : {0, 1, 2}) {
    ASSERT_TRUE(s.slots[slot].bike) << slot;
    const GridPlace want = grid_place(slot, t.gates.start_slots, t.terrain.world_size);
    EXPECT_DOUBLE_EQ(s.slots[slot].grid.x, want.x) << "each rider one grid place further back";
    EXPECT_DOUBLE_EQ(s.slots[slot].grid.z, want.z);
  }
  EXPECT_FALSE(s.slots[kSlotCount - 1].bike);
  // The two-stroke that came round to slot 0 still gets a 125. The player, now in slot 2, is the
  // one watched.
  EXPECT_NE(s.slots[0].model.find("125"), std::string::npos) << s.slots[0].model;
  EXPECT_EQ(s.slots[1].source, RobotSource);
  EXPECT_EQ(s.slots[2].source, LocalPlayerSource);
  EXPECT_EQ(s.watched_slot, 2) << "the player is watched where he now stands";
}

}  // namespace
