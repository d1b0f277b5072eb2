#include "app/app_state.h"

#include <csignal>
#include <cstdlib>

#include "platform/input_devices.h"

namespace {
volatile std::sig_atomic_t g_quit = 0;

void on_quit_signal(int) { g_quit = 1; }
}  // namespace

namespace {
App& made_program_app() {
  static App state;
  use_configuration(&state.config.record);
  use_input_devices(&state.input_devices.record);
  // Let go before the records go at the program's end.
  std::atexit([] {
    use_configuration(nullptr);
    use_input_devices(nullptr);
  });
  return state;
}
}  // namespace

App& app() {
  static App& state = made_program_app();
  return state;
}

namespace {
// Before any setting is looked up: the menus and bindings keep pointers to
// the items of the table in use.
[[maybe_unused]] const bool g_program_app_made = (app(), true);
}  // namespace

void request_quit() { g_quit = 1; }
bool quit_requested() { return g_quit != 0; }

void install_quit_signals() {
  struct sigaction action = {};
  action.sa_handler = on_quit_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A reader of the recorded video that goes away ends the recording (the
  // write fails and says so), not the game without its shutdown.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}
