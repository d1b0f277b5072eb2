/*
 * Keeps a series' finishing positions in a standings file and turns them into round standings.
 * Each run event is one line of 1-based positions, one per rider. Reading keeps the events before
 * the first damaged line. Saving writes a temporary file, syncs it, moves a damaged old file to a
 * numbered backup and renames the new one into place. series_rounds splits the events into rounds,
 * series_round_ranks ranks the riders at each round's last moto, and series_table,
 * series_table_rows and series_table_lines build the totals, the cells and the padded text lines
 * from those.
 */
#include "race/series_standings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "files/file_sync.h"
#include "files/data_files.h"
#include "files/data_limits.h"
#include "files/file_stream.h"
#include "platform/log.h"

namespace {

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The standings file in the home folder, or "" without one.
std::string home_path(const Series& s) {
  const char* home = home_folder();
  return home ? std::string(home) + s.file_name + "_standings" : std::string();
}

// Moves the file to the first free "<path>.~N~"; false when it cannot.
bool move_to_backup(const std::string& path) {
  // Example: with "<path>.~1~" already present, the file becomes "<path>.~2~". A rename that fails
  // ends the search rather than trying the next number.
  for (int n = 1; n <= 9999; ++n) {
    const std::string backup = path + ".~" + std::to_string(n) + "~";
    if (file_exists(backup)) continue;
    if (std::rename(path.c_str(), backup.c_str()) == 0) return true;
    tarn_log("Can't keep \"%s\" as \"%s\": %s\n", path.c_str(), backup.c_str(), std::strerror(errno));
    return false;
  }
  tarn_log("Can't keep \"%s\": every backup name is taken\n", path.c_str());
  return false;
}

// One line of positions: exactly `riders` numbers in 1..riders.
bool parse_line(std::string_view line, int riders, std::vector<int>& out) {
  out.clear();
  size_t at = 0;
  while (true) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    // Blanks, tabs and carriage returns separate the numbers, so a line ending in CR LF still
    // reads. Example: "2 1 3\r" with 3 riders gives 1, 0, 2.
    if (at >= line.size()) break;
    const size_t begin = at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    // Digits only, and few enough that the value cannot overflow.
    if (at == begin || at - begin > 6) return false;
    if (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') return false;
    const int v = std::atoi(std::string(line.substr(begin, at - begin)).c_str());
    // A value outside 1..riders, or one value more than riders, fails the line; too few fail at
    // the end, and an empty line gives none and fails.
    if (v < 1 || v > riders || static_cast<int>(out.size()) >= riders) return false;
    out.push_back(v - 1);
  }
  return static_cast<int>(out.size()) == riders;
}

// What a rider's finish in an event scores.
int moto_score(const SeriesEvent& e, int finish) { return series_points_at(e.moto_points, finish); }

std::string cell_text(const Series& s, const SeriesRound& round, const std::vector<std::vector<int>>& ranks,
                      int rider) {
  // run counts the round's motos already run; it is 0 or less for a round not yet reached.
  const int run = std::min(s.completed(), round.last + 1) - round.first;
  if (run <= 0) return "";
  const int motos = round.last - round.first + 1;
  std::string finishes;
  for (int e = round.first; e < round.first + run; ++e) {
    if (e > round.first) finishes += '-';
    finishes += std::to_string(s.finishes[e][rider] + 1);
  }
  const bool closed = round.closes && run == motos;
  // A round still running, or one that closes no round, shows "- (" then each finish and a
  // trailing "-", for example "- (2-5-)".
  if (!closed) return "- (" + finishes + "-)";
  const int rank = ranks[round.last][rider];
  const int points = series_points_at(s.events[round.last].round_points, rank);
  // A round of one moto shows its round position; a longer one each finish.
  if (motos == 1) return std::to_string(points) + " (" + std::to_string(rank + 1) + ")";
  return std::to_string(points) + " (" + finishes + ")";
}

std::string padded(const std::string& text, size_t width) {
  // Every cell gets at least one blank after it: "7" at width 3 becomes "7" followed by three
  // blanks.
  return text.size() >= width ? text + " " : text + std::string(width - text.size() + 1, ' ');
}

}  // namespace

std::string series_standings_name(const Series& s) { return "@" + s.file_name + "_standings"; }

int series_points_at(const std::array<int, kSeriesPointPlaces>& table, int position) {
  return position >= 0 && position < kSeriesPointPlaces ? table[position] : 0;
}

std::string series_standings_text(const Series& s) {
  std::string out;
  for (const std::vector<int>& event : s.finishes) {
    // Positions are written 1-based, each followed by a blank, one line per event.
    for (int f : event) out += std::to_string(f + 1) + " ";
    out += "\n";
  }
  return out;
}

StandingsRead parse_series_standings(std::string_view text, const Series& s) {
  StandingsRead read;
  std::vector<int> line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    // A line beyond the series' event count, or one that fails to parse, clears whole and stops
    // the read; the lines before it are kept. A final newline adds no empty line, because at then
    // reaches the text's end.
    if (static_cast<int>(read.finishes.size()) >= static_cast<int>(s.events.size()) ||
        !parse_line(text.substr(at, end - at), s.rider_count(), line)) {
      read.whole = false;
      return read;
    }
    read.finishes.push_back(line);
    at = end + 1;
  }
  return read;
}

bool load_series_standings(Series& s) {
  s.finishes.clear();
  const std::string name = series_standings_name(s);
  DataFilePtr f(open_data_file(name.c_str(), "rb"));
  // The finishes were cleared above, so a missing file leaves no event run.
  if (!f) return true;  // no event run yet
  std::string text;
  if (!read_rest_of_data_file(f.get(), name.c_str(), text, kSeriesStandingsCap)) {
    tarn_log("Can't read the standings of %s; no event counts as run\n", s.file_name.c_str());
    return false;
  }
  StandingsRead read = parse_series_standings(text, s);
  s.finishes = std::move(read.finishes);
  if (!read.whole)
    tarn_log("The standings of %s are damaged after %d events; those count\n", s.file_name.c_str(), s.completed());
  return read.whole;
}

bool save_series_standings(const Series& s) {
  const std::string path = home_path(s);
  if (path.empty()) {
    tarn_log("Can't write the standings of %s: no home folder\n", s.file_name.c_str());
    return false;
  }
  const std::string temporary = path + ".tmp";
  const std::string text = series_standings_text(s);
  // Lines this program could not read stay in a backup.
  bool damaged = false;
  // The old file is read by its home path. If it cannot be read or parsed in full, it is moved
  // aside before the replacement.
  if (file_exists(path)) {
    std::string old;
    damaged = !read_whole_data_file(path.c_str(), old, kSeriesStandingsCap) || !parse_series_standings(old, s).whole;
  }
  DataFile* f = open_data_file(temporary.c_str(), "wb");
  if (!f) {
    tarn_log("Can't write the standings \"%s\": %s\n", temporary.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = write_block(f, text.data(), text.size()) == text.size();
  ok = flush_data_file(f) == 0 && ok;
  close_data_file(f);
  if (!ok || !sync_file(temporary)) {
    tarn_log("Can't write the standings \"%s\"\n", temporary.c_str());
    std::remove(temporary.c_str());
    return false;
  }
  // The backup is taken only after the new text is synced, so a failed write leaves the old file
  // in place.
  if (damaged && !move_to_backup(path)) {
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    tarn_log("Can't replace the standings \"%s\": %s\n", path.c_str(), std::strerror(errno));
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

bool reset_series_points(Series& s) {
  const std::string path = home_path(s);
  // Without a home folder there is no file to move, and only the memory is cleared.
  if (!path.empty() && file_exists(path) && !move_to_backup(path)) return false;
  s.finishes.clear();
  return true;
}

std::vector<SeriesRound> series_rounds(const Series& s) {
  std::vector<SeriesRound> rounds;
  int first = 0;
  for (int e = 0; e < static_cast<int>(s.events.size()); ++e) {
    // Example: events with ends_round false, true, false, false, true, false give rounds 0..1 and
    // 2..4, which close, then 5..5, which does not.
    if (!s.events[e].ends_round()) continue;
    rounds.push_back({first, e, true});
    first = e + 1;
  }
  if (first < static_cast<int>(s.events.size())) rounds.push_back({first, static_cast<int>(s.events.size()) - 1, false});
  return rounds;
}

std::vector<std::vector<int>> series_round_ranks(const Series& s) {
  const int riders = s.rider_count();
  std::vector<std::vector<int>> ranks(s.completed(), std::vector<int>(riders, -1));
  std::vector<long> sums(riders, 0);
  for (int e = 0; e < s.completed() && e < static_cast<int>(s.events.size()); ++e) {
    const SeriesEvent& event = s.events[e];
    const std::vector<int>& finish = s.finishes[e];
    // Sums run from each round's first moto and are reset when it closes. Only a closing event's
    // line gets ranks; the other lines stay -1.
    for (int r = 0; r < riders; ++r) sums[r] += moto_score(event, finish[r]);
    if (!event.ends_round()) continue;
    std::vector<int> order(riders);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      // A higher round sum ranks first. Riders level on points are ordered by their finish in the
      // closing moto, and the stable sort keeps series order after that.
      if (sums[a] != sums[b]) return sums[a] > sums[b];
      return finish[a] < finish[b];
    });
    for (int place = 0; place < riders; ++place) ranks[e][order[place]] = place;
    std::fill(sums.begin(), sums.end(), 0);
  }
  return ranks;
}

SeriesTable series_table(const Series& s, const std::string& player_plate) {
  SeriesTable t;
  if (s.all_run())
    t.title = s.name.substr(0, 900) + " Final Standings";
  else
    t.title = "Next Event: " + s.events[s.completed()].name.substr(0, 900);
  const std::vector<SeriesRound> rounds = series_rounds(s);
  const std::vector<std::vector<int>> ranks = series_round_ranks(s);
  t.rounds = static_cast<int>(rounds.size());
  // The latest closed round orders riders of equal totals.
  int latest = -1;
  for (const SeriesRound& r : rounds)
    if (r.closes && r.last < s.completed()) latest = r.last;
  for (int rider = 0; rider < s.rider_count(); ++rider) {
    SeriesTableRow row;
    row.rider = rider;
    row.plate = rider == s.player_index() ? player_plate : std::to_string(s.rider_numbers[rider]);
    for (const SeriesRound& r : rounds) {
      if (r.closes && r.last < s.completed())
        row.total += series_points_at(s.events[r.last].round_points, ranks[r.last][rider]);
      row.cells.push_back(cell_text(s, r, ranks, rider));
    }
    t.rows.push_back(std::move(row));
  }
  std::stable_sort(t.rows.begin(), t.rows.end(), [&](const SeriesTableRow& a, const SeriesTableRow& b) {
    if (a.total != b.total) return a.total > b.total;
    // Equal totals fall back to the latest closed round's rank; with none, the stable sort keeps
    // series order, player last.
    if (latest >= 0) return ranks[latest][a.rider] < ranks[latest][b.rider];
    return false;
  });
  return t;
}

std::vector<std::vector<std::string>> series_table_rows(const SeriesTable& t) {
  std::vector<std::vector<std::string>> rows{{t.title}};
  // A table with no rounds still shows who rides.
  const int blocks = std::max(1, (t.rounds + kRoundsPerBlock - 1) / kRoundsPerBlock);
  for (int b = 0; b < blocks; ++b) {
    const int first = b * kRoundsPerBlock, last = std::min(t.rounds, first + kRoundsPerBlock);
    std::vector<std::string> head{"No.", "Total"};
    for (int r = first; r < last; ++r) head.push_back("Rd " + std::to_string(r + 1));
    rows.push_back(std::move(head));
    for (const SeriesTableRow& row : t.rows) {
      std::vector<std::string> cells{row.plate, std::to_string(row.total)};
      for (int r = first; r < last; ++r) cells.push_back(row.cells[r]);
      rows.push_back(std::move(cells));
    }
  }
  return rows;
}

std::vector<std::string> series_table_lines(const SeriesTable& t) {
  const std::vector<std::vector<std::string>> rows = series_table_rows(t);
  // Column widths: the plate, the total, then every round's cell alike.
  size_t plate_width = 3, total_width = 5, cell_width = 5;
  // Widths start at 3, 5 and 5 and grow to the longest text in each column, headers included,
  // title excluded.
  for (size_t i = 1; i < rows.size(); ++i)
    for (size_t c = 0; c < rows[i].size(); ++c) {
      size_t& w = c == 0 ? plate_width : c == 1 ? total_width : cell_width;
      w = std::max(w, rows[i][c].size());
    }
  std::vector<std::string> lines{rows[0][0]};
  for (size_t i = 1; i < rows.size(); ++i) {
    std::string line;
    for (size_t c = 0; c < rows[i].size(); ++c)
      line += padded(rows[i][c], c == 0 ? plate_width : c == 1 ? total_width : cell_width);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}
