// What the menus ask of the rest of the game, as a table of operations:
// the game fills it at start-up, tests with fakes. Without one the null
// host answers: nothing starts, nothing is connected. The rides other than
// a race may be left null: their menus then say they are not available.
#pragma once
#include <string>
#include <vector>

// What the choosers list: a name (a track folder, a demo file) and the
// text shown for it.
struct MenuListEntry {
  std::string name, display;
};

struct MenuHost {
  // New Race's Start: sets up the race the settings describe (the forty
  // Gate kinds, Record Demo, Minutes, Laps, Robot Skill) on the selected
  // track, leaving a server first. False when the track does not load.
  bool (*start_race)();
  // The --rotate-lineup count.
  int (*rotate_lineup)();
  // Sets the quit flag.
  void (*quit)();
  // Asks the window for the selected video mode.
  void (*switch_video_mode)();
  // A bike setup item changed: the mechanic hands the setup to the watched
  // bike when it is the local player's.
  void (*setup_changed)();
  // A graphics item changed: the derived graphics parameters follow.
  void (*graphics_changed)();
  bool (*connected)();
  // Seconds since the program started (the main menu's notice).
  double (*run_seconds)();
  // Whether the shader path can be used, and the GL driver's vendor,
  // renderer and version.
  bool (*shaders_available)();
  std::string (*driver_info)();

  // Time Trial's Start on the selected track; false when it cannot start.
  bool (*start_time_trial)();
  // The demos of the home folder as they are now (name and display).
  std::vector<MenuListEntry> (*list_demos)();
  // Plays the demo, watched or raced against; false when it cannot.
  bool (*play_demo)(const std::string& name, bool race_against);
  // The points series by name, in the game's order.
  std::vector<std::string> (*series_names)();
  // A series' standings as lines of text, its "Next Event:" line first;
  // the cells of a table row are separated by tabs and drawn as columns.
  std::vector<std::string> (*series_lines)(int series);
  // Enter Next Event (practice false) or Practice Next Event.
  bool (*start_series_event)(int series, bool practice);
  // Reset Points.
  bool (*reset_series)(int series);

  // The chat line's Enter: runs a command ("/" or "\" first) or sends a
  // chat message. False when the line was not taken (an unknown command,
  // an empty line): it then stays on the chat line.
  bool (*chat_line)(const char* line);
};

// The null host.
MenuHost null_menu_host();
void set_menu_host(const MenuHost& host);
const MenuHost& menu_host();

std::vector<MenuListEntry>& menu_track_list();
std::vector<MenuListEntry>& menu_demo_list();
