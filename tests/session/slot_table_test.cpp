/*
 * Exercises three slot-table helpers: settling which slots are occupied and which one is watched,
 * placing a slot on the start grid, and numbering grid places on a server. settle_slot_kinds edits
 * the table in place and returns the watched slot. grid_place reads the start slots and the world
 * size. server_grid_places maps each slot to a grid place.
 */
#include "session/slot_table.h"

#include <gtest/gtest.h>

#include <cmath>

#include "session/session.h"
#include "track/timing_gates.h"

namespace {

// Builds a table where every slot not named stays value-initialised, which these tests read as
// empty.
SlotKinds kinds_of(std::initializer_list<std::pair<int, int>> set) {
  SlotKinds k{};
  for (auto [slot, kind] : set) k[slot] = kind;
  return k;
}

TEST(SlotKinds, OnlyTheFirstHumanIsKeptAndWatched) {
  // With humans at 5 and 9, slot 5 is returned and kept, slot 9 is cleared, and the robot at 2 is
  // left alone.
  SlotKinds k = kinds_of({{2, RobotSlot}, {5, HumanSlot}, {9, HumanSlot}});
  EXPECT_EQ(settle_slot_kinds(k, false), 5);
  EXPECT_EQ(k[5], HumanSlot);
  EXPECT_EQ(k[9], EmptySlot);
  EXPECT_EQ(k[2], RobotSlot);
}

TEST(SlotKinds, NoOccupiedSlotPutsARobotInSlotZeroUnlessGhostsRide) {
  SlotKinds k{};
  EXPECT_EQ(settle_slot_kinds(k, false), 0);
  EXPECT_EQ(k[0], RobotSlot);
  SlotKinds g{};
  EXPECT_EQ(settle_slot_kinds(g, true), 0);
  EXPECT_EQ(g[0], EmptySlot) << "empty slots take the demo's riders";
  SlotKinds r = kinds_of({{7, TwoStrokeRobotSlot}});
  EXPECT_EQ(settle_slot_kinds(r, false), 7) << "without a human, the first occupied slot";
}

TEST(Grid, RowsStandTenFeetBehindEachOtherAlongTheGatesHeading) {
  std::vector<StartSlot> starts(40);
  for (int i = 0; i < 40; ++i) {
    starts[i].position[0] = 100 + 4 * i;
    starts[i].position[2] = 500;
    starts[i].angle = 0.3f;
  }
  // Slot 45 of 40 starts uses start 5 (45 − 40) in row 1, so it stands (1 + 0.0625) × 10 = 10.625
  // ft back along the sine and cosine of 0.3.
  GridPlace p = grid_place(45, starts, 1024);
  EXPECT_DOUBLE_EQ(p.angle, 0.3f);
  const double back = (1 + 0.0625) * 10;  // row 1: 10.625 ft
  EXPECT_NEAR(p.x, 100 + 4 * 5 + std::sin(0.3f) * back, 1e-4);
  EXPECT_NEAR(p.z, 500 + std::cos(0.3f) * back, 1e-4);
  EXPECT_NEAR(std::hypot(p.x - starts[5].position[0], p.z - starts[5].position[2]), 10.625, 1e-4);
  // Slot 5 is in row 0, so it stands only the 0.625 ft offset back.
  GridPlace first = grid_place(5, starts, 1024);
  EXPECT_NEAR(std::hypot(first.x - starts[5].position[0], first.z - starts[5].position[2]), 0.625, 1e-4);
}

TEST(Grid, WithoutStartPositionsTheBikesLineUpAcrossTheMiddle) {
  // Slot 3 on a 1024 world stands at the middle (512) plus 15 across, facing angle 0.
  GridPlace p = grid_place(3, {}, 1024);
  EXPECT_EQ(p.x, 512 + 15);
  EXPECT_EQ(p.z, 512);
  EXPECT_EQ(p.angle, 0);
}

TEST(Grid, OnAServerTheOthersStandBehindTheFirstRowSkippingTheLocalPlace) {
  SlotKinds k = kinds_of({{0, RemoteSlot}, {1, HumanSlot}, {2, RemoteSlot}, {3, RemoteSlot}});
  // Local slot 1 has no server place, so it takes place 0 and the remote slots fill from place 2
  // in slot order.
  std::vector<int> waiting = server_grid_places(k, 1, kNoSlot, 2);
  EXPECT_EQ(waiting[1], 0) << "no server slot yet: the first place";
  EXPECT_EQ(waiting[0], 2);
  EXPECT_EQ(waiting[2], 3);
  EXPECT_EQ(waiting[3], 4);
  // With place 3 given, the local slot takes it and the others fill 2, then 4 onward, passing over
  // 3. Unoccupied slot 5 gets -1.
  std::vector<int> placed = server_grid_places(k, 1, 3, 2);
  EXPECT_EQ(placed[1], 3);
  EXPECT_EQ(placed[0], 2);
  EXPECT_EQ(placed[2], 4) << "place 3 is the local player's";
  EXPECT_EQ(placed[5], -1);
}

}  // namespace
