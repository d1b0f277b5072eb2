// The race display's texts: times, the pitboard with its gap and lapping
// warning, and the results table with penalties, checked exactly.
#include "race/race_display.h"

#include <gtest/gtest.h>

#include "tests/race/race_fixture.h"

namespace {

TEST(RaceDisplayTimes, TenthsAndThousandthsOfStepCounts) {
  struct Case {
    int steps;
    const char *tenths, *thousandths;
  } cases[] = {
      {0, "0:00.0", "0:00.000"},
      {-50, "0:00.0", "0:00.000"},
      {64, "0:00.5", "0:00.500"},
      {1, "0:00.0", "0:00.007"},
      {128 * 61 + 13, "1:01.1", "1:01.101"},
      {128 * 600, "10:00.0", "10:00.000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tenths_time(c.steps), c.tenths) << c.steps;
    EXPECT_EQ(thousandths_time(c.steps), c.thousandths) << c.steps;
  }
}

// A race on the small course (first lap: race gates 0..2; then 5 gates a
// lap, lap lines at 2, 7, 12 ...) whose riders' gate steps are set as the
// test says, with the standings rebuilt from them.
struct DisplayRace {
  SmallRace r;
  std::vector<RiderLabel> labels;
  explicit DisplayRace(int riders) : r(riders, 0, 3, 0) {
    for (int k = 0; k < riders; ++k) labels.push_back({k, std::to_string(7 + k * 5), "cr250"});
  }
  void set(int k, std::vector<int> steps, bool finished = false) {
    r.bike(k) = timing_with(std::move(steps));
    r.bike(k).finished = finished;
  }
  void standings() {
    r.race.standings.clear();
    for (const RaceRider& rider : r.riders) {
      const BikeTiming& t = *rider.timing;
      const int last = t.gates_passed > 0 ? t.gate_steps[t.gates_passed - 1] : 0;
      r.race.standings.push_back({rider.slot, t.gates_passed, last});
    }
    std::sort(r.race.standings.begin(), r.race.standings.end(), standings_before);
  }
  Pitboard board(int slot, const TimeTrialLaps* tt = nullptr) {
    return pitboard(r.race, r.gates, r.riders, labels, slot, tt);
  }
};

TEST(Pitboard, ALeaderAloneShowsNoGapAndNoLapsBeforeTheFirst) {
  DisplayRace d(1);
  d.set(0, {300, 600});
  d.standings();
  const Pitboard p = d.board(0);
  EXPECT_EQ(p.number, "7");
  EXPECT_EQ(p.lap_position, "L1 P1");
  EXPECT_EQ(p.gap, "+0.0 ");
  EXPECT_EQ(p.last, "") << "no lap yet";
  EXPECT_EQ(p.best, "");
  EXPECT_EQ(p.lapping, "");
}

TEST(Pitboard, GapsAgainstTheRiderAheadAndTheLeaderAgainstTheSecond) {
  struct Case {
    std::vector<int> leader, second;
    const char *leader_gap, *second_gap;
  } cases[] = {
      // The same gate: the difference of the last gate steps.
      {{300, 1000}, {310, 1128}, "+1.0 ", "-1.0 "},
      // The second a gate behind: the steps at the last gate both passed.
      {{300, 900, 1000}, {364, 1028}, "+1.0 ", "-1.0 "},
      // A missing step there: no gap.
      {{300, 900, 1000}, {364, kNoStep}, "+0.0 ", "+0.0 "},
  };
  for (const Case& c : cases) {
    DisplayRace d(2);
    d.set(0, c.leader);
    d.set(1, c.second);
    d.standings();
    EXPECT_EQ(d.board(0).gap, c.leader_gap);
    EXPECT_EQ(d.board(1).gap, c.second_gap);
    EXPECT_EQ(d.board(1).lap_position, "L1 P2");
  }
}

TEST(Pitboard, LastAndBestLapsOnceLapsAreDoneAndATimeTrialsOwn) {
  DisplayRace d(1);
  // Lap 1 ends at race gate 2 (step 2560), lap 2 at gate 7 (+ 20.5 s), lap 3
  // at gate 12 (+ 19.25 s).
  d.set(0, {800, 1600, 2560, 3000, 3500, 4000, 4500, 2560 + 2624, 5500, 6000, 6500, 7000, 5184 + 2464});
  d.standings();
  const Pitboard p = d.board(0);
  EXPECT_EQ(p.lap_position, "L4 P1");
  EXPECT_EQ(p.last, "Last - 0:19.2 ");
  EXPECT_EQ(p.best, "Best - 0:19.2");

  const TimeTrialLaps laps{128 * 65 + 64, 128 * 63};
  const Pitboard tt = d.board(0, &laps);
  EXPECT_EQ(tt.lap_position, "P1");
  EXPECT_EQ(tt.last, "Last - 1:05.5 ");
  EXPECT_EQ(tt.best, "Best - 1:03.0");
}

TEST(Pitboard, ARiderALapUpCloseBehindOnTheTrackIsAWarning) {
  // The followed rider (slot 1) has done his first lap and is in his
  // second; the leader (slot 0) is a lap up and crosses race gate 8, the
  // followed rider's gate 3 a lap later, this many steps after him.
  struct Case {
    int behind;
    const char* warning;
  } cases[] = {{256, " 7 (2.0) "}, {448, ""}, {0, ""}, {-100, ""}};
  for (const Case& c : cases) {
    DisplayRace d(2);
    const int g = 5000;
    d.set(1, {1000, 2000, 3000, 4000, g});  // race gates 0..4; gate 3 is 4000
    d.set(0, {900, 1700, 2500, 3200, 3900, 4500, 5000, 5600, 4000 + c.behind});
    d.standings();
    ASSERT_EQ(d.r.race.standings[0].slot, 0);
    EXPECT_EQ(d.board(1).lapping, c.warning) << c.behind;
    EXPECT_EQ(d.board(0).lapping, "") << "nobody laps the leader";
  }
}

TEST(Pitboard, NoWarningBeforeTheFirstLapOrWithAStaleOwnGate) {
  DisplayRace d(2);
  d.set(1, {1000, 2000});  // still in the first lap
  d.set(0, {900, 1700, 2500, 3200, 3900, 4500, 5000, 2100});
  d.standings();
  EXPECT_EQ(d.board(1).lapping, "");
  // His own last gate 16 s after the point compared: stale.
  DisplayRace e(2);
  e.set(1, {1000, 2000, 3000, 4000, 4000 + 16 * 128});
  e.set(0, {900, 1700, 2500, 3200, 3900, 4500, 5000, 5600, 4000 + 128});
  e.standings();
  EXPECT_EQ(e.board(1).lapping, "");
}

TEST(ResultsTable, HiddenUntilTheLeaderFinishesThenUnofficial) {
  DisplayRace d(2);
  d.set(0, {300, 600, 900});
  d.set(1, {310, 620});
  d.standings();
  EXPECT_FALSE(results_table(d.r.race, d.r.gates, d.r.riders, d.labels).shown);
  d.r.bike(0).finished = true;
  const ResultsTable t = results_table(d.r.race, d.r.gates, d.r.riders, d.labels);
  ASSERT_TRUE(t.shown);
  EXPECT_EQ(t.title, "Unofficial Results");
  ASSERT_EQ(t.rows.size(), 1u) << "only riders who finished";
  EXPECT_EQ(t.rows[0].position, "1");
  EXPECT_EQ(t.rows[0].plate, "  7");
  EXPECT_EQ(t.rows[0].laps, "L1");
  EXPECT_EQ(t.rows[0].gap, "  0.000");
  EXPECT_EQ(t.total, "");
  EXPECT_TRUE(t.penalties.empty());
}

TEST(ResultsTable, FinalResultsWithTotalGapsAndPenalties) {
  DisplayRace d(3);
  // Three laps each (race gates 0..12); the lap lines at 2, 7 and 12.
  auto laps = [](int start, int lap2, int lap3) {
    std::vector<int> s;
    for (int g = 0; g < 13; ++g) s.push_back(start + g * 100);
    s[7] = s[2] + lap2;
    for (int g = 8; g < 12; ++g) s[g] = s[7] + (g - 7) * 100;
    s[12] = s[7] + lap3;
    return s;
  };
  d.set(0, laps(1000, 2000, 1900), true);
  d.set(1, laps(1010, 2000, 2100), true);
  d.set(2, laps(1020, 2100, 2000), true);
  d.standings();
  RaceRecord& race = d.r.race;
  race.start_step = 500;
  // The third rider cut the track: 2.5 s added; the second lost a lap and
  // 1.25 s.
  race.final_standings = race.standings;
  race.final_standings[1].last_gate_step += 160;
  race.final_standings[1].gates_passed -= 5;
  race.final_standings[2].last_gate_step += 320;
  std::sort(race.final_standings.begin(), race.final_standings.end(), standings_before);
  race.results_final = true;

  const ResultsTable t = results_table(race, d.r.gates, d.r.riders, d.labels);
  ASSERT_TRUE(t.shown);
  EXPECT_EQ(t.title, "Final Results");
  ASSERT_EQ(t.rows.size(), 3u);
  const int first = race.final_standings[0].slot;
  EXPECT_EQ(first, 0);
  EXPECT_EQ(t.rows[0].plate, "  7");
  EXPECT_EQ(t.rows[0].laps, "L3");
  EXPECT_EQ(t.rows[0].best_time, "0:14.843");  // 1900 steps
  EXPECT_EQ(t.rows[0].best_lap, "(3)");
  EXPECT_EQ(t.rows[1].plate, " 17");
  EXPECT_EQ(t.rows[1].laps, "L3");
  EXPECT_EQ(t.rows[1].gap, "  4.219") << "5320 + 320 against 5100: 540 steps behind";
  EXPECT_EQ(t.rows[2].plate, " 12");
  EXPECT_EQ(t.rows[2].laps, "L2") << "a lap taken";
  EXPECT_EQ(t.rows[2].gap, " -0.859") << "a lap down, compared at race gate 7 (3210 against 3320)";
  EXPECT_EQ(t.total, "Total Race Time: 0:35.937");  // 5100 - 500 steps
  ASSERT_EQ(t.penalties.size(), 2u);
  EXPECT_EQ(t.penalties[0], " 17 penalized 2.50 seconds for cutting track");
  EXPECT_EQ(t.penalties[1], " 12 penalized 1 lap 1.25 seconds for cutting track");
}

TEST(RaceClock, TimeSinceTheDropNeverNegativeAndTheCaptionFades) {
  RaceRecord race;
  race.start_step = 1000;
  race.race_step = 500;
  EXPECT_EQ(race_clock_text(race), "Time - 0:00.0 ");
  race.race_step = 1000 + 128 * 75 + 70;
  EXPECT_EQ(race_clock_text(race), "Time - 1:15.5 ");
  struct Case {
    int step;
    double alpha;
  } cases[] = {{0, 1}, {256, 1}, {320, 0.5}, {384, 0}, {1000, 0}};
  for (const Case& c : cases) {
    race.race_step = c.step;
    EXPECT_DOUBLE_EQ(caption_alpha(race), c.alpha) << c.step;
  }
}

}  // namespace
