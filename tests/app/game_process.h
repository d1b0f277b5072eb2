// Running the built game as a separate process, as a player would: its
// own home folder, its standard output and error in files, its exit
// status, and an X server of its own when a test needs a real one.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_env.h"

extern char** environ;

struct GameProcess {
  pid_t pid = -1;
  std::string stdout_path, stderr_path;
};

// Starts the game. env entries "NAME=value" replace the test's own and
// "NAME" alone removes it; TARN_LOGFILE* are always removed, so the log is
// the home folder's lastlog.txt.
inline GameProcess start_game_process(const TempDir& scratch, const std::vector<std::string>& args,
                                      const std::vector<std::string>& env,
                                      const std::string& game = KR_GAME_DIR "/kiwiridge") {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = name == "TARN_LOGFILE" || name == "TARN_LOGFILE_FLAGS";
    for (const std::string& o : env) replaced |= o.substr(0, o.find('=')) == name;
    if (!replaced) environment.push_back(entry);
  }
  for (const std::string& o : env)
    if (o.find('=') != std::string::npos) environment.push_back(o);
  GameProcess g;
  g.stdout_path = scratch.file("stdout");
  g.stderr_path = scratch.file("stderr");
  std::string program = game;
  std::vector<std::string> arg_copy = args;
  std::vector<char*> argv{program.data()};
  for (std::string& a : arg_copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  g.pid = fork();
  if (g.pid == 0) {
    int out = open(g.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(g.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return g;
}

// The exit status, or -1 when the game had not ended after the patience
// (it is killed then) or died of a signal.
inline int wait_for_game(const GameProcess& g, int patience_seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(patience_seconds);
  int status = 0;
  while (waitpid(g.pid, &status, WNOHANG) != g.pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(g.pid, SIGKILL);
      waitpid(g.pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starting the game, loading the track and setting the race up take a
// while, more so under the sanitizers.
constexpr int kGamePatience = 120;

struct GameRun {
  int status = -1;
  std::string out, err, log;
};

// Runs the game headless with a private home folder whose configuration
// starts with these lines, until it quits by itself. env entries replace
// the defaults of the same name.
inline GameRun run_game(const std::vector<std::string>& args, const std::string& config,
                        const std::vector<std::string>& env = {}) {
  TempDir scratch, xdg;
  const std::string home = xdg.path + "/Kiwi Ridge/";
  xdg.write("Kiwi Ridge/config", config);
  std::vector<std::string> environment = {"KR_HOME=" KR_GAME_DIR, "XDG_DATA_HOME=" + xdg.path,
                                          "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "TARN_OPTIONS"};
  for (const std::string& e : env) {
    const std::string name = e.substr(0, e.find('='));
    for (std::string& d : environment)
      if (d.substr(0, d.find('=')) == name) d = e;
    if (std::find(environment.begin(), environment.end(), e) == environment.end()) environment.push_back(e);
  }
  GameProcess g = start_game_process(scratch, args, environment);
  GameRun r;
  r.status = wait_for_game(g, kGamePatience);
  r.out = slurp(g.stdout_path);
  r.err = slurp(g.stderr_path);
  r.log = slurp(home + "lastlog.txt");
  return r;
}

// A line of the log, after its time stamp.
inline bool logged(const GameRun& r, const std::string& line) { return r.log.find("] " + line) != std::string::npos; }

// An X server (Xvfb) on a display number it picks itself, stopped when the
// object goes. display is empty when it did not start.
struct XServer {
  pid_t pid = -1;
  std::string display;  // ":N"
  std::string failure;

  XServer(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) {
      failure = "no pipe";
      return;
    }
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes its display number once it takes connections.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      failure = "Xvfb did not start (is the xvfb package installed?)";
      stop();
      return;
    }
    display = ":" + number;
  }
  ~XServer() { stop(); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  void stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
    pid = -1;
  }
};
