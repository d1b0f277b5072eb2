// Series points: where riders start, the positions a race gives them, the
// round ranks and totals those earn, and the table the series screen shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>

#include "race/series_event.h"
#include "race/series_standings.h"
#include "tests/race/race_fixture.h"
#include "tests/race/series_fixture.h"
#include "tests/support/test_env.h"

namespace {

Series named_events(Series s) {
  for (size_t e = 0; e < s.events.size(); ++e) s.events[e].name = "Moto " + std::to_string(e + 1);
  return s;
}

// Round ranks of the last event, with the given motos run before it.
TEST(SeriesRounds, RidersRankByTheirRoundPointsThenByTheLastMoto) {
  struct Case {
    const char* what;
    std::vector<bool> closes;
    std::vector<std::vector<int>> finishes;  // per event, per rider
    std::vector<int> ranks;                  // of the last event
  } cases[] = {
      // 10+6=16, 8+10=18, 6+8=14.
      {"two motos", {false, true}, {{0, 1, 2}, {2, 0, 1}}, {1, 0, 2}},
      // 10+8 = 8+10: the better finish in the second moto ranks higher.
      {"equal points", {false, true}, {{0, 1, 2}, {1, 0, 2}}, {1, 0, 2}},
      {"equal points the other way", {false, true}, {{1, 0, 2}, {0, 1, 2}}, {0, 1, 2}},
      // Riders left last together score alike and keep series order.
      {"left last together", {true}, {{2, 2, 0}}, {1, 2, 0}},
      // Only the round's own motos count: the first round's points are gone.
      {"a new round starts from nothing", {true, false, true}, {{0, 1, 2}, {2, 1, 0}, {2, 1, 0}}, {2, 1, 0}},
  };
  for (const Case& c : cases) {
    Series s = small_series({20, 21}, c.closes);
    s.finishes = c.finishes;
    const std::vector<std::vector<int>> ranks = series_round_ranks(s);
    ASSERT_EQ(ranks.size(), c.finishes.size()) << c.what;
    EXPECT_EQ(ranks.back(), c.ranks) << c.what;
    for (size_t e = 0; e + 1 < ranks.size(); ++e)
      if (!c.closes[e]) {
        EXPECT_EQ(ranks[e], std::vector<int>(3, -1)) << c.what << " event " << e;
      }
  }
}

TEST(SeriesRounds, PlacesBeyondTheTablesScoreNothing) {
  std::vector<int> plates(45);
  std::iota(plates.begin(), plates.end(), 20);
  Series s = small_series(plates, {true});
  for (int& p : s.events[0].round_points) p = 1;
  std::vector<int> order(s.rider_count());
  std::iota(order.begin(), order.end(), 0);
  s.finishes = {order};
  const SeriesTable t = series_table(s, "7");
  ASSERT_EQ(t.rows.size(), 46u);
  for (const SeriesTableRow& row : t.rows) EXPECT_EQ(row.total, row.rider < kSeriesPointPlaces ? 1 : 0) << row.rider;
  EXPECT_EQ(series_points_at(s.events[0].moto_points, -1), 0);
  EXPECT_EQ(series_points_at(s.events[0].moto_points, 40), 0);
}

TEST(SeriesTable, CellsShowEachRoundAsItIsRun) {
  // Round 1: motos 1 and 2; round 2: moto 3 alone; then a moto that never
  // closes a round.
  const Series base = named_events(small_series({20, 21}, {false, true, true, false}));
  struct Case {
    int completed;
    const char* title;
    std::vector<std::string> plates;  // rows in order
    std::vector<std::vector<std::string>> cells;
  } cases[] = {
      {0, "Next Event: Moto 1", {"20", "21", "999"}, {{"", "", ""}, {"", "", ""}, {"", "", ""}}},
      {1, "Next Event: Moto 2", {"20", "21", "999"}, {{"- (2-)", "", ""}, {"- (3-)", "", ""}, {"- (1-)", "", ""}}},
      // Player 10+8, robot 20 8+10, robot 21 6+6: the player won moto 1 but
      // robot 20 the last moto of the round.
      {2,
       "Next Event: Moto 3",
       {"20", "999", "21"},
       {{"100 (2-1)", "", ""}, {"50 (1-2)", "", ""}, {"25 (3-3)", "", ""}}},
      {3,
       "Next Event: Moto 4",
       {"999", "20", "21"},
       {{"50 (1-2)", "100 (1)", ""}, {"100 (2-1)", "25 (3)", ""}, {"25 (3-3)", "50 (2)", ""}}},
      {4,
       "Test Cup Final Standings",
       {"999", "20", "21"},
       {{"50 (1-2)", "100 (1)", "- (1-)"}, {"100 (2-1)", "25 (3)", "- (2-)"}, {"25 (3-3)", "50 (2)", "- (3-)"}}},
  };
  const std::vector<std::vector<int>> run = {{1, 2, 0}, {0, 2, 1}, {2, 1, 0}, {1, 2, 0}};
  for (const Case& c : cases) {
    Series s = base;
    s.finishes.assign(run.begin(), run.begin() + c.completed);
    const SeriesTable t = series_table(s, "999");
    EXPECT_EQ(t.title, c.title);
    EXPECT_EQ(t.rounds, 3);
    ASSERT_EQ(t.rows.size(), 3u);
    for (size_t r = 0; r < 3; ++r) {
      EXPECT_EQ(t.rows[r].plate, c.plates[r]) << c.completed << " row " << r;
      EXPECT_EQ(t.rows[r].cells, c.cells[r]) << c.completed << " row " << r;
    }
  }
}

TEST(SeriesTable, EqualTotalsGoByTheLatestRound) {
  // Two one-moto rounds: 100 + 25 against 25 + 100; the second decides.
  Series s = small_series({20, 21}, {true, true});
  s.finishes = {{0, 2, 1}, {2, 0, 1}};
  const SeriesTable t = series_table(s, "5");
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0].plate, "21");
  EXPECT_EQ(t.rows[0].total, 125);
  EXPECT_EQ(t.rows[1].plate, "20");
  EXPECT_EQ(t.rows[1].total, 125);
  EXPECT_EQ(t.rows[2].total, 100);
}

TEST(SeriesTable, LinesComeInBlocksOfEightRounds) {
  Series s = small_series({20}, std::vector<bool>(9, true));
  s.finishes = {{0, 1}};
  const std::vector<std::string> lines = series_table_lines(series_table(s, "999"));
  ASSERT_EQ(lines.size(), 1u + 2 * 3);
  EXPECT_EQ(lines[0], "Next Event: Moto on rabbithill");
  EXPECT_EQ(lines[1].rfind("No. Total", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("Rd 8"), std::string::npos);
  EXPECT_EQ(lines[1].find("Rd 9"), std::string::npos);
  EXPECT_NE(lines[4].find("Rd 9"), std::string::npos);
  EXPECT_EQ(lines[2].rfind("20  100   100 (1)", 0), 0u) << lines[2];
  // Columns line up under their heads.
  EXPECT_EQ(lines[1].find("Rd 1"), lines[2].find("100 (1)"));
}

// The rows hand the same cells to the menus, which place the columns by
// their drawn widths, as the lines pad for a fixed-width font.
TEST(SeriesTable, RowsHoldTheCellsTheLinesPad) {
  Series s = small_series({20, 21}, {false, true, true, false});
  s.finishes = {{0, 2, 1}, {2, 0, 1}, {1, 0, 2}};
  const SeriesTable t = series_table(s, "999");
  const std::vector<std::vector<std::string>> rows = series_table_rows(t);
  const std::vector<std::string> lines = series_table_lines(t);
  ASSERT_EQ(rows.size(), lines.size());
  EXPECT_EQ(rows[0], std::vector<std::string>{t.title});
  EXPECT_EQ(rows[1], (std::vector<std::string>{"No.", "Total", "Rd 1", "Rd 2", "Rd 3"}));
  for (size_t i = 1; i < rows.size(); ++i) {
    size_t at = 0;
    for (const std::string& cell : rows[i]) {
      if (cell.empty()) continue;
      const size_t found = lines[i].find(cell, at);
      ASSERT_NE(found, std::string::npos) << cell << " in " << lines[i];
      at = found + cell.size();
    }
  }
  for (size_t i = 2; i < rows.size(); ++i) EXPECT_EQ(rows[i].size(), 2u + t.rounds) << "plate, total, every round";
}

// Whatever is run: each closed round ranks every rider once, totals add up
// to what the round tables pay, and rows come by total.
TEST(SeriesTable, RanksAreAPlaceEachAndTotalsAddUp) {
  std::mt19937 random(35);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<int> plates(1 + random() % 8);
    std::iota(plates.begin(), plates.end(), 40);
    std::vector<bool> closes(1 + random() % 7);
    for (size_t e = 0; e < closes.size(); ++e) closes[e] = random() % 2 == 0;
    Series s = small_series(plates, closes);
    // A round closes where its round points start above 0.
    for (size_t e = 0; e < closes.size(); ++e) {
      if (!closes[e]) continue;
      for (int& p : s.events[e].round_points) p = static_cast<int>(random() % 30);
      s.events[e].round_points[0] = 1 + static_cast<int>(random() % 30);
    }
    const int completed = static_cast<int>(random() % (closes.size() + 1));
    for (int e = 0; e < completed; ++e) {
      std::vector<int> f(s.rider_count());
      for (int& p : f) p = static_cast<int>(random() % s.rider_count());
      s.finishes.push_back(f);
    }
    const std::vector<std::vector<int>> ranks = series_round_ranks(s);
    long paid = 0;
    for (int e = 0; e < completed; ++e) {
      if (!closes[e]) continue;
      std::vector<int> sorted = ranks[e];
      std::sort(sorted.begin(), sorted.end());
      std::vector<int> places(s.rider_count());
      std::iota(places.begin(), places.end(), 0);
      EXPECT_EQ(sorted, places) << "trial " << trial << " event " << e;
      for (int p = 0; p < s.rider_count(); ++p) paid += series_points_at(s.events[e].round_points, p);
    }
    const SeriesTable t = series_table(s, "1");
    long totals = 0;
    for (size_t r = 0; r < t.rows.size(); ++r) {
      totals += t.rows[r].total;
      if (r > 0) {
        EXPECT_GE(t.rows[r - 1].total, t.rows[r].total) << "trial " << trial;
      }
      EXPECT_EQ(t.rows[r].cells.size(), static_cast<size_t>(t.rounds));
    }
    EXPECT_EQ(totals, paid) << "trial " << trial;
  }
}

TEST(SeriesStart, TheFirstEventLinesUpInSeriesOrderThenFinishersPickGates) {
  struct Case {
    const char* what;
    int robots;
    std::vector<int> last;    // the previous event's finishes (empty: none run)
    std::vector<int> places;  // expected, in series order
  } cases[] = {
      {"first event", 3, {}, {0, 1, 2, 3}},
      // The last finisher (robot 21) picks first, the winner (robot 20) last.
      {"later event", 3, {0, 3, 1, 2}, {12, 6, 10, 8}},
      // Riders left last together pick in series order, the player after
      // the robots.
      {"left last together", 3, {3, 3, 0, 3}, {6, 8, 12, 10}},
  };
  for (const Case& c : cases) {
    std::vector<int> plates(c.robots);
    std::iota(plates.begin(), plates.end(), 20);
    Series s = small_series(plates, {true, true});
    if (!c.last.empty()) s.finishes = {c.last};
    EXPECT_EQ(series_start_places(s), c.places) << c.what;
  }
}

TEST(SeriesStart, ALargeFieldFillsFromTheMiddleGateOutwards) {
  std::vector<int> plates(20);
  std::iota(plates.begin(), plates.end(), 20);
  Series s = small_series(plates, {true, true});
  std::vector<int> finish(21);
  std::iota(finish.begin(), finish.end(), 0);  // robots in order, the player last
  s.finishes = {finish};
  const std::vector<int> places = series_start_places(s);
  EXPECT_EQ(places[20], 10);  // the player, last, picks first
  EXPECT_EQ(places[19], 9);
  EXPECT_EQ(places[18], 11);
  EXPECT_EQ(places[1], 0);
  EXPECT_EQ(places[0], 20);  // the winner picks last
}

TEST(SeriesStart, EveryRiderHasAPlaceOfHisOwn) {
  std::mt19937 random(11);
  for (int robots : {0, 1, 13, 14, 15, 39, 40, 79}) {
    std::vector<int> plates(robots);
    std::iota(plates.begin(), plates.end(), 20);
    Series s = small_series(plates, {true, true});
    std::vector<int> f(s.rider_count());
    for (int& p : f) p = static_cast<int>(random() % s.rider_count());
    s.finishes = {f};
    const std::vector<int> places = series_start_places(s);
    const std::set<int> distinct(places.begin(), places.end());
    EXPECT_EQ(distinct.size(), places.size()) << robots;
    EXPECT_GE(*distinct.begin(), 0);
    EXPECT_LT(*distinct.rbegin(), kSlotCount);
  }
}

// A race of four slots: 0 and 3 robots of the series (plates 20 and 21),
// 1 a robot of another plate, 2 the player.
struct SeriesRace {
  SmallRace r{4};
  Series series = small_series({20, 21}, {true});
  std::vector<RiderLabel> plates = {{0, "20", "kx125"}, {1, "77", "kx125"}, {2, "999", "crf250"}, {3, "21", "kx125"}};
  std::vector<int> finishes() {
    return series_event_finishes(series, r.race, r.gates, r.riders, plates, 2);
  }
};

TEST(SeriesFinishes, FinalResultsGiveEverySeriesRiderHisPlace) {
  SeriesRace f;
  f.r.race.results_final = true;
  f.r.race.final_standings = {{2, 3, 100}, {1, 3, 110}, {3, 3, 120}, {0, 2, 90}};
  // The player won; 77 is no series rider and takes no place.
  EXPECT_EQ(f.finishes(), (std::vector<int>{2, 1, 0}));
}

TEST(SeriesFinishes, ARaceLeftEarlyCountsThePlayerOnlyWhenHeFinishedClean) {
  struct Case {
    const char* what;
    std::vector<int> player_gates;
    bool finished;
    std::vector<int> expected;
  } cases[] = {
      {"not finished", {400, 500}, false, {0, 1, 2}},
      {"finished", {400, 500, 600}, true, {1, 2, 0}},
      // Gate 1 missed and the stretch ridden in under a minute.
      {"finished cutting", {400, kNoStep, 450}, true, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SeriesRace f;
    f.r.bike(2) = timing_with(c.player_gates);
    f.r.bike(2).finished = c.finished;
    f.r.bike(0) = timing_with({300, 700});
    f.r.bike(3) = timing_with({310, 710});
    f.r.race.standings = {{2, 3, 450}, {0, 2, 700}, {3, 2, 710}, {1, 0, 0}};
    EXPECT_EQ(f.finishes(), c.expected) << c.what;
  }
}

TEST(SeriesFinishes, APlateCarriedTwiceCountsOnce) {
  SeriesRace f;
  f.plates[1].plate = "20";
  f.r.race.results_final = true;
  f.r.race.final_standings = {{1, 3, 100}, {0, 3, 110}, {3, 3, 120}, {2, 2, 90}};
  EXPECT_EQ(f.finishes(), (std::vector<int>{0, 1, 2}));
}

TEST(SeriesFinishes, OnlyTheNextEventIsRecordedAndOnlyWhenItFits) {
  DataSandbox box;
  Series s = small_series({20, 21}, {false, true});
  EXPECT_FALSE(record_series_finishes(s, 1, {0, 1, 2}));  // not the next one
  EXPECT_FALSE(record_series_finishes(s, 0, {0, 1}));     // a rider short
  EXPECT_FALSE(record_series_finishes(s, 0, {0, 1, 3}));  // no such place
  EXPECT_FALSE(file_exists(box.home() + "/test.series_standings"));
  EXPECT_TRUE(record_series_finishes(s, 0, {2, 0, 1}));
  EXPECT_EQ(slurp(box.home() + "/test.series_standings"), "3 1 2 \n");
  // The file is the truth: points reset meanwhile leave event 2 unrun.
  Series elsewhere = small_series({20, 21}, {false, true});
  ASSERT_TRUE(reset_series_points(elsewhere));
  EXPECT_FALSE(record_series_finishes(s, 1, {0, 1, 2}));
  EXPECT_EQ(s.completed(), 0);
  EXPECT_TRUE(record_series_finishes(s, 0, {0, 1, 2}));
  EXPECT_TRUE(record_series_finishes(s, 1, {1, 0, 2}));
  EXPECT_FALSE(record_series_finishes(s, 2, {1, 0, 2}));  // every event is run
  EXPECT_EQ(slurp(box.home() + "/test.series_standings"), "1 2 3 \n2 1 3 \n");
}

}  // namespace
