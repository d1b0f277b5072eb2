// Every operation of every table is filled, in the game's tables and in
// the null ones: an entry left out of a table's initializer would be a null
// pointer that the loop calls.
#include "app/loop_parts.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The tables hold function pointers only.
template <class Table>
int empty_entries(const Table& table) {
  static_assert(sizeof(Table) % sizeof(void (*)()) == 0);
  int empty = 0;
  for (size_t at = 0; at < sizeof(Table); at += sizeof(void (*)())) {
    void (*entry)() = nullptr;
    std::memcpy(&entry, reinterpret_cast<const char*>(&table) + at, sizeof entry);
    empty += entry == nullptr;
  }
  return empty;
}

void expect_filled(const LoopParts& parts, const char* which) {
  EXPECT_EQ(empty_entries(parts.sim), 0) << which << " simulation";
  EXPECT_EQ(empty_entries(parts.net), 0) << which << " network";
  EXPECT_EQ(empty_entries(parts.draw), 0) << which << " drawing";
  EXPECT_EQ(empty_entries(parts.menus), 0) << which << " menus";
  EXPECT_EQ(empty_entries(parts.sound), 0) << which << " sound";
  EXPECT_EQ(empty_entries(parts.capture), 0) << which << " capture";
  EXPECT_EQ(empty_entries(parts.editor), 0) << which << " editor";
}

TEST(LoopParts, EveryOperationOfEveryTableIsFilled) {
  expect_filled(game_loop_parts(), "game");
  expect_filled(idle_loop_parts(), "null");
}

TEST(LoopParts, TheNullTablesDoNothing) {
  const LoopParts p = idle_loop_parts();
  EXPECT_FALSE(p.sim.track_loaded());
  EXPECT_FALSE(p.sim.slot_has_bike(0));
  EXPECT_EQ(p.sim.neighbour_slot(3, +1), 3) << "no race order: the slot stays";
  EXPECT_FALSE(p.net.connected());
  EXPECT_FALSE(p.draw.set_up(true, false)) << "no shader programs without drawing";
  EXPECT_FALSE(p.capture.active());
  EXPECT_FALSE(p.editor.key(0x1001, true));
}

}  // namespace
