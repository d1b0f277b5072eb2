// The main loop's state: view mode, pause, menus, the clocks and the
// frame-time statistics. One instance lives for the program's run.
#pragma once
#include <csignal>
#include <limits>
#include <vector>

#include "app/command_line.h"
#include "app/configured_settings.h"
#include "app/controls.h"
#include "app/track_list.h"
#include "config/configuration.h"
#include "pacing/frame_pacing.h"
#include "platform/input_devices.h"
#include "race/series.h"
#include "camera/camera_keys.h"
#include "session/slot_table.h"
#include "platform/units.h"

// Menu index of the chat line and of the quit confirmation.
constexpr int kChatMenu = 16;
constexpr int kQuitMenu = 18;

enum ViewMode {
  RiderView = 0,
  EditorView = 2,
  OrbitCamera = 3,
  TrackCamera = 4,
  TitleView = 5,
};

struct LoopState {
  ViewMode view = RiderView;
  bool paused = false;
  int menu = 0;       // -1: no menu open
  int menu_item = 0;  // selected item of the open menu
  // The open menu changed this frame: its further key events are not given
  // to the menus (the Enter that chose Quit must not also answer it).
  bool menu_changed = false;
  int watched_slot = 0;
  FrameTimes frames;
  double target_time = 0;     // sum of all frame advances
  double simulated_time = 0;  // advanced in whole steps
  double game_clock = 0;      // times the message lines
  unsigned next_screenshot = 0;  // 0: not yet known
  // The screenshot key was pressed: the next frame drawn is saved, read
  // before its buffers are swapped (after the swap they are undefined).
  bool screenshot_requested = false;
  bool pointer_drag = false;
  int pointer_x = 0, pointer_y = 0;  // as read at the last frame
  bool editor_bikes_placed = false;
  bool track_was_loaded = false;  // for the TitleView -> RiderView switch
  // --warp: the finished race's results are drawn in the next frame, after
  // which the next race starts.
  bool warp_results_drawn = false;
};

struct AxisHandle;

// A record the libraries point into once it is in use (the configuration's
// items are held by the menus and the bindings): assigning the App anew, as
// start-up and the tests do with `a = App()`, keeps it where and what it is.
template <class Record>
struct Pinned {
  Record record;
  Pinned() = default;
  Pinned(const Pinned&) {}
  Pinned& operator=(const Pinned&) { return *this; }
};

struct App {
  CommandLine options;
  LoopState loop;
  // The settings and setup tables and the graphics parameters, which the
  // configuration library reads and edits once app() has made them the
  // ones in use; and the typed copy of those the loop reads each frame.
  Pinned<Configuration> config;
  // What the input driver's roll call found, put in use with the
  // configuration.
  Pinned<InputDeviceRecord> input_devices;
  LoopSettings settings;
  // The player's twenty controls as the steps last read them.
  ControlState controls[kPlayerControlCount];
  // What the data set offers, listed at start-up: the tracks, the demos in
  // the home folder and the points series.
  std::vector<ListedName> tracks, demos;
  std::vector<Series> series;
  // The slot kinds the set-ups of a series event and of demo playback are
  // handed (the New Race menus fill the session's own table).
  SlotKinds series_kinds{}, playback_kinds{};
  // When the last chat line went, in game seconds (one each 2 s).
  double last_chat = -std::numeric_limits<double>::infinity();
  // When the game started (tarn_seconds), for the run time the menus show.
  double started_at = 0;
  // The camera keyframes the console adds and the track-camera view flies.
  CameraKeys camera_keys;
  bool fixed_files_ok = false;
  bool mmx = false;
  int debug_level = 0;
  bool have_window = false;
  bool model_shaders = false;  // the shader programs are built and used
  // "cursor-x" and "cursor-y", opened once the window exists.
  AxisHandle* pointer_axes[2] = {nullptr, nullptr};
};

// The program's own App. Its configuration is the one in use from before
// main() on, so every look-up of a setting finds the program's table.
App& app();

// The quit flag: set by the menus, the console or a signal; the loop tests
// it before every frame.
void request_quit();
bool quit_requested();
// SIGINT and SIGTERM set the quit flag, so the shutdown always runs.
void install_quit_signals();
