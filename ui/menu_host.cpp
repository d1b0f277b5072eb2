/*
 * Holds the one process-wide MenuHost the menus call through; it starts as the null host, and
 * set_menu_host replaces it by copying the whole table. The track and demo lists the choosers read
 * also live here, each a function-local static created on first use.
 */
#include "ui/menu_host.h"

namespace {

MenuHost& host_slot() {
  static MenuHost host = null_menu_host();
  return host;
}

}  // namespace

// The required operations answer false, zero or empty, and the optional ones stay null, so
// menu_notes reports them as not available.
MenuHost null_menu_host() {
  return {
      .start_race = [] { return false; },
      .rotate_lineup = [] { return 0; },
      .quit = [] {},
      .switch_video_mode = [] {},
      .setup_changed = [] {},
      .graphics_changed = [] {},
      .connected = [] { return false; },
      .run_seconds = [] { return 0.0; },
      .shaders_available = [] { return false; },
      .driver_info = [] { return std::string(); },
      .start_time_trial = nullptr,
      .list_demos = nullptr,
      .play_demo = nullptr,
      .series_names = nullptr,
      .series_lines = nullptr,
      .start_series_event = nullptr,
      .reset_series = nullptr,
      .chat_line = nullptr,
  };
}

void set_menu_host(const MenuHost& host) { host_slot() = host; }
const MenuHost& menu_host() { return host_slot(); }

std::vector<MenuListEntry>& menu_track_list() {
  static std::vector<MenuListEntry> list;
  return list;
}

std::vector<MenuListEntry>& menu_demo_list() {
  static std::vector<MenuListEntry> list;
  return list;
}
