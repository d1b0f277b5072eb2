// Robots racing through krsim race: the same seed gives the same race, they
// leave the grid through the first gate, and with --learn a race
// changes the track's lines file that the next race reads.
#include <gtest/gtest.h>

#include <cstdlib>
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

TEST(KrsimRobots, ALearningRaceChangesTheLinesFileAndTheNextRaceReadsIt) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "rides a whole lap to make the lines: too slow under the sanitizer";
#endif
  TempDir home;
  const std::string env = "XDG_DATA_HOME='" + home.path + "' KR_HOME='" + std::string(KR_GAME_DIR) + "' ";
  const CommandResult made = run_command(
      env + "'" + krsim_path() + "' lines rabbithill --skill novice --laps 1 --robots 0", home.path);
  ASSERT_EQ(made.status, 0) << made.err;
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

}  // namespace
