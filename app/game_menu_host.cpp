/*
 * Builds the operation table the menus call into and installs it with set_menu_host. It starts
 * from the null host, so any operation not set here keeps the null host's version. Each set
 * operation is either a game call or a small lambda over the app state, the current session and
 * the series list. Rides started from New Race are unpaused in the rider view inside
 * start_race_from_settings; time trials, demos and series events get the same through show_ride.
 * After the host goes in, the menu's track and demo choosers are refilled from the track and demo
 * lists as they stand at that moment.
 */
#include "app/game_menu_host.h"

#include "app/app_state.h"
#include "app/configured_settings.h"
#include "app/console.h"
#include "app/ride_actions.h"
#include "app/series_actions.h"
#include "app/session_requests.h"
#include "app/track_list.h"
#include "config/config_file.h"
#include "session/session.h"
#include "session/session_setup.h"
#include "net/client.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/window.h"
#include "render/gl_extensions.h"
#include "ui/menu_host.h"

namespace {

// New Race's Start: the race the settings describe, after leaving a
// server as the shutdown does.
bool start_race_from_settings() {
  App& a = app();
  // A local race is set up only after any server connection has been told to end.
  if (server_connected()) send_disconnect();
  // The slots are filled before the request is built and before the rider count, which counts
  // every slot_table entry that is not EmptySlot after this call.
  new_race_slots(slot_table());
  const SessionRequest request = new_race_request(a.options, configured_track());
  int riders = 0;
  for (int kind : slot_table()) riders += kind != EmptySlot;
  tarn_log("New race on %s: %d riders, %d laps, %d minutes\n", request.track.c_str(), riders, request.laps,
           minutes_setting());
  // When setup fails the loop state is left as it was and false goes back to the menu.
  if (!session_setup(current_session(), request)) return false;
  // The watched slot is the one session setup chose, not the one watched before.
  a.loop.watched_slot = current_session().watched_slot;
  a.loop.view = RiderView;
  a.loop.paused = false;
  return true;
}

void switch_video_mode() {
  int width = configured_width(), height = configured_height();
  const bool windowed = windowed_mode();
  // Fullscreen replaces the configured size with the one fullscreen_size gives; windowed keeps the
  // configured width and height.
  if (!windowed) fullscreen_size(&width, &height);
  window_driver().change_mode(width, height, !windowed);
}

void graphics_changed() {
  apply_graphics_settings();
  // The command line overrides are applied after the graphics settings, so their values are the
  // last ones set.
  apply_command_line_overrides(app().options);
}

std::string driver_info() {
  const GlExtensions& g = gl_extensions();
  return "Driver info: " + g.vendor + " " + g.renderer + " " + g.version;
}

// The series of the Points Series menu by its place in the list; null for
// a place the list does not have.
Series* listed_series(int index) {
  std::vector<Series>& list = series_list();
  // A negative index or one past the end gives null, and every caller below treats null as nothing
  // to show or do.
  return index >= 0 && index < static_cast<int>(list.size()) ? &list[index] : nullptr;
}

// A ride started from a menu is shown at once.
bool show_ride(bool started) {
  if (started) {
    app().loop.view = RiderView;
    app().loop.paused = false;
  }
  // The result is passed on unchanged, so callers return whether the ride started.
  return started;
}

}  // namespace

void install_game_menu_host() {
  // run_seconds counts from this moment.
  app().started_at = tarn_seconds();
  MenuHost host = null_menu_host();
  host.start_race = start_race_from_settings;
  host.rotate_lineup = [] { return app().options.rotate_lineup; };
  host.quit = request_quit;
  host.switch_video_mode = switch_video_mode;
  host.setup_changed = [] { apply_player_setup(app().loop.watched_slot); };
  host.graphics_changed = graphics_changed;
  host.connected = server_connected;
  host.run_seconds = [] { return tarn_seconds() - app().started_at; };
  host.shaders_available = [] { return gl_extensions().vertex_shader && gl_extensions().fragment_shader; };
  host.driver_info = driver_info;
  host.start_time_trial = [] { return show_ride(start_time_trial(configured_track())); };
  host.list_demos = [] {
    std::vector<MenuListEntry> demos;
    for (const ListedName& d : home_demos()) demos.push_back({d.name, d.display});
    return demos;
  };
  host.play_demo = [](const std::string& name, bool race_against) {
    return show_ride(start_demo_playback(name, race_against));
  };
  host.series_names = [] {
    std::vector<std::string> names;
    for (const Series& s : series_list()) names.push_back(s.name);
    return names;
  };
  host.series_lines = [](int index) {
    Series* s = listed_series(index);
    std::vector<std::string> lines;
    // An unknown series index gives no lines.
    if (!s) return lines;
    // The menus draw a row's cells as columns: tabs between them.
    for (const std::vector<std::string>& row : series_table_rows(series_standings_table(*s))) {
      std::string line;
      // The first cell goes in without a tab because the line is still empty, so {"1","42","25"}
      // becomes "1\t42\t25".
      for (const std::string& cell : row) line += (line.empty() ? "" : "\t") + cell;
      lines.push_back(line);
    }
    return lines;
  };
  host.start_series_event = [](int index, bool practice) {
    Series* s = listed_series(index);
    // An unknown index returns false through the short circuit without starting anything.
    return s && show_ride(start_series_event(*s, practice));
  };
  host.reset_series = [](int index) {
    Series* s = listed_series(index);
    return s && reset_series(*s);
  };
  host.chat_line = [](const char* line) { return submit_chat_line(line) != 0; };
  set_menu_host(host);
  std::vector<MenuListEntry>& tracks = menu_track_list();
  // Clearing first means a second install replaces the lists instead of appending to them.
  tracks.clear();
  for (const ListedName& t : track_list()) tracks.push_back({t.name, t.display});
  std::vector<MenuListEntry>& demos = menu_demo_list();
  demos.clear();
  for (const ListedName& d : demo_list()) demos.push_back({d.name, d.display});
}
