// The game plays a demo given on its command line: a race recorded by
// krsim loads its track, its riders replay it, and with --warp the replayed
// winner's finish starts the next race.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/test_env.h"
#include "tests/tools/krsim_support.h"

namespace {

constexpr int kPatienceSeconds = 120;

// The text of a JSON string or number field after `"key": ` from `from` on.
std::string json_field(const std::string& json, const std::string& key, size_t from = 0) {
  size_t at = json.find("\"" + key + "\": ", from);
  if (at == std::string::npos) return "";
  at += key.size() + 4;
  if (json[at] == '"') return json.substr(at + 1, json.find('"', at + 1) - at - 1);
  return json.substr(at, json.find_first_of(",}", at) - at);
}

TEST(GameDemo, ADemoOnTheCommandLineLoadsItsTrackAndItsRidersReplayTheRace) {
  TempDir scratch, krsim_home, game_home;
  const std::string demo = scratch.file("three.krdemo");
  CommandResult race = run_command("XDG_DATA_HOME='" + krsim_home.path + "' " + krsim_path() +
                                       " race --riders 3 --laps 1 --json --record '" + demo + "'",
                                   scratch.path);
  ASSERT_EQ(race.status, 0) << race.err;
  const size_t winner = race.out.find("\"position\": 1,");
  ASSERT_NE(winner, std::string::npos) << race.out;
  const std::string number = json_field(race.out, "number", winner);
  const double total = std::atof(json_field(race.out, "total_time_s", winner).c_str());
  ASSERT_EQ(json_field(race.out, "finished", winner), "true") << race.out;

  const std::string log_path = game_home.path + "/Kiwi Ridge/lastlog.txt";
  const std::string game = std::string(KR_GAME_DIR) + "/kiwiridge";
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("KR_HOME", KR_GAME_DIR, 1);
    setenv("XDG_DATA_HOME", game_home.path.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("TARN_LOGFILE");
    unsetenv("TARN_LOGFILE_FLAGS");
    unsetenv("TARN_OPTIONS");
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execl(game.c_str(), game.c_str(), "--warp", "--nosound", demo.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  // 100 steps a frame: the race's few minutes replay in seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kPatienceSeconds);
  bool over = false, exited = false;
  int status = 0;
  while (!over && !exited && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    over = slurp(log_path).find("] Race over: ") != std::string::npos;
    exited = waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!exited) {
    kill(pid, over ? SIGTERM : SIGKILL);
    waitpid(pid, &status, 0);
  }
  const std::string log = slurp(log_path);
  ASSERT_TRUE(over) << "no race finished within " << kPatienceSeconds << " s:\n" << log;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;

  const size_t playing = log.find("] Playing demo \"" + demo + "\" on rabbithill: 3 of 3 riders\n");
  const size_t finish = log.find("] Race over: number " + number + " first after ");
  ASSERT_NE(playing, std::string::npos) << log;
  ASSERT_NE(finish, std::string::npos) << "the recorded winner, number " << number << ", wins the replay:\n" << log;
  EXPECT_LT(playing, finish);
  // The replayed winner crosses the finish where the live one did, within
  // the few steps between recorded states.
  const double replayed = std::atof(log.c_str() + log.find("first after ", finish) + 12);
  EXPECT_NEAR(replayed, total, 0.1) << log.substr(finish, 120);
}

}  // namespace
