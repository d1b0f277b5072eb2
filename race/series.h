// Points series: championships of several motos read from ".series" files
// in the data folders. A series names its robot riders (by plate number)
// and their skill, and lists its events in order, each with its track, its
// length and two points tables; consecutive motos form a round, closed by
// the event whose round points start with a non-zero entry.
//
// The file, whitespace-separated tokens (a text is "..." in double quotes
// or a bare word):
//   name
//   N skill                          (skill: Novice, Amateur, anything else Expert)
//   N plate numbers
//   E
//   E times: event-name track minutes laps  40 moto points  40 round points
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

// Places that the points tables cover: finishing (or round) positions
// 1..40; a position further back scores nothing.
constexpr int kSeriesPointPlaces = 40;
// At most this many riders with the player, and events in one series.
constexpr int kMaxSeriesRiders = 160;
constexpr int kMaxSeriesEvents = 1000;
// Bounds on what a file may give, so that no sum over a whole series can
// overflow: points per place, a moto's minutes and laps.
constexpr int kMaxSeriesPoints = 100000;
constexpr int kMaxSeriesMinutes = 600;
constexpr int kMaxSeriesLaps = 1000;

enum SeriesSkill { SeriesNovice = 0, SeriesAmateur = 1, SeriesExpert = 2 };

struct SeriesEvent {
  std::string name;
  std::string track;  // the installed track's folder
  int minutes = 0;    // 0: a race of laps only
  int laps = 0;       // with minutes, the laps after the time runs out
  std::array<int, kSeriesPointPlaces> moto_points{};   // by finishing position
  std::array<int, kSeriesPointPlaces> round_points{};  // by position in the round
  // The last moto of a round.
  bool ends_round() const { return round_points[0] != 0; }
};

struct Series {
  std::string name;
  std::string file_name;  // without folder: "cup.series"
  int skill = SeriesExpert;
  std::vector<int> rider_numbers;  // the robots' plates, in series order
  std::vector<SeriesEvent> events;
  // From the standings file: per completed event, each rider's 0-based
  // finishing position (robots in series order, then the player).
  std::vector<std::vector<int>> finishes;

  int robot_count() const { return static_cast<int>(rider_numbers.size()); }
  // Every rider of the series: the robots and the player.
  int rider_count() const { return robot_count() + 1; }
  int player_index() const { return robot_count(); }
  int completed() const { return static_cast<int>(finishes.size()); }
  bool all_run() const { return completed() >= static_cast<int>(events.size()); }
};

// What a series may name: the installed tracks' folders and the plate
// numbers of the robots a session can field.
struct SeriesLimits {
  std::vector<std::string> tracks;
  std::vector<int> robot_numbers;
};

// "Novice", "Amateur" or "Expert".
const char* series_skill_name(int skill);

// Reads a series from the text of its file. False, with the reason in
// *error, when the text is no series this program can run: a token is
// missing or not a number, a number is out of its range, a track is not
// installed, a plate is repeated or no robot carries it, or there are no
// events. Text after the last event is ignored.
bool parse_series(std::string_view text, const std::string& file_name, const SeriesLimits& limits, Series* out,
                  std::string* error);

// Every ".series" file of the data folders that parses, in the order of
// their names, each with its standings read. A file that does not parse,
// or whose file name an earlier series already has (they would share one
// standings file), is left out with a log line; with debug_level > 0 each
// one taken is logged with its events.
std::vector<Series> load_series(const std::vector<std::string>& data_names, const SeriesLimits& limits,
                                int debug_level);

// The file name without its folders.
std::string series_file_name(const std::string& data_name);
