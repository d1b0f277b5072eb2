// A series' standings: the file in the home folder that keeps every event
// run ("@" + file name + "_standings", one line of finishing positions per
// event), the round ranks and points they give, and the table the series
// screen shows.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "race/series.h"

// "@cup.series_standings".
std::string series_standings_name(const Series& series);

// The file's text: per completed event a line of every rider's 1-based
// position, "%d " each (robots in series order, the player last), then
// "\n".
std::string series_standings_text(const Series& series);

// The events a standings text records, at most one per event of the
// series. Reading stops at the first line that is not exactly one position
// in 1..riders for every rider. `whole` tells whether every line was taken.
struct StandingsRead {
  std::vector<std::vector<int>> finishes;  // 0-based, as Series keeps them
  bool whole = true;
};
StandingsRead parse_series_standings(std::string_view text, const Series& series);

// Reads the series' standings file into series.finishes. A missing file
// means no event is run yet; a short or damaged one counts the events it
// records whole. Returns false only when a file is there but could not be
// read whole (series.finishes then holds what could be taken).
bool load_series_standings(Series& series);

// Rewrites the standings file from series.finishes. The text goes to a
// temporary file that replaces the old one only once it is on disk; an old
// file holding lines this program could not read is kept first as
// "<name>.~N~". False, with a log line, when it could not be written.
bool save_series_standings(const Series& series);

// Reset Points: no event run. The old standings file is kept as
// "<name>.~N~" (nothing is lost), and none is left in its place. False,
// with a log line, when the old file could not be moved aside.
bool reset_series_points(Series& series);

// Per completed event, per rider, the 0-based position in the round that
// the event closes (by the round's summed moto points, higher first; a tie
// goes to the better finish in this moto, then to series order); -1 for an
// event that closes no round.
std::vector<std::vector<int>> series_round_ranks(const Series& series);

// Points for a position (0-based) in a table; 0 past its 40 places.
int series_points_at(const std::array<int, kSeriesPointPlaces>& table, int position);

// The rounds of a series: first and last event of each, in order. Events
// after the last one that closes a round form a round that never closes.
struct SeriesRound {
  int first = 0, last = 0;
  bool closes = false;  // its last event closes it
};
std::vector<SeriesRound> series_rounds(const Series& series);

// The standings as the series screen shows them.
struct SeriesTableRow {
  int rider = 0;      // index in series order (the player is robot_count())
  std::string plate;  // the plate shown: the robot's, or the player's own
  int total = 0;      // round points over every closed round
  // Per round of the series: "%d (%d)" for a one-moto round (points and
  // round position), "%d (%d-%d)" with each moto's finish for more motos,
  // "- (%d-)" while a round is part run, "" before it starts. Positions
  // are 1-based.
  std::vector<std::string> cells;
};
struct SeriesTable {
  // "Next Event: <event name>", or "<series name> Final Standings".
  std::string title;
  int rounds = 0;
  std::vector<SeriesTableRow> rows;  // by total, then by the latest round
};
SeriesTable series_table(const Series& series, const std::string& player_plate);

// Rounds are shown eight to a block, each block headed "No.", "Total" and
// "Rd %d" for its rounds.
constexpr int kRoundsPerBlock = 8;
// The table as rows of cells in blocks: the title alone, then per block of
// rounds a heading row ("No.", "Total", "Rd %d"...) and a row per rider
// (plate, total, the block's round cells).
std::vector<std::vector<std::string>> series_table_rows(const SeriesTable& table);
// The same as lines of text, columns padded to line up in a fixed-width
// font.
std::vector<std::string> series_table_lines(const SeriesTable& table);
