// What the menus start besides a race, each called as its menu item
// calls it: the time trial, a demo from the home folder played back or
// raced against, and the points series' events and reset.
#include "app/ride_actions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>

#include "app/app_state.h"
#include "app/series_actions.h"
#include "app/track_list.h"
#include "config/bike_setup.h"
#include "config/config_file.h"
#include "config/settings.h"
#include "session/session_setup.h"
#include "files/data_files.h"
#include "demo/demo_files.h"
#include "tests/session/session_fixture.h"

namespace {

class RideActions : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    settings_defaults();
  }
  void TearDown() override {
    SessionTest::TearDown();
    settings_defaults();
  }

  // A race of two robots on Rabbit Hill, recorded into default.krdemo;
  // the recording is closed by the next set-up.
  void record_a_race() {
    request.record_demo = true;
    ASSERT_TRUE(race(2));
    run(3 * kStepsPerSecond);
    request.record_demo = false;
    ASSERT_TRUE(race(1));
  }

  static int count(const Session& s, SlotSource source) {
    int n = 0;
    for (const SessionSlot& slot : s.slots) n += slot.bike && slot.source == source;
    return n;
  }
};

TEST_F(RideActions, ATimeTrialPutsThePlayerAloneOnTheTrackForAsManyLapsAsHeLikes) {
  ASSERT_TRUE(race(3));  // whatever ran before goes
  ASSERT_TRUE(start_time_trial("gullyrun"));
  const Session& s = current_session();
  EXPECT_EQ(current_track().folder, "gullyrun");
  EXPECT_TRUE(s.time_trial);
  EXPECT_EQ(count(s, LocalPlayerSource), 1);
  EXPECT_EQ(count(s, RobotSource), 0);
  EXPECT_EQ(s.slots[0].source, LocalPlayerSource);
  EXPECT_EQ(app().loop.watched_slot, 0);
  EXPECT_EQ(s.race.time_limit_steps, 0);
  EXPECT_GE(s.race.total_laps, 1000);
  EXPECT_FALSE(time_trial_running() && s.series.running);
  EXPECT_FALSE(start_time_trial("nosuchtrack"));
}

TEST_F(RideActions, TheHomeFoldersDemosAreListedAsTheyAreNow) {
  EXPECT_TRUE(home_demos().empty()) << "no demos folder yet";
  record_a_race();
  box.write_home("demos/Zed Run.krdemo", "KR06 0 0 0 0\nrabbithill\n");
  box.write_home("demos/notes.txt", "not a demo");
  ASSERT_EQ(mkdir((box.home() + "/demos/folder.krdemo").c_str(), 0755), 0);
  const std::vector<ListedName> demos = home_demos();
  ASSERT_EQ(demos.size(), 2u);
  EXPECT_EQ(demos[0].name, "@demos/default.krdemo");
  EXPECT_EQ(demos[0].display, "default");
  EXPECT_EQ(demos[1].name, "@demos/Zed Run.krdemo");
  EXPECT_EQ(demos[1].display, "Zed Run");
}

TEST_F(RideActions, ADemoIsWatchedAloneOrRacedAgainstFromTheGatePicked) {
  record_a_race();
  ASSERT_TRUE(copy_demo_file(kDefaultDemo, "@demos/mine.krdemo"));

  // Playback Only: the two recorded riders, nobody else.
  ASSERT_TRUE(start_demo_playback("@demos/mine.krdemo", false));
  const Session& s = current_session();
  EXPECT_TRUE(demo_playing(demo_player()));
  EXPECT_EQ(count(s, ReplayedSource), 2);
  EXPECT_EQ(count(s, LocalPlayerSource), 0);
  EXPECT_FALSE(demo_recording(demo_recorder()));

  // Race Against: the player at the first Human gate (Gate 4 here), the
  // recorded riders in the empty slots before it, and this race recorded.
  for (int gate = 0; gate < 40; ++gate) find_setting(("slot" + std::string(gate < 10 ? "0" : "") + std::to_string(gate)).c_str())->chosen = 0;
  find_setting("slot03")->chosen = HumanSlot;
  find_setting("slot07")->chosen = HumanSlot;
  find_setting("record")->chosen = 1;
  ASSERT_TRUE(start_demo_playback("@demos/mine.krdemo", true));
  EXPECT_EQ(s.slots[3].source, LocalPlayerSource);
  EXPECT_EQ(app().loop.watched_slot, 3);
  EXPECT_EQ(count(s, LocalPlayerSource), 1);
  EXPECT_EQ(s.slots[0].source, ReplayedSource);
  EXPECT_EQ(s.slots[1].source, ReplayedSource);
  EXPECT_EQ(count(s, ReplayedSource), 2);
  EXPECT_TRUE(demo_recording(demo_recorder()));

  // That race's recording holds the player alone; racing against it cannot
  // record into it again.
  ASSERT_TRUE(start_demo_playback(kDefaultDemo, true));
  EXPECT_EQ(count(s, ReplayedSource), 1);
  EXPECT_EQ(count(s, LocalPlayerSource), 1);
  EXPECT_FALSE(demo_recording(demo_recorder()));
}

TEST_F(RideActions, ADemoThatCannotBePlayedChangesNothing) {
  record_a_race();
  ASSERT_TRUE(start_demo_playback(kDefaultDemo, false));
  const Session& s = current_session();
  box.write_home("demos/broken.krdemo", "not a demo at all\n");
  for (const char* demo : {"@demos/broken.krdemo", "@demos/missing.krdemo"}) {
    EXPECT_FALSE(start_demo_playback(demo, false)) << demo;
    EXPECT_TRUE(demo_playing(demo_player())) << demo;
    EXPECT_EQ(demo_player().file_name, kDefaultDemo) << demo;
    EXPECT_EQ(count(s, ReplayedSource), 2) << demo;
    run(10);  // the playback goes on
  }
}

// The series as the start-up finds them: the data set's own and one in the
// home folder.
class SeriesActions : public RideActions {
 protected:
  void SetUp() override {
    RideActions::SetUp();
    track_list() = build_track_list(data_file_names(), 0);
  }
  void TearDown() override {
    series_list().clear();
    RideActions::TearDown();
  }
  static std::string points(int first) {
    std::string t;
    for (int i = 0; i < 40; ++i) t += std::to_string(i < 3 ? first - i : 0) + " ";
    return t + "\n";
  }
  Series* find(const std::string& file) {
    for (Series& s : series_list())
      if (s.file_name == file) return &s;
    return nullptr;
  }
};

TEST_F(SeriesActions, TheDataSetShipsASprintOfTwoMotosAndASeasonOfRounds) {
  load_series_list(0);
  const Series* sprint = find("rabbithill_sprint.series");
  const Series* season = find("ridge_championship.series");
  ASSERT_TRUE(sprint);
  ASSERT_TRUE(season);
  EXPECT_EQ(sprint->events.size(), 2u);
  EXPECT_EQ(series_rounds(*sprint).size(), 1u);
  const std::vector<SeriesRound> rounds = series_rounds(*season);
  EXPECT_GE(rounds.size(), 3u);
  for (const SeriesRound& r : rounds) EXPECT_TRUE(r.closes);
  std::set<std::string> tracks;
  for (const Series* s : {sprint, season})
    for (const SeriesEvent& e : s->events) {
      tracks.insert(e.track);
      EXPECT_GT(e.moto_points[0], e.moto_points[1]) << e.name;
    }
  EXPECT_EQ(tracks, (std::set<std::string>{"gullyrun", "rabbithill"}));
}

TEST_F(SeriesActions, EnterPracticeAndResetAsTheSeriesScreenCallsThem) {
  const std::string moto = "rabbithill 0 1\n" + points(10);
  box.write_home("cup.series", "\"Cup\" 2 Novice 20 21 2\n\"Moto 1\" " + moto + points(0) + "\"Moto 2\" " + moto +
                                   points(100));
  box.write_home("short.series", "\"Short\" 2 Novice 20 21 2\n\"Moto 1\" " + moto);
  box.rescan();
  load_series_list(0);
  EXPECT_FALSE(find("short.series")) << "a series cut short is not offered";
  Series* cup = find("cup.series");
  ASSERT_TRUE(cup);
  EXPECT_EQ(series_standings_table(*cup).title, "Next Event: Moto 1");

  // Enter Next Event, left at once: the player is last, the robots in the
  // order the race had them.
  ASSERT_TRUE(start_series_event(*cup, false));
  EXPECT_TRUE(current_session().series.running);
  EXPECT_EQ(app().loop.watched_slot, 2);
  ASSERT_TRUE(start_time_trial("rabbithill"));
  const std::string standings = box.home() + "/cup.series_standings";
  EXPECT_EQ(slurp(standings), "1 2 3 \n");
  EXPECT_EQ(series_standings_table(*cup).title, "Next Event: Moto 2");

  // Practice Next Event counts for nothing.
  ASSERT_TRUE(start_series_event(*cup, true));
  EXPECT_FALSE(current_session().series.running);
  ASSERT_TRUE(start_time_trial("rabbithill"));
  EXPECT_EQ(slurp(standings), "1 2 3 \n");

  // The second moto closes the round, paying 100, 99, 98 by its points:
  // the player, last in both motos, gets 98.
  ASSERT_TRUE(start_series_event(*cup, false));
  save_race_records(current_session());
  const std::string lines = slurp(standings);
  ASSERT_EQ(lines.size(), 14u) << lines;
  EXPECT_EQ(lines.substr(0, 7), "1 2 3 \n");
  EXPECT_EQ(lines.substr(11), "3 \n") << lines;
  const SeriesTable final_table = series_standings_table(*cup);
  EXPECT_EQ(final_table.title, "Cup Final Standings");
  ASSERT_EQ(final_table.rows.size(), 3u);
  EXPECT_EQ(final_table.rows[0].total, 100);
  EXPECT_EQ(final_table.rows[1].total, 99);
  EXPECT_EQ(final_table.rows[2].plate, setup_values().number);
  EXPECT_EQ(final_table.rows[2].total, 98);
  EXPECT_EQ(final_table.rows[2].cells[0], "98 (3-3)");
  EXPECT_FALSE(start_series_event(*cup, false)) << "every event is run";

  // Reset Points: the series starts again, the old standings kept aside.
  ASSERT_TRUE(reset_series(*cup));
  EXPECT_FALSE(file_exists(standings));
  EXPECT_EQ(slurp(standings + ".~1~"), lines);
  EXPECT_EQ(series_standings_table(*cup).title, "Next Event: Moto 1");
  EXPECT_TRUE(start_series_event(*cup, false));
}

}  // namespace
