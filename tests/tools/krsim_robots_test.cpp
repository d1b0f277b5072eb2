// Robots racing through krsim race: the same seed gives the same race, they
// leave the grid through the first gate, on the lines the data set ships
// they finish plausible, steady laps, and with --learn a race changes the
// track's lines file that the next race reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_env.h"
#include "tests/tools/krsim_support.h"

namespace {

CommandResult race(const TempDir& home, const std::string& args) {
  return run_command("XDG_DATA_HOME='" + home.path + "' KR_HOME='" + std::string(KR_GAME_DIR) + "' '" + krsim_path() +
                         "' race " + args,
                     home.path);
}

// The standings of --json output, without the cost figures that depend on
// the machine.
std::string standings_of(const std::string& json) {
  const size_t at = json.find("\"standings\"");
  return at == std::string::npos ? std::string() : json.substr(at);
}

std::vector<int> gates_of(const std::string& json) {
  std::vector<int> out;
  const std::string key = "\"gates\": ";
  for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1))
    out.push_back(std::atoi(json.c_str() + at + key.size()));
  return out;
}

TEST(KrsimRobots, TheSameSeedRunsTheSameRaceAndTheRobotsLeaveTheGrid) {
  for (const char* track : {"rabbithill", "gullyrun"}) {
    SCOPED_TRACE(track);
    TempDir home;
    // The gate drops 13 to 15 s in; 40 s after that everyone is on his way.
    const std::string args = std::string("--track ") + track + " --riders 6 --laps 1 --seed 3 --steps 7000 --json";
    const CommandResult a = race(home, args), b = race(home, args);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_FALSE(standings_of(a.out).empty()) << a.out;
    EXPECT_EQ(standings_of(a.out), standings_of(b.out));
    const std::vector<int> gates = gates_of(a.out);
    ASSERT_EQ(gates.size(), 6u) << a.out;
    for (int g : gates) EXPECT_GE(g, 1) << "every robot left the grid through the first gate";
    EXPECT_NE(a.err.find("ODE messages: 0\n"), std::string::npos) << a.err;
  }
}

// Each rider's lap times, in finishing order, and whether he finished.
struct RiderLaps {
  bool finished = false;
  std::vector<double> laps;
};

std::vector<RiderLaps> laps_of(const std::string& json) {
  std::vector<RiderLaps> out;
  for (size_t at = json.find("\"finished\": "); at != std::string::npos; at = json.find("\"finished\": ", at + 1)) {
    RiderLaps r;
    r.finished = json.compare(at + 12, 4, "true") == 0;
    const size_t list = json.find("\"lap_times_s\": [", at);
    if (list == std::string::npos) break;
    const char* p = json.c_str() + list + 16;
    while (*p && *p != ']') {
      char* end = nullptr;
      const double v = std::strtod(p, &end);
      if (end == p) break;
      r.laps.push_back(v);
      p = end;
      while (*p == ',' || *p == ' ') ++p;
    }
    out.push_back(r);
  }
  return out;
}

double number_after(const std::string& json, const std::string& key) {
  const size_t at = json.find("\"" + key + "\": ");
  return at == std::string::npos ? 0 : std::atof(json.c_str() + at + key.size() + 4);
}

// The lines the data set ships, on each generated track and for each skill:
// every robot finishes the three laps, no lap after the first is far off
// the rider's best (a lap lost to a crash and a marshal's help is the most
// it may cost), and the winner averages at least 20 mph at Expert.
struct ShippedLinesCase {
  const char* track;
  const char* skill;
  double least_mph;
};

class ShippedLines : public testing::TestWithParam<ShippedLinesCase> {};

TEST_P(ShippedLines, EveryRobotFinishesSteadyPlausibleLaps) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "three whole laps: too slow under the sanitizer";
#endif
  const ShippedLinesCase c = GetParam();
  TempDir home;
  const CommandResult r =
      race(home, std::string("--track ") + c.track + " --skill " + c.skill + " --riders 6 --laps 3 --seed 5 --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<RiderLaps> riders = laps_of(r.out);
  ASSERT_EQ(riders.size(), 6u) << r.out;
  const double lap_ft = number_after(r.out, "lap_ft");
  ASSERT_GT(lap_ft, 1000) << r.out;
  for (const RiderLaps& rider : riders) {
    EXPECT_TRUE(rider.finished) << r.out;
    ASSERT_EQ(rider.laps.size(), 3u) << r.out;
    const double best = *std::min_element(rider.laps.begin(), rider.laps.end());
    for (size_t k = 1; k < rider.laps.size(); ++k) EXPECT_LT(rider.laps[k], 1.5 * best) << "lap " << k + 1 << "\n" << r.out;
    // Slower than 8 mph is not racing.
    EXPECT_GT(lap_ft / best, 8 * 5280 / 3600.0) << r.out;
  }
  const double winner_mph = lap_ft / riders.front().laps[0] * 3600 / 5280;
  double total = 0;
  for (double lap : riders.front().laps) total += lap;
  EXPECT_GE(3 * lap_ft / total * 3600 / 5280, c.least_mph) << "winner's first lap " << winner_mph << " mph\n" << r.out;
  EXPECT_EQ(r.err.find("stuck:"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Tracks, ShippedLines,
                         testing::Values(ShippedLinesCase{"rabbithill", "novice", 12},
                                         ShippedLinesCase{"rabbithill", "amateur", 16},
                                         ShippedLinesCase{"rabbithill", "expert", 20},
                                         ShippedLinesCase{"gullyrun", "novice", 12},
                                         ShippedLinesCase{"gullyrun", "amateur", 16},
                                         ShippedLinesCase{"gullyrun", "expert", 20}),
                         [](const testing::TestParamInfo<ShippedLinesCase>& i) {
                           return std::string(i.param.track) + "_" + i.param.skill;
                         });

// Every value of a key in --json output, in rider order.
std::vector<int> counts_of(const std::string& json, const std::string& key) {
  std::vector<int> out;
  const std::string k = "\"" + key + "\": ";
  for (size_t at = json.find(k); at != std::string::npos; at = json.find(k, at + 1))
    out.push_back(std::atoi(json.c_str() + at + k.size()));
  return out;
}

// A full field of 40 robots out of the gate and through the first corners,
// the most crowded part of a race: the robots ride behind each other
// instead of into each other, and the marshals leave riders that are on
// their way alone. (Without the robots slowing for the bikes ahead, 40 to
// 50 of them fall here; with marshals that put back every rider who crossed
// no gate for 12 s, 20 to 30 are put back. Today at most 1 of each on
// either track.)
TEST(KrsimRobots, AFullFieldGetsAwayWithFewFallsAndFewPutBacks) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "40 bikes for a minute: too slow under the sanitizer";
#endif
  for (const char* track : {"rabbithill", "gullyrun"}) {
    SCOPED_TRACE(track);
    TempDir home;
    // The gate drops 13 to 15 s in; this runs about 45 s after it.
    const CommandResult r = race(home, std::string("--track ") + track + " --riders 40 --laps 1 --seed 1 --steps 8000 --json");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<int> put_backs = counts_of(r.out, "put_backs"), crashes = counts_of(r.out, "crashes"),
                           gates = gates_of(r.out);
    ASSERT_EQ(put_backs.size(), 40u) << r.out;
    ASSERT_EQ(crashes.size(), 40u) << r.out;
    ASSERT_EQ(gates.size(), 40u) << r.out;
    int total_put_backs = 0, total_crashes = 0;
    for (int n : put_backs) total_put_backs += n;
    for (int n : crashes) total_crashes += n;
    EXPECT_LE(total_put_backs, 3) << r.out;
    EXPECT_LE(total_crashes, 3) << r.out;
    for (int g : gates) EXPECT_GE(g, 3) << "every rider is on his way round the lap\n" << r.out;
  }
}

TEST(KrsimRobots, ALearningRaceChangesTheLinesFileAndTheNextRaceReadsIt) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "rides a whole lap to make the lines: too slow under the sanitizer";
#endif
  TempDir home;
  const std::string env = "XDG_DATA_HOME='" + home.path + "' KR_HOME='" + std::string(KR_GAME_DIR) + "' ";
  const CommandResult made = run_command(
      env + "'" + krsim_path() + "' lines rabbithill --skill novice --laps 1 --robots 0", home.path);
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err.find("not good to race on"), std::string::npos) << made.err;
  const std::string file = home.path + "/Kiwi Ridge/rabbithill/lines_novice";
  const std::string before = slurp(file);
  ASSERT_FALSE(before.empty()) << made.err;

  const CommandResult learned = race(home, "--riders 4 --laps 1 --steps 9000 --learn");
  ASSERT_EQ(learned.status, 0) << learned.err;
  const std::string after = slurp(file);
  EXPECT_FALSE(after.empty());
  EXPECT_NE(after, before) << "the robots' runs and falls on the lines were remembered";

  const CommandResult again = race(home, "--riders 4 --laps 1 --steps 3000");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(slurp(file), after) << "a race without --learn leaves the file alone";
}

// A track with a wall of hay bales across the course before its third
// gate: the rider who makes the lines cannot ride that stretch cleanly
// however much he slows down. krsim lines says which stretch and where,
// exits 1, and still writes the lines it made of the rest.
TEST(KrsimRobots, LinesOnATrackWithAStretchNoRideGetsThroughCleanlyNameItAndFail) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "rides a whole lap to make the lines: too slow under the sanitizer";
#endif
  TempDir home;
  const std::string folder = home.path + "/Kiwi Ridge/walled";
  std::filesystem::create_directories(home.path + "/Kiwi Ridge");
  std::filesystem::copy(std::string(KR_GAME_DIR) + "/rabbithill", folder, std::filesystem::copy_options::recursive);
  for (const char* skill : {"novice", "amateur", "expert"}) std::filesystem::remove(folder + "/lines_" + skill);
  // Checkpoint 2 of Rabbit Hill and its direction; the wall stands 35 ft
  // before it, 53 ft wide, square across the way.
  const double cx = 640.524180, cz = 180.104659, dx = 0.981883, dz = 0.189486;
  std::string bales;
  for (int k = -12; k <= 12; ++k) {
    char line[160];
    std::snprintf(line, sizeof line, "[ %f 0 %f ] %f @haybale.jm @haybale.png @haybale.shp\n",
                  cx - dx * 35 + dz * k * 2.2, cz - dz * 35 - dx * k * 2.2, std::atan2(-dx, -dz) + 1.5707963);
    bales += line;
  }
  {
    std::ofstream statues(folder + "/statues", std::ios::app);
    statues << bales;
  }
  const std::string env = "XDG_DATA_HOME='" + home.path + "' KR_HOME='" + std::string(KR_GAME_DIR) + "' ";
  const CommandResult made = run_command(
      env + "'" + krsim_path() + "' lines walled --skill novice --laps 1 --robots 0 --tries 2", home.path);
  EXPECT_EQ(made.status, 1) << made.err;
  EXPECT_NE(made.err.find("the novice lines of 'walled' are not good to race on"), std::string::npos) << made.err;
  EXPECT_NE(made.err.find("from race gate 1 (checkpoint 1) to race gate 2 (checkpoint 2)"), std::string::npos)
      << made.err;
  EXPECT_FALSE(slurp(folder + "/lines_novice").empty()) << "the lines of the rest are kept";
}

}  // namespace
