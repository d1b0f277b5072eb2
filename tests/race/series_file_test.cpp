// ".series" files and the standings file: what is read, what is refused
// and why, and that nothing already recorded is lost on the way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "files/data_files.h"
#include "race/series.h"
#include "race/series_standings.h"
#include "tests/race/series_fixture.h"
#include "tests/support/test_env.h"

namespace {

// parse_series fills the Series from the default SeriesText. The quoted name loses its quotes. "2
// Amateur" names two plates, 20 and 21, and the count line "2" gives two events.
TEST(SeriesFile, AWholeFileGivesItsRidersEventsAndTables) {
  Series s;
  std::string error;
  ASSERT_TRUE(parse_series(SeriesText().text(), "cup.series", test_limits(), &s, &error)) << error;
  EXPECT_EQ(s.name, "Test Cup");
  EXPECT_EQ(s.file_name, "cup.series");
  EXPECT_EQ(s.skill, SeriesAmateur);
  EXPECT_EQ(s.rider_numbers, (std::vector<int>{20, 21}));
  ASSERT_EQ(s.events.size(), 2u);
  EXPECT_EQ(s.events[0].name, "Moto 1");
  EXPECT_EQ(s.events[0].track, "rabbithill");
  // The track as the installed list names it, whatever its case here.
  EXPECT_EQ(s.events[1].track, "gullyrun");
  EXPECT_EQ(s.events[1].minutes, 10);
  EXPECT_EQ(s.events[1].laps, 1);
  // SeriesText::event writes 40 - i for i = 0..39, so place 0 pays 40 and place 39 pays 1.
  EXPECT_EQ(s.events[0].moto_points[0], 40);
  EXPECT_EQ(s.events[0].moto_points[39], 1);
  // Event 0 was built with closes=false, so all its round points are 0. Event 1 got 20..1 and
  // closes its round.
  EXPECT_FALSE(s.events[0].ends_round());
  EXPECT_TRUE(s.events[1].ends_round());
  // No standings have been read yet, so no event counts as run.
  EXPECT_EQ(s.completed(), 0);
  // The standings name comes from the file name handed to parse_series, not from the series name
  // inside the text.
  EXPECT_EQ(series_standings_name(s), "@cup.series_standings");
}

// "Pro" and the lower-case "novice" both come out as SeriesExpert. The third case's name is
// unquoted ("Bare") and is kept as it stands.
TEST(SeriesFile, SkillWordsAndBareNames) {
  struct Case {
    const char* head;
    int skill;
  } cases[] = {{"2 Novice", SeriesNovice}, {"2 Amateur", SeriesAmateur}, {"2 Expert", SeriesExpert},
               {"2 Pro", SeriesExpert}, {"2 novice", SeriesExpert}};
  for (const Case& c : cases) {
    SeriesText t;
    t.head = c.head;
    t.name = "Bare";
    Series s;
    std::string error;
    ASSERT_TRUE(parse_series(t.text(), "x.series", test_limits(), &s, &error)) << c.head << ": " << error;
    EXPECT_EQ(s.skill, c.skill) << c.head;
    EXPECT_EQ(s.name, "Bare");
  }
}

// Each case spoils one part of a good file; the reason names what is wrong.
TEST(SeriesFile, FilesThatCannotBeRunAreRefusedWithTheirReason) {
  // what labels a failure, spoil damages one part of an otherwise good text, and reason must
  // appear somewhere in the error.
  struct Case {
    const char* what;
    void (*spoil)(SeriesText&);
    const char* reason;
  } cases[] = {
      {"empty", [](SeriesText& t) { t = SeriesText(); t.name = ""; t.head = t.plates = t.count = ""; t.events.clear(); },
       "ends before the series name"},
      {"no events", [](SeriesText& t) { t.count = "0"; t.events.clear(); }, "event count 0"},
      {"fewer events than counted", [](SeriesText& t) { t.count = "3"; }, "ends before an event's name"},
      // The event count is taken for the missing plate.
      {"a plate short", [](SeriesText& t) { t.plates = "20"; }, "no robot rides with number 2"},
      {"plate repeated", [](SeriesText& t) { t.plates = "20 20"; }, "given twice"},
      {"no such robot", [](SeriesText& t) { t.plates = "20 7"; }, "no robot rides with number 7"},
      {"too many riders", [](SeriesText& t) { t.head = "160 Expert"; }, "rider count 160"},
      {"negative riders", [](SeriesText& t) { t.head = "-1 Expert"; }, "rider count -1"},
      {"number with letters", [](SeriesText& t) { t.head = "2x Expert"; }, "no number"},
      {"huge number", [](SeriesText& t) { t.head = "99999999999999999999 Expert"; }, "no number"},
      {"unknown track", [](SeriesText& t) { t.events[0] = SeriesText::event("\"M\" nowhere 0 3", false); },
       "no track \"nowhere\""},
      {"a path for a track", [](SeriesText& t) { t.events[0] = SeriesText::event("\"M\" ../rabbithill 0 3", false); },
       "no track"},
      {"no length", [](SeriesText& t) { t.events[0] = SeriesText::event("\"M\" rabbithill 0 0", false); },
       "neither minutes nor laps"},
      {"negative laps", [](SeriesText& t) { t.events[0] = SeriesText::event("\"M\" rabbithill 0 -3", false); },
       "laps -3"},
      {"endless minutes", [](SeriesText& t) { t.events[0] = SeriesText::event("\"M\" rabbithill 100000 1", false); },
       "minutes 100000"},
      {"points cut short", [](SeriesText& t) { t.events[1] = "\"M\" rabbithill 0 3\n1 2 3\n"; },
       "ends before a moto points entry"},
      {"points overflowing", [](SeriesText& t) { t.events[0].replace(t.events[0].find("40 "), 2, "99999999999999999999"); },
       "no number"},
      {"points out of range", [](SeriesText& t) { t.events[0].replace(t.events[0].find("40 "), 2, "200000"); },
       "outside"},
      {"quote never closed", [](SeriesText& t) { t.events[1] = "\"Moto 2 rabbithill 0 3\n"; }, "never closed"},
      {"name too long", [](SeriesText& t) { t.name = "\"" + std::string(1024, 'a') + "\""; }, "longer than 1023"},
  };
  // Each case starts from a fresh, parseable SeriesText, so only its own spoil can cause the
  // refusal.
  for (const Case& c : cases) {
    SeriesText t;
    c.spoil(t);
    Series s;
    // The marker name lets the last check show that a refused file leaves the output Series as it
    // was.
    s.name = "untouched";
    std::string error;
    EXPECT_FALSE(parse_series(t.text(), "x.series", test_limits(), &s, &error)) << c.what;
    // Only a substring is matched, so the rest of the wording of each error may change.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(s.name, "untouched") << c.what;
  }
}

// The name is quoted and holds a tab, a CR and an LF.
TEST(SeriesFile, NamesKeepTheirBlanksAndLoseControlCharacters) {
  SeriesText t;
  t.name = "\"Kowhai\tCup\r\n2025\"";
  Series s;
  std::string error;
  ASSERT_TRUE(parse_series(t.text(), "x.series", test_limits(), &s, &error)) << error;
  // Each control character became one blank: the tab gives the single space after "Kowhai", and CR
  // LF give the two before "2025".
  EXPECT_EQ(s.name, "Kowhai Cup  2025");
}

// Of the five files, broken.series repeats a plate and is refused, and notes.series.txt does not
// end in ".series". more/b.series shares b.series's file name, so only the top-level "Test Cup"
// copy is kept.
TEST(SeriesFile, TheDataFoldersOfferEverySeriesThatParsesOnceByFileName) {
  DataSandbox box;
  box.write_data("b.series", SeriesText().text());
  SeriesText broken;
  broken.plates = "20 20";
  box.write_data("broken.series", broken.text());
  SeriesText other;
  other.name = "\"Another\"";
  box.write_data("a.series", other.text());
  // The same file name in another folder would share b's standings.
  box.write_data("more/b.series", other.text());
  box.write_data("notes.series.txt", SeriesText().text());
  // rescan comes before data_file_names() so the files just written are listed.
  box.rescan();
  const std::vector<Series> list = load_series(data_file_names(), test_limits(), 1);
  ASSERT_EQ(list.size(), 2u);
  // The list comes sorted by file name, a before b, whatever order the files were written in.
  EXPECT_EQ(list[0].file_name, "a.series");
  EXPECT_EQ(list[0].name, "Another");
  EXPECT_EQ(list[1].file_name, "b.series");
  EXPECT_EQ(list[1].name, "Test Cup");
}

// A series of 2 robots and the player, 3 events.
Series three_riders() { return small_series({20, 21}, {false, true, true}); }

// Each line holds one 1-based position per rider in series order; three_riders has 3 riders.
// Reading stops at the first bad line, keeps the lines before it, and reports whole as false.
TEST(SeriesStandingsFile, LinesOfPositionsCountAsEventsRun) {
  struct Case {
    const char* text;
    int events;
    bool whole;
  } cases[] = {
      {"", 0, true},
      {"1 2 3 \n", 1, true},
      {"1 2 3 \n3 1 2 \n", 2, true},
      {"1 2 3\r\n2 1 3\r\n", 2, true},
      {"3 3 3 \n", 1, true},           // everyone left as last
      {"1 2 3 \n2 1 3", 2, true},      // the last line's end is not needed
      {"1 2 3 \n1 2 \n2 1 3 \n", 1, false},  // a short line ends the reading
      {"1 2 3 4 \n", 0, false},        // a rider too many
      {"0 1 2 \n", 0, false},          // positions count from 1
      {"1 2 4 \n", 0, false},          // and go no further than the riders
      {"1 -2 3 \n", 0, false},
      {"1 2 3x \n", 0, false},
      {"1 2 99999999999999999999 \n", 0, false},
      {"1 2 3 \n\n", 1, false},
      {"1 2 3 \n2 1 3 \n3 2 1 \n1 2 3 \n", 3, false},  // more events than the series has
  };
  // The series has 3 events, so in the last case the fourth line is refused, leaving 3 finishes.
  const Series s = three_riders();
  for (const Case& c : cases) {
    const StandingsRead read = parse_series_standings(c.text, s);
    EXPECT_EQ(static_cast<int>(read.finishes.size()), c.events) << c.text;
    EXPECT_EQ(read.whole, c.whole) << c.text;
  }
  const StandingsRead read = parse_series_standings("1 2 3 \n3 1 2 \n", s);
  // Positions are stored 0-based: "3 1 2" becomes {2, 0, 1}.
  EXPECT_EQ(read.finishes[1], (std::vector<int>{2, 0, 1}));
}

TEST(SeriesStandingsFile, WhatIsWrittenReadsBackTheSame) {
  // A fixed seed makes every run draw the same finishes.
  std::mt19937 random(7);
  for (int trial = 0; trial < 50; ++trial) {
    Series s = small_series({20, 21, 22, 23}, std::vector<bool>(6, true));
    // This draws 0..6 events, never more than the 6 the series holds. Positions may repeat, as
    // riders left last together do.
    const int events = static_cast<int>(random() % 7);
    for (int e = 0; e < events; ++e) {
      std::vector<int> f(s.rider_count());
      for (int& p : f) p = static_cast<int>(random() % s.rider_count());
      s.finishes.push_back(f);
    }
    const StandingsRead read = parse_series_standings(series_standings_text(s), s);
    EXPECT_TRUE(read.whole);
    EXPECT_EQ(read.finishes, s.finishes);
  }
}

TEST(SeriesStandingsFile, SavedAndLoadedThroughTheHomeFolder) {
  DataSandbox box;
  Series s = three_riders();
  // With no standings file, load succeeds and nothing is run.
  EXPECT_TRUE(load_series_standings(s));
  EXPECT_EQ(s.completed(), 0);
  s.finishes = {{1, 0, 2}, {0, 2, 1}};
  ASSERT_TRUE(save_series_standings(s));
  // Positions are written 1-based, each followed by a blank, one line per event: {1, 0, 2} becomes
  // "2 1 3 ".
  EXPECT_EQ(slurp(box.home() + "/test.series_standings"), "2 1 3 \n1 3 2 \n");
  // The text goes through a temporary file that is gone once the save succeeds.
  EXPECT_FALSE(file_exists(box.home() + "/test.series_standings.tmp"));
  Series again = three_riders();
  EXPECT_TRUE(load_series_standings(again));
  EXPECT_EQ(again.finishes, s.finishes);
}

TEST(SeriesStandingsFile, ADamagedFileCountsItsWholeLinesAndIsKeptBeforeItIsReplaced) {
  DataSandbox box;
  // The second line has only two positions, so reading stops after the first.
  const std::string damaged = "2 1 3 \n1 3 \nnotes the player wrote\n";
  box.write_home("test.series_standings", damaged);
  Series s = three_riders();
  // A partial read returns false but keeps the one whole line as a run event.
  EXPECT_FALSE(load_series_standings(s));
  EXPECT_EQ(s.completed(), 1);
  s.finishes.push_back({2, 1, 0});
  ASSERT_TRUE(save_series_standings(s));
  EXPECT_EQ(slurp(box.home() + "/test.series_standings"), "2 1 3 \n3 2 1 \n");
  // The save wrote the kept line plus the new event, and the damaged text was set aside as the
  // first numbered copy.
  EXPECT_EQ(slurp(box.home() + "/test.series_standings.~1~"), damaged);
  // A whole file is replaced without a copy.
  s.finishes.pop_back();
  ASSERT_TRUE(save_series_standings(s));
  EXPECT_FALSE(file_exists(box.home() + "/test.series_standings.~2~"));
}

// Reset moves the standings file to the next free numbered copy. ~1~ is taken here, so it becomes
// ~2~ and the older copy is left alone.
TEST(SeriesStandingsFile, ResetPointsStartsAgainAndKeepsTheOldFile) {
  DataSandbox box;
  box.write_home("test.series_standings", "2 1 3 \n");
  box.write_home("test.series_standings.~1~", "older\n");
  Series s = three_riders();
  load_series_standings(s);
  ASSERT_EQ(s.completed(), 1);
  // After the reset, the in-memory finishes are cleared along with the file.
  ASSERT_TRUE(reset_series_points(s));
  EXPECT_EQ(s.completed(), 0);
  EXPECT_FALSE(file_exists(box.home() + "/test.series_standings"));
  EXPECT_EQ(slurp(box.home() + "/test.series_standings.~1~"), "older\n");
  EXPECT_EQ(slurp(box.home() + "/test.series_standings.~2~"), "2 1 3 \n");
  Series again = three_riders();
  load_series_standings(again);
  EXPECT_EQ(again.completed(), 0);
  // Nothing to keep: nothing happens.
  EXPECT_TRUE(reset_series_points(again));
}

}  // namespace
