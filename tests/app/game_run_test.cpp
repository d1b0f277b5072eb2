// Runs the built game as a separate process, as a player would.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_env.h"

extern char** environ;

namespace {

constexpr int kPatienceSeconds = 20;

struct Game {
  pid_t pid = -1;
  std::string stderr_path, stdout_path;
  bool ended = false;
  int status = 0;
};

// True once the game has ended (reaped once, remembered after).
bool ended(Game& g) {
  if (!g.ended && waitpid(g.pid, &g.status, WNOHANG) == g.pid) g.ended = true;
  return g.ended;
}

// Starts the game with these arguments; env entries "NAME=value" replace
// the test's own, "NAME" alone removes it.
Game start_game(const TempDir& scratch, const std::vector<std::string>& args,
                const std::vector<std::string>& env) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& o : env) replaced |= o.substr(0, o.find('=')) == name;
    if (!replaced && name != "TARN_LOGFILE" && name != "TARN_LOGFILE_FLAGS") environment.push_back(entry);
  }
  for (const std::string& o : env)
    if (o.find('=') != std::string::npos) environment.push_back(o);

  Game g;
  g.stderr_path = scratch.file("stderr.txt");
  g.stdout_path = scratch.file("stdout.txt");
  std::string program = KR_GAME_DIR "/kiwiridge";
  std::vector<char*> argv{program.data()};
  std::vector<std::string> arg_copy = args;
  for (std::string& a : arg_copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  g.pid = fork();
  if (g.pid == 0) {
    int err = open(g.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int out = open(g.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_RDWR);
    dup2(err, 2);
    dup2(out, 1);
    dup2(null, 0);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return g;
}

bool wait_for(const std::function<bool()>& ready) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kPatienceSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The exit status, or -1 when the game had to be killed or died of a
// signal.
int finish(Game& g) {
  if (!wait_for([&] { return ended(g); })) {
    kill(g.pid, SIGKILL);
    waitpid(g.pid, &g.status, 0);
    return -1;
  }
  return WIFEXITED(g.status) ? WEXITSTATUS(g.status) : -1;
}

TEST(GameRun, WithoutGameDataSaysSoAndExitsZero) {
  TempDir scratch, empty_data, xdg;
  Game g = start_game(scratch, {},
                      {"KR_HOME=" + empty_data.path, "XDG_DATA_HOME=" + xdg.path, "SDL_VIDEODRIVER=offscreen",
                       "SDL_AUDIODRIVER=dummy"});
  EXPECT_EQ(finish(g), 0);
  EXPECT_NE(slurp(g.stderr_path).find("Can't find game data"), std::string::npos) << slurp(g.stderr_path);
}

// With or without game data, --help prints the usage on standard output
// and exits 0 before making a home folder.
TEST(GameRun, HelpPrintsTheUsageAndExitsZero) {
  for (const char* data : {KR_GAME_DIR, ""}) {
    TempDir scratch, xdg, empty_data;
    SCOPED_TRACE(data[0] ? "with game data" : "without");
    Game g = start_game(scratch, {"--help"},
                        {std::string("KR_HOME=") + (data[0] ? data : empty_data.path.c_str()),
                         "XDG_DATA_HOME=" + xdg.path, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(finish(g), 0);
    const std::string out = slurp(g.stdout_path);
    EXPECT_EQ(out.rfind("usage: kiwiridge ", 0), 0u) << out;
    EXPECT_NE(out.find("\n  --track NAME "), std::string::npos) << out;
    EXPECT_EQ(slurp(g.stderr_path), "");
    EXPECT_FALSE(file_exists(xdg.path + "/Kiwi Ridge/lastlog.txt"));
  }
}

TEST(GameRun, MissingTrailingValueIsABadArgument) {
  TempDir scratch, xdg;
  Game g = start_game(scratch, {"--texture-detail"},
                      {"KR_HOME=" KR_GAME_DIR, "XDG_DATA_HOME=" + xdg.path, "SDL_VIDEODRIVER=offscreen",
                       "SDL_AUDIODRIVER=dummy"});
  EXPECT_EQ(finish(g), 1);
  EXPECT_NE(slurp(g.stderr_path).find("Bad arg for --texture-detail\n"), std::string::npos)
      << slurp(g.stderr_path);
}

// A script that cannot be played is a bad argument: said, exit 1, and no
// home folder made.
TEST(GameRun, AnInputScriptThatCannotBePlayedIsRefusedAtOnce) {
  TempDir scratch, xdg;
  const std::string bad = scratch.write("bad.txt", "15 x down\n16 warp drive down\n");
  const struct {
    std::string path;
    const char* message;
  } cases[] = {
      {bad, " line 2: no key or mouse button is called \"warp drive\""},
      {scratch.path + "/missing.txt", "Can't read the input script"},
  };
  for (const auto& c : cases) {
    Game g = start_game(scratch, {"--track", "rabbithill", "--input-script", c.path},
                        {"KR_HOME=" KR_GAME_DIR, "XDG_DATA_HOME=" + xdg.path, "SDL_VIDEODRIVER=offscreen",
                         "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(finish(g), 1);
    EXPECT_NE(slurp(g.stderr_path).find(c.message), std::string::npos) << slurp(g.stderr_path);
    EXPECT_FALSE(file_exists(xdg.path + "/Kiwi Ridge"));
  }
}

TEST(GameRun, TerminationRunsTheShutdownAndWritesTheConfiguration) {
  TempDir scratch, xdg;
  std::string home = xdg.path + "/Kiwi Ridge/";
  Game g = start_game(scratch, {},
                      {"KR_HOME=" KR_GAME_DIR, "XDG_DATA_HOME=" + xdg.path, "SDL_VIDEODRIVER=offscreen",
                       "SDL_AUDIODRIVER=dummy"});
  bool started = wait_for([&] {
    return slurp(home + "lastlog.txt").find("TARN 0.31") != std::string::npos ||
           ended(g);
  });
  ASSERT_TRUE(started) << "no log after " << kPatienceSeconds << " s";
  // Let start-up reach the loop before asking it to stop.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  kill(g.pid, SIGTERM);
  EXPECT_EQ(finish(g), 0) << slurp(g.stderr_path) << slurp(home + "lastlog.txt");
  EXPECT_TRUE(file_exists(home + "config")) << slurp(home + "lastlog.txt");
  EXPECT_NE(slurp(home + "config").find("track=rabbithill\n"), std::string::npos);
}

// Starts the game with the shipped data and a private home folder, lets it
// reach its loop and stops it with SIGTERM; returns the exit status.
int run_and_terminate(const TempDir& scratch, const TempDir& xdg) {
  std::string home = xdg.path + "/Kiwi Ridge/";
  // The log of an earlier run would say "started" at once, and the signal
  // would then come before this run had set its handlers.
  std::remove((home + "lastlog.txt").c_str());
  Game g = start_game(scratch, {},
                      {"KR_HOME=" KR_GAME_DIR, "XDG_DATA_HOME=" + xdg.path, "SDL_VIDEODRIVER=offscreen",
                       "SDL_AUDIODRIVER=dummy"});
  wait_for([&] { return slurp(home + "lastlog.txt").find("TARN 0.31") != std::string::npos || ended(g); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(g.pid, SIGTERM);
  return finish(g);
}

TEST(GameRun, DamagedConfigurationKeepsItsGoodSettingsAndSettlesInOneRun) {
  TempDir scratch, xdg;
  std::string home = xdg.path + "/Kiwi Ridge/";
  std::string damaged = "laps=7\n" + std::string(5000, 'x') + "=1\nno equals sign here\n" +
                        std::string("\x01\xff\x00\x7f=3\n", 7) + "video_mode=Windowed\r\n" +
                        "fov = 90\nlaps=9\nunknown_key=1\nfov=95\n";
  std::string path = home + "config";
  std::string dir = home.substr(0, home.size() - 1);
  std::system(("mkdir -p '" + dir + "'").c_str());
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(damaged.data(), 1, damaged.size(), f);
    std::fclose(f);
  }
  ASSERT_EQ(run_and_terminate(scratch, xdg), 0);
  std::string first = slurp(path);
  EXPECT_NE(first.find("\nlaps=9.000000\n"), std::string::npos) << first;
  EXPECT_NE(first.find("\nfov=95.000000\n"), std::string::npos);
  EXPECT_NE(first.find("\nvideo_mode=Windowed\n"), std::string::npos);
  EXPECT_EQ(first.find("unknown_key"), std::string::npos);
  // Every key once.
  std::vector<std::string> keys;
  for (size_t at = 0; at < first.size();) {
    size_t end = first.find('\n', at);
    std::string line = first.substr(at, end - at);
    keys.push_back(line.substr(0, line.find('=')));
    at = end == std::string::npos ? first.size() : end + 1;
  }
  std::vector<std::string> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(keys.front(), "xres");
  // A second run writes the same file byte for byte.
  ASSERT_EQ(run_and_terminate(scratch, xdg), 0);
  EXPECT_EQ(slurp(path), first);
}

// The names of the game's threads, from /proc.
std::vector<std::string> thread_names(pid_t pid) {
  std::vector<std::string> names;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::string name = slurp(tasks + "/" + e->d_name + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    names.push_back(name);
  }
  closedir(dir);
  return names;
}

bool has_audio_thread(const std::vector<std::string>& names) {
  // SDL names the thread that runs a playback device's callback.
  return std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.rfind("SDLAudio", 0) == 0; });
}

// What a run with a track did about sound: the log, the threads seen while
// the robot rode, and the exit status.
struct SoundRun {
  std::string log;
  std::vector<std::string> threads;
  int status = -1;
  bool reached_loop = false;
};

// `ridden`, when given, says when the ride has gone on long enough to stop
// it; without, half a second of riding is enough to see the threads.
SoundRun run_with_sound_settings(const std::vector<std::string>& args, const std::vector<std::string>& env,
                                 const std::function<bool()>& ridden = nullptr) {
  TempDir scratch, xdg;
  const std::string log_path = xdg.path + "/Kiwi Ridge/lastlog.txt";
  std::vector<std::string> environment = {"KR_HOME=" KR_GAME_DIR, "XDG_DATA_HOME=" + xdg.path,
                                          "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "TARN_OPTIONS"};
  for (const std::string& e : env) {
    const std::string name = e.substr(0, e.find('='));
    environment.erase(std::remove_if(environment.begin(), environment.end(),
                                     [&](const std::string& o) { return o.substr(0, o.find('=')) == name; }),
                      environment.end());
    environment.push_back(e);
  }
  std::vector<std::string> all_args = {"--debug", "--track", "rabbithill"};
  all_args.insert(all_args.end(), args.begin(), args.end());
  Game g = start_game(scratch, all_args, environment);
  SoundRun r;
  // The session is set up after the audio, just before the loop.
  r.reached_loop = wait_for([&] {
    return slurp(log_path).find("Working set left to the system") != std::string::npos || ended(g);
  }) && !ended(g);
  if (r.reached_loop) {
    if (ridden) {
      wait_for([&] { return ridden() || ended(g); });
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    r.threads = thread_names(g.pid);
    r.reached_loop = !ended(g);
    kill(g.pid, SIGTERM);
  }
  r.status = finish(g);
  r.log = slurp(log_path) + slurp(g.stderr_path);
  return r;
}

bool logged(const SoundRun& r, const char* line) { return r.log.find(std::string("] ") + line) != std::string::npos; }

TEST(GameSound, TheDummyDeviceOpensAndPlaysWhileTheRobotRides) {
  const SoundRun r = run_with_sound_settings({}, {});
  ASSERT_TRUE(r.reached_loop) << r.log;
  EXPECT_EQ(r.status, 0) << r.log;
  for (const char* line : {"Opening waveOut audio...\n", "Found a dummy\n", "Audio opened!\n", "Left the main loop\n",
                           "Closing audio\n", "Audio thread end\n"})
    EXPECT_TRUE(logged(r, line)) << line << r.log;
  EXPECT_FALSE(logged(r, "Running without sound\n"));
  EXPECT_TRUE(has_audio_thread(r.threads));
  // Closed after the loop, before the log ends.
  EXPECT_LT(r.log.find("Left the main loop"), r.log.find("Closing audio"));
}

// The loop mixes the robot's engine under the open menu into the file,
// one block of 690 stereo samples a step, instead of a device. The game is
// stopped once the file holds a sound (the first blocks may be silent, and
// a busy machine takes long to reach them), however long that takes.
TEST(GameSound, RecordAudioWritesTheEnginesABlockAStep) {
  TempDir out;
  const std::string file = out.file("engine.raw");
  const auto heard = [&] { return slurp(file).find_first_not_of('\x80') != std::string::npos; };
  const SoundRun r = run_with_sound_settings({"--record-audio", file}, {}, heard);
  ASSERT_TRUE(r.reached_loop) << r.log;
  EXPECT_EQ(r.status, 0) << r.log;
  EXPECT_TRUE(logged(r, "Opening readback audio...\n")) << r.log;
  EXPECT_FALSE(logged(r, "Opening waveOut audio...\n")) << r.log;
  EXPECT_FALSE(has_audio_thread(r.threads));
  const std::string samples = slurp(file);
  ASSERT_GT(samples.size(), 0u);
  EXPECT_EQ(samples.size() % 1380, 0u);
  EXPECT_NE(samples.find_first_not_of('\x80'), std::string::npos) << "the engine is heard";
}

TEST(GameSound, NosoundOpensNoDeviceAndStartsNoMixer) {
  const SoundRun r = run_with_sound_settings({"--nosound"}, {});
  ASSERT_TRUE(r.reached_loop) << r.log;
  EXPECT_EQ(r.status, 0) << r.log;
  EXPECT_TRUE(logged(r, "Left the main loop\n")) << r.log;
  for (const char* line : {"Opening waveOut audio...\n", "Audio opened!\n", "Closing audio\n"})
    EXPECT_FALSE(logged(r, line)) << line << r.log;
  EXPECT_FALSE(has_audio_thread(r.threads));
  ASSERT_FALSE(r.threads.empty());
}

// An audio start that fails, for each way it can: the game says so in the
// log, stays silent and runs its loop to the end.
TEST(GameSound, AFailedAudioStartLeavesTheGameSilentAndRunning) {
  TempDir unwritable_parent;
  struct Case {
    std::vector<std::string> args, env;
    const char* why;  // the driver's own line
  } cases[] = {
      {{}, {"SDL_AUDIODRIVER=nonexistent"}, "No audio device\n"},
      {{}, {"TARN_OPTIONS=[waveout:off]"}, "No audio driver enabled\n"},
      {{"--record-audio", unwritable_parent.path + "/no/such/folder/engine.raw"}, {}, "Can't open "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const SoundRun r = run_with_sound_settings(c.args, c.env);
    ASSERT_TRUE(r.reached_loop) << r.log;
    EXPECT_EQ(r.status, 0) << r.log;
    EXPECT_TRUE(logged(r, c.why)) << r.log;
    EXPECT_TRUE(logged(r, "Left the main loop\n")) << r.log;
    EXPECT_FALSE(logged(r, "Audio opened!\n")) << r.log;
    EXPECT_FALSE(has_audio_thread(r.threads));
  }
}

}  // namespace
