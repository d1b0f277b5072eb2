// A points series event entered from the menus as a player would: the
// game starts on the title with the main menu, key presses played by
// --input-script choose Points Series, a short cup of the home folder and
// Enter Next Event; the race is run, and its finishing order goes into the
// standings file, which the cup's tables turn into points.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "race/series.h"
#include "race/series_standings.h"
#include "tests/app/game_process.h"
#include "tests/app/key_script.h"
#include "tests/support/test_env.h"

namespace {

// Two one-lap motos on Rabbit Hill with two robots, each moto a round of
// its own: a moto pays 30, 20, 10, a round 100, 60, 40.
std::string cup_text() {
  std::string text = "\"Menu Cup\"\n2 Novice\n21 27\n2\n";
  for (const char* moto : {"\"Menu Cup, Moto 1\"", "\"Menu Cup, Moto 2\""}) {
    text += std::string("\n") + moto + " rabbithill 0 1\n";
    for (const std::array<int, 3>& points : {std::array<int, 3>{30, 20, 10}, std::array<int, 3>{100, 60, 40}})
      for (int place = 0; place < 40; ++place) text += std::to_string(place < 3 ? points[place] : 0) + " ";
    text += "\n";
  }
  return text;
}

std::string series_script() {
  KeyScript s;
  s.press("down", 2);
  s.opens("enter");  // Points Series
  s.press("down", 2);
  s.opens("enter");  // Menu Cup, the first of the list by file name
  s.press("down");
  s.opens("enter");  // Enter Next Event
  return s.text;
}

TEST(MenuSeries, AnEventEnteredFromTheMenusWritesItsStandings) {
  TempDir scratch, xdg;
  const std::string home = xdg.path + "/Kiwi Ridge/";
  xdg.write("Kiwi Ridge/config", "video_mode=Windowed\nxres=320\nyres=240\n");
  xdg.write("Kiwi Ridge/cup.series", cup_text());
  const std::string script = scratch.write("series.txt", series_script());
  GameProcess g = start_game_process(scratch,
                                     {"--input-script", script, "--warp", "--quit-after", "140", "--nosound"},
                                     {"KR_HOME=" KR_GAME_DIR, "XDG_DATA_HOME=" + xdg.path,
                                      "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "TARN_OPTIONS"});
  ASSERT_EQ(wait_for_game(g, kGamePatience), 0) << slurp(g.stderr_path);
  const std::string log = slurp(home + "lastlog.txt");
  EXPECT_NE(log.find("Race over: number"), std::string::npos) << "the moto was ridden to its end\n" << log;
  EXPECT_NE(log.find("Series cup.series: event 1 (Menu Cup, Moto 1) recorded"), std::string::npos) << log;

  // One line: every rider's place, the robots' in series order, then the
  // player's, who sat at his gate and is last.
  const std::string standings = slurp(home + "cup.series_standings");
  int places[3] = {};
  char end = 0;
  ASSERT_EQ(std::sscanf(standings.c_str(), "%d %d %d %c", &places[0], &places[1], &places[2], &end), 3) << standings;
  EXPECT_EQ(standings.back(), '\n');
  EXPECT_EQ(places[2], 3) << standings;
  std::vector<int> sorted(places, places + 3);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3})) << "one place each\n" << standings;

  // The cup's tables read from the file: the moto closes its round, which
  // pays 100, 60 and 40 by place.
  Series cup;
  std::string error;
  ASSERT_TRUE(parse_series(cup_text(), "cup.series", {{"rabbithill"}, {21, 27}}, &cup, &error)) << error;
  const StandingsRead read = parse_series_standings(standings, cup);
  ASSERT_TRUE(read.whole);
  cup.finishes = read.finishes;
  const SeriesTable table = series_table(cup, "999");
  EXPECT_EQ(table.title, "Next Event: Menu Cup, Moto 2");
  const int round_pays[] = {100, 60, 40};
  const std::string plates[] = {"21", "27", "999"};
  ASSERT_EQ(table.rows.size(), 3u);
  for (const SeriesTableRow& row : table.rows) {
    const int place = places[row.rider];
    EXPECT_EQ(row.plate, plates[row.rider]);
    EXPECT_EQ(row.total, round_pays[place - 1]) << "number " << row.plate << ", place " << place;
    EXPECT_EQ(row.cells.at(0), std::to_string(round_pays[place - 1]) + " (" + std::to_string(place) + ")");
  }
  EXPECT_EQ(table.rows[0].rider, std::find(places, places + 3, 1) - places) << "the winner heads the table";
}

}  // namespace
