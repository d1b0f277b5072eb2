/*
 * Checks how the two request builders turn the settings and a CommandLine into a SessionRequest: a
 * warp race copies laps, minutes, skill, the record choice, demo backups and the selected track,
 * plus the command line's practice, learn and erode values, while the start-up request for the
 * first race plays a demo and leaves out the time limit and recording that the settings ask for.
 */
#include "app/session_requests.h"

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/settings.h"
#include "session/session.h"
#include "platform/units.h"

namespace {

struct SessionRequests : ::testing::Test {
  // The settings are global, so they go back to their defaults before and after each test;
  // otherwise a value set here would reach the next test.
  void SetUp() override { settings_defaults(); }
  void TearDown() override { settings_defaults(); }
};

TEST_F(SessionRequests, AWarpRaceTakesTheRaceSettingsAndTheSelectedTrack) {
  set_number(*find_setting("laps"), 3);
  set_number(*find_setting("minutes"), 2);
  find_setting("record")->chosen = 1;
  find_setting("skill")->chosen = 2;
  find_setting("track")->text = "gullyrun";
  find_setting("demo_backups")->integer = 4;
  CommandLine o;
  o.practice = true;
  o.learn = true;
  o.erode = 12;
  const SessionRequest r = warp_request(o);
  EXPECT_EQ(r.table, &slot_table()) << "the lineup the loop rotates";
  EXPECT_EQ(r.track, "gullyrun");
  EXPECT_FALSE(r.play_demo);
  EXPECT_TRUE(r.record_demo);
  EXPECT_EQ(r.time_limit_steps, 2 * 60 * kStepsPerSecond);
  EXPECT_EQ(r.laps, 3);
  EXPECT_EQ(r.line_skill, 2);
  EXPECT_EQ(r.demo_backups, 4);
  EXPECT_TRUE(r.practice);
  EXPECT_TRUE(r.learn);
  EXPECT_EQ(r.erosion, 12);
}

TEST_F(SessionRequests, TheFirstRaceRunsAThousandLapsWithoutLimitOrRecording) {
  find_setting("record")->chosen = 1;
  set_number(*find_setting("minutes"), 2);
  find_setting("skill")->chosen = 1;
  CommandLine o;
  const SessionRequest r = start_up_request(o, "rabbithill", true);
  EXPECT_EQ(r.table, &slot_table());
  EXPECT_EQ(r.track, "rabbithill");
  EXPECT_TRUE(r.play_demo);
  EXPECT_FALSE(r.record_demo);
  // The 2 minutes and the record choice set above are both dropped for this race.
  EXPECT_EQ(r.time_limit_steps, 0);
  EXPECT_EQ(r.laps, 1000);
  EXPECT_EQ(r.line_skill, 1);
  EXPECT_FALSE(r.learn);
  EXPECT_FALSE(r.practice);
}

}  // namespace
