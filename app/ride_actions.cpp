/*
 * Starts the menu rides other than a race. Each starter leaves a connected server and builds a
 * request from the command-line options. It hands that request to session_setup on the current
 * session and, on success, points the loop's watched slot at the new session's. home_demos lists
 * the home demos for the chooser, and race_against_setting reads the Playback Mode choice.
 */
#include "app/ride_actions.h"

#include "app/app_state.h"
#include "app/session_requests.h"
#include "config/settings.h"
#include "session/session.h"
#include "session/session_setup.h"
#include "demo/demo.h"
#include "demo/demo_files.h"
#include "net/client.h"

namespace {

// The session just set up is the one the loop shows.
bool watch_new_session(bool set_up) {
  if (set_up) app().loop.watched_slot = current_session().watched_slot;
  return set_up;
}

}  // namespace

bool start_time_trial(const std::string& track) {
  if (server_connected()) send_disconnect();
  return watch_new_session(session_setup(current_session(), time_trial_request(app().options, track)));
}

std::vector<ListedName> home_demos() {
  std::vector<ListedName> list;
  constexpr std::string_view kPrefix = "@demos/", kExtension = ".krdemo";
  for (const std::string& file : home_demo_files())
    list.push_back({file, file.substr(kPrefix.size(), file.size() - kPrefix.size() - kExtension.size())});
  return list;
}

bool start_demo_playback(const std::string& demo, bool race_against) {
  if (server_connected()) send_disconnect();
  std::string track;
  // A demo that cannot be played says why and changes nothing.
  if (!open_demo_for_playback(demo.c_str(), &track)) return false;
  return watch_new_session(session_setup(current_session(), playback_request(app().options, race_against, app().playback_kinds)));
}

bool race_against_setting() {
  const SettingItem* mode = find_setting("playback_mode");
  // Choice index 1 is Race Against; a missing setting counts as Playback Only.
  return mode && mode->chosen == 1;
}
