// A race run through the game's set-up and frame step to its end: a bike
// carried through every gate of the lap after the gate drop finishes, the
// results become final and "results.txt" lands in the home folder with the
// rider's row and gate times.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "race/laps.h"
#include "race/results_file.h"
#include "tests/session/session_fixture.h"

namespace {

class RaceResults : public SessionTest {};

TEST_F(RaceResults, ALapThroughEveryGateFinishesTheRaceAndWritesTheResults) {
  request.laps = 1;
  ASSERT_TRUE(race(1, HumanSlot));
  Session& s = session;
  const TimingGates& g = current_track().gates;
  SessionSlot& rider = s.slots[0];
  ASSERT_TRUE(rider.bike);
  // Race time counts from the gate drop.
  run(s.race.start_step + 1 - s.race.race_step);

  const int line = finish_gate(g, 1);
  for (int gate = 0; gate <= line && !s.race.results_final; ++gate) {
    const Checkpoint& c = race_gate_checkpoint(g, gate);
    for (double d = -6; d <= 6 && !s.race.results_final; d += 2) {
      carry_to(*rider.bike, c.position[0] + c.direction[0] * d, c.position[2] + c.direction[2] * d);
      frame_step(session);
    }
    run(20);
  }
  ASSERT_TRUE(s.race.results_final);
  EXPECT_TRUE(rider.timing.finished);
  EXPECT_EQ(rider.timing.gates_passed, line + 1);
  for (int gate = 0; gate <= line; ++gate) EXPECT_NE(gate_step(rider.timing, gate), kNoStep) << gate;
  const int lap = lap_time(s.race, g, rider.timing, 1);
  EXPECT_GT(lap, 0);

  const std::string text = slurp(box.home() + "/results.txt");
  std::istringstream lines(text);
  std::string header, heads, row, blank, gates;
  std::getline(lines, header);
  std::getline(lines, heads);
  std::getline(lines, row);
  std::getline(lines, blank);
  std::getline(lines, gates);
  EXPECT_EQ(header.rfind("Time=0.00|Laps=1|Track=rabbithill|Date=", 0), 0u) << text;
  EXPECT_NE(heads.find("Total Time"), std::string::npos) << text;
  // The player's plate and bike, one lap, the lap's time as the total.
  char plate[8] = {}, bike[64] = {};
  int laps = -1;
  ASSERT_EQ(std::sscanf(row.c_str(), "%7s | %63s | %d |", plate, bike, &laps), 3) << row;
  EXPECT_EQ(plate, rider.number);
  EXPECT_EQ(bike, rider.model);
  EXPECT_EQ(laps, 1);
  EXPECT_NE(row.find(results_time(lap)), std::string::npos) << row << " for " << lap << " steps";
  EXPECT_EQ(blank, "\r");
  EXPECT_EQ(gates, std::to_string(line + 1) + "\r");
  EXPECT_FALSE(file_exists(box.home() + "/results.txt.tmp"));
}

}  // namespace
