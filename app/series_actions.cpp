/*
 * Carries out the series screens' actions on the series list kept in the app state. The event
 * start and the standings table both reload the standings file first, so each acts on what is on
 * disk now. An event start builds its request before disconnecting, so a series with no event left
 * leaves a server connection as it was.
 */
#include "app/series_actions.h"

#include "app/app_state.h"
#include "app/session_requests.h"
#include "app/track_list.h"
#include "config/bike_setup.h"
#include "session/session.h"
#include "session/session_series.h"
#include "files/data_files.h"
#include "net/client.h"

std::vector<Series>& series_list() { return app().series; }

void load_series_list(int debug_level) {
  SeriesLimits limits;
  for (const ListedName& t : track_list()) limits.tracks.push_back(t.name);
  limits.robot_numbers = roster_numbers();
  series_list() = load_series(data_file_names(), limits, debug_level);
}

bool start_series_event(Series& series, bool practice) {
  load_series_standings(series);
  SessionRequest request;
  if (!series_event_session_request(app().options, series, practice, app().series_kinds, &request)) return false;
  if (server_connected()) send_disconnect();
  if (!session_setup(current_session(), request)) return false;
  app().loop.watched_slot = current_session().watched_slot;
  return true;
}

bool reset_series(Series& series) { return reset_series_points(series); }

SeriesTable series_standings_table(Series& series) {
  load_series_standings(series);
  // The plate number from the bike setup marks the player's row.
  return series_table(series, setup_values().number);
}
