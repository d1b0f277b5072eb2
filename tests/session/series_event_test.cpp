// Points-series events run through the game's own set-up and frame step:
// the grid a series asks for, a raced event's finishes in the standings
// file with the points its tables give, an event left early, a practice
// that counts for nothing, and the event recorded at shutdown.
#include <gtest/gtest.h>

#include "session/session_series.h"
#include "race/laps.h"
#include "race/series_standings.h"
#include "tests/session/session_fixture.h"

namespace {

class SeriesEvents : public SessionTest {
 protected:
  // Robots 20 and 21 and the player; a round of two one-lap motos on
  // Rabbit Hill paying 10, 8, 6 a moto and 100, 50, 25 for the round.
  Series two_motos() {
    Series s;
    s.name = "Two Motos";
    s.file_name = "twomotos.series";
    s.skill = SeriesNovice;
    s.rider_numbers = {20, 21};
    for (int e = 0; e < 2; ++e) {
      SeriesEvent event;
      event.name = "Moto " + std::to_string(e + 1);
      event.track = "rabbithill";
      event.laps = 1;
      event.moto_points[0] = 10;
      event.moto_points[1] = 8;
      event.moto_points[2] = 6;
      if (e == 1) {
        event.round_points[0] = 100;
        event.round_points[1] = 50;
        event.round_points[2] = 25;
      }
      s.events.push_back(event);
    }
    return s;
  }

  // The event as the series screens start it.
  bool start(const Series& s, bool practice) {
    SessionRequest r;
    return series_event_request(s, practice, table, r) && session_setup(session, r);
  }

  int slot_with_number(const std::string& number) const {
    for (int i = 0; i < kSlotCount; ++i)
      if (session.slots[i].bike && session.slots[i].number == number) return i;
    return -1;
  }

  // Carries the slot's bike through the gates of the first lap up to
  // `last` (the lap line when -1).
  void carry_through(int slot, int last = -1) {
    Session& s = session;
    const TimingGates& g = current_track().gates;
    SessionSlot& rider = s.slots[slot];
    const int line = last < 0 ? finish_gate(g, 1) : last;
    for (int gate = rider.timing.gates_passed; gate <= line && !rider.timing.finished; ++gate) {
      const Checkpoint& c = race_gate_checkpoint(g, gate);
      for (double d = -6; d <= 6 && !rider.timing.finished; d += 2) {
        carry_to(*rider.bike, c.position[0] + c.direction[0] * d, c.position[2] + c.direction[2] * d);
        frame_step(session);
      }
      run(8);
    }
  }
  // The riders finish in this order: each is carried round to the gate
  // before the line first (once the winner is in, anyone crossing the line
  // finishes), then over the line one after another.
  void finish_in_order(const std::vector<int>& slots) {
    const int line = finish_gate(current_track().gates, 1);
    for (int slot : slots) carry_through(slot, line - 1);
    for (int slot : slots) carry_through(slot);
  }

  std::string standings() const { return slurp(box.home() + "/twomotos.series_standings"); }

  SlotKinds table{};
};

TEST_F(SeriesEvents, TheFirstEventLinesUpTheSeriesRidersOnItsTrack) {
  Series s = two_motos();
  s.events[0].minutes = 2;
  ASSERT_TRUE(start(s, false));
  EXPECT_EQ(current_track().folder, "rabbithill");
  EXPECT_EQ(session.slots[0].number, "20");
  EXPECT_EQ(session.slots[0].source, RobotSource);
  EXPECT_EQ(session.slots[1].number, "21");
  EXPECT_EQ(session.slots[2].source, LocalPlayerSource);
  EXPECT_FALSE(session.slots[3].bike);
  EXPECT_EQ(session.watched_slot, 2);
  EXPECT_EQ(session.race.time_limit_steps, 2 * 60 * kStepsPerSecond);
  EXPECT_EQ(session.race.extra_laps, 1);
  EXPECT_EQ(session.line_skill, SeriesNovice);
  EXPECT_TRUE(session.series.running);
}

TEST_F(SeriesEvents, ARacedEventWritesItsFinishesAndTheRoundPaysByTheTable) {
  Series s = two_motos();
  ASSERT_TRUE(start(s, false));
  run(session.race.start_step + 1 - session.race.race_step);
  // Robot 21 wins, the player is second, robot 20 third.
  finish_in_order({slot_with_number("21"), 2, slot_with_number("20")});
  ASSERT_TRUE(session.race.results_final);
  EXPECT_EQ(standings(), "3 1 2 \n");
  EXPECT_FALSE(session.series.running);

  // The second moto: the last finisher picks his gate first (6), then the
  // player (8) and the winner (10).
  load_series_standings(s);
  ASSERT_EQ(s.completed(), 1);
  ASSERT_TRUE(start(s, false));
  EXPECT_EQ(table[6], RosterRobotSlot + 20);
  EXPECT_EQ(table[8], HumanSlot);
  EXPECT_EQ(table[10], RosterRobotSlot + 21);
  EXPECT_EQ(session.watched_slot, 8);
  run(session.race.start_step + 1 - session.race.race_step);
  finish_in_order({8, slot_with_number("20"), slot_with_number("21")});
  ASSERT_TRUE(session.race.results_final);
  EXPECT_EQ(standings(), "3 1 2 \n2 3 1 \n");

  // Player 8 + 10, robot 21 10 + 6, robot 20 6 + 8: the round goes to the
  // player, then 21, then 20.
  load_series_standings(s);
  const SeriesTable t = series_table(s, "999");
  EXPECT_EQ(t.title, "Two Motos Final Standings");
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0].plate, "999");
  EXPECT_EQ(t.rows[0].total, 100);
  EXPECT_EQ(t.rows[0].cells[0], "100 (2-1)");
  EXPECT_EQ(t.rows[1].plate, "21");
  EXPECT_EQ(t.rows[1].total, 50);
  EXPECT_EQ(t.rows[2].plate, "20");
  EXPECT_EQ(t.rows[2].total, 25);
  // Every event is run: there is no next one to start.
  SessionRequest none;
  EXPECT_FALSE(series_event_request(s, false, table, none));
}

TEST_F(SeriesEvents, AnEventLeftEarlyLeavesThePlayerLastAndIsEnteredOnce) {
  Series s = two_motos();
  ASSERT_TRUE(start(s, false));
  run(200);
  ASSERT_TRUE(race(1));  // any other race: the series event is left
  EXPECT_EQ(standings(), "1 2 3 \n");
  ASSERT_TRUE(race(1));
  EXPECT_EQ(standings(), "1 2 3 \n");
}

TEST_F(SeriesEvents, APracticeRunsTheEventForNothing) {
  Series s = two_motos();
  ASSERT_TRUE(start(s, true));
  EXPECT_FALSE(session.series.running);
  EXPECT_EQ(session.slots[1].number, "21");
  ASSERT_TRUE(race(1));
  EXPECT_FALSE(file_exists(box.home() + "/twomotos.series_standings"));
}

TEST_F(SeriesEvents, AnEventRunningAtShutdownIsEntered) {
  Series s = two_motos();
  ASSERT_TRUE(start(s, false));
  save_race_records(session);
  EXPECT_EQ(standings(), "1 2 3 \n");
}

}  // namespace
