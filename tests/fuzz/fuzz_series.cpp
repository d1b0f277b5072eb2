// Points series: the input's first byte chooses the file, the rest is its
// text. Variant 0: a ".series" file, which either is refused or gives a
// series that only names installed tracks and roster robots, with every
// number in its bounds. Variant 1: the standings file of a fixed series of
// three robots and five events, read from the data folders: whatever it
// holds, every event taken has a place in range for every rider, the table
// ranks each closed round's riders once, and what is written reads back
// the same.
#include <algorithm>
#include <set>
#include <string>

#include "race/series.h"
#include "race/series_standings.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

SeriesLimits limits() {
  SeriesLimits l;
  l.tracks = {"rabbithill", "gullyrun"};
  for (int n = 20; n < 100; ++n) l.robot_numbers.push_back(n);
  return l;
}

Series fixed_series() {
  Series s;
  s.name = "Fuzz Cup";
  s.file_name = "fuzz.series";
  s.rider_numbers = {20, 31, 42};
  const bool closes[] = {false, true, true, false, true};
  for (bool c : closes) {
    SeriesEvent e;
    e.name = "Moto";
    e.track = "rabbithill";
    e.laps = 1;
    for (int i = 0; i < kSeriesPointPlaces; ++i) e.moto_points[i] = 40 - i;
    if (c) e.round_points = e.moto_points;
    s.events.push_back(e);
  }
  return s;
}

void check_series(const Series& s, const SeriesLimits& l) {
  fuzz_check(s.rider_count() >= 1 && s.rider_count() <= kMaxSeriesRiders, "the riders fit a session");
  const std::set<int> plates(s.rider_numbers.begin(), s.rider_numbers.end());
  fuzz_check(plates.size() == s.rider_numbers.size(), "no plate is repeated");
  for (int n : s.rider_numbers)
    fuzz_check(std::find(l.robot_numbers.begin(), l.robot_numbers.end(), n) != l.robot_numbers.end(),
               "every plate is a robot's");
  fuzz_check(!s.events.empty() && s.events.size() <= static_cast<size_t>(kMaxSeriesEvents), "events within bounds");
  fuzz_check(s.name.size() <= 1023, "the name within its length");
  for (const SeriesEvent& e : s.events) {
    fuzz_check(std::find(l.tracks.begin(), l.tracks.end(), e.track) != l.tracks.end(), "the track is installed");
    fuzz_check(e.minutes >= 0 && e.minutes <= kMaxSeriesMinutes && e.laps >= 0 && e.laps <= kMaxSeriesLaps &&
                   (e.minutes > 0 || e.laps > 0),
               "the race has a length within bounds");
    for (int p : e.moto_points) fuzz_check(p >= -kMaxSeriesPoints && p <= kMaxSeriesPoints, "moto points in bounds");
    for (int p : e.round_points) fuzz_check(p >= -kMaxSeriesPoints && p <= kMaxSeriesPoints, "round points in bounds");
    fuzz_check(e.name.find('\n') == std::string::npos, "names carry no line breaks");
  }
}

void check_standings(const Series& s) {
  fuzz_check(s.completed() <= static_cast<int>(s.events.size()), "no more events than the series has");
  for (const std::vector<int>& f : s.finishes) {
    fuzz_check(f.size() == static_cast<size_t>(s.rider_count()), "a place for every rider");
    for (int p : f) fuzz_check(p >= 0 && p < s.rider_count(), "places within the field");
  }
  const std::vector<std::vector<int>> ranks = series_round_ranks(s);
  for (int e = 0; e < s.completed(); ++e) {
    if (!s.events[e].ends_round()) continue;
    std::vector<int> sorted = ranks[e];
    std::sort(sorted.begin(), sorted.end());
    for (int p = 0; p < s.rider_count(); ++p) fuzz_check(sorted[p] == p, "a closed round ranks each rider once");
  }
  const SeriesTable t = series_table(s, "999");
  fuzz_check(t.rows.size() == static_cast<size_t>(s.rider_count()), "a row for every rider");
  series_table_lines(t);
  fuzz_check(parse_series_standings(series_standings_text(s), s).finishes == s.finishes,
             "what is written reads back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_data_folder();
  const size_t choice = fuzz_choice(data, size, 2);
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (choice == 0) {
    const SeriesLimits l = limits();
    Series s;
    std::string error;
    if (parse_series(text, "fuzz.series", l, &s, &error))
      check_series(s, l);
    else
      fuzz_check(!error.empty(), "a refusal says why");
    return 0;
  }
  fuzz_write("fuzz.series_standings", text);
  Series s = fixed_series();
  load_series_standings(s);
  check_standings(s);
  return 0;
}

void fuzz_seeds(const std::string& name, const std::string& bytes, std::vector<std::string>& inputs) {
  if (fuzz_ends_with(name, ".series")) inputs.push_back(fuzz_with_choice(0, bytes));
  if (!name.empty()) return;
  inputs.push_back(fuzz_with_choice(1, "1 2 3 4 \n4 3 2 1 \n2 2 4 1 \n"));
  inputs.push_back(fuzz_with_choice(1, "1 2 3 4 \n4 3 2\n"));
}
