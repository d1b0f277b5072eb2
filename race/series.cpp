/*
 * Reads points-series files into Series values. Tokens splits a file's text into blank-separated
 * or double-quoted tokens. Parser turns each token into a checked text or bounded number and keeps
 * the first error message in the caller's string; read_event and read_points use it for one event.
 * parse_series reads the header, the robot plates and the events in file order. load_series picks
 * the ".series" names, reads and parses each file, drops a repeated file name and loads the
 * standings of each series it keeps.
 */
#include "race/series.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "files/data_files.h"
#include "files/data_limits.h"
#include "files/file_stream.h"
#include "platform/log.h"
#include "race/series_standings.h"

namespace {

constexpr size_t kMaxTextToken = 1023;

// Whitespace-separated tokens; a token opening with '"' runs to the next
// '"' and may hold blanks.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  // The next token, or nullopt at the end of the text (or at a quote that
  // is never closed, or a text too long, which *error then tells).
  std::optional<std::string> next(std::string* error) {
    while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
    if (at_ >= text_.size()) return std::nullopt;
    std::string token;
    // A quoted token ends at the next quote, with no escape. So "" gives an empty token, and a
    // closing quote followed directly by text starts a new token there: "ab"cd gives ab, then cd.
    if (text_[at_] == '"') {
      const size_t close = text_.find('"', at_ + 1);
      if (close == std::string_view::npos) {
        *error = "a quoted text is never closed";
        return std::nullopt;
      }
      token = text_.substr(at_ + 1, close - at_ - 1);
      at_ = close + 1;
    } else {
      const size_t begin = at_;
      while (at_ < text_.size() && !is_blank(text_[at_])) ++at_;
      token = text_.substr(begin, at_ - begin);
    }
    // The length check runs after the token is consumed, so an over-long token stops the parse
    // with its own error rather than being split.
    if (token.size() > kMaxTextToken) {
      *error = "a text is longer than 1023 characters";
      return std::nullopt;
    }
    return token;
  }

 private:
  static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
  std::string_view text_;
  size_t at_ = 0;
};

// Names are shown on screens and in the log: control characters become
// blanks.
std::string printable(std::string text) {
  // Bytes 0..31 and 127 become blanks; bytes from 128 up, as in UTF-8 text, stay as they are.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return text;
}

class Parser {
 public:
  Parser(std::string_view text, std::string* error) : tokens_(text), error_(error) {}

  bool text(const char* what, std::string* out) {
    std::optional<std::string> t = tokens_.next(error_);
    if (!t) return missing(what);
    *out = printable(std::move(*t));
    return true;
  }

  // A whole token that is a decimal number within lo..hi.
  bool number(const char* what, long lo, long hi, int* out) {
    std::optional<std::string> t = tokens_.next(error_);
    if (!t) return missing(what);
    const char* s = t->c_str();
    char* end = nullptr;
    // errno is cleared so that ERANGE can only come from this strtol. Example: "12x" leaves end at
    // 'x' and fails, "+7" passes as 7, and a quoted "" fails because end stays at s.
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (end == s || *end != 0 || errno == ERANGE) return fail("%s is no number: \"%.40s\"", what, s);
    if (v < lo || v > hi) return fail("%s %ld is outside %ld..%ld", what, v, lo, hi);
    *out = static_cast<int>(v);
    return true;
  }

  bool fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    // Messages longer than the buffer are cut at 255 characters; callers bound quoted file text
    // with %.40s and %.100s.
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    *error_ = buffer;
    return false;
  }

 private:
  bool missing(const char* what) {
    // The end-of-file reason is set only when the tokenizer left no message, so an unclosed quote
    // or an over-long text keeps its own reason.
    if (error_->empty()) *error_ = std::string("the file ends before ") + what;
    return false;
  }
  Tokens tokens_;
  std::string* error_;
};

const std::string* installed_track(const SeriesLimits& limits, const std::string& folder) {
  for (const std::string& t : limits.tracks)
    if (compare_names(t, folder) == 0) return &t;
  return nullptr;
}

// Fills all 40 places in order; each entry must lie within plus or minus kMaxSeriesPoints.
bool read_points(Parser& p, const char* what, std::array<int, kSeriesPointPlaces>& points) {
  for (int& v : points)
    if (!p.number(what, -kMaxSeriesPoints, kMaxSeriesPoints, &v)) return false;
  return true;
}

bool read_event(Parser& p, const SeriesLimits& limits, int index, SeriesEvent& e) {
  std::string track;
  if (!p.text("an event's name", &e.name) || !p.text("an event's track", &track)) return false;
  const std::string* listed = installed_track(limits, track);
  if (!listed) return p.fail("event %d: no track \"%.100s\" is installed", index + 1, track.c_str());
  // The event takes the installed folder's own spelling, which may differ from the file's wherever
  // compare_names treats the two as equal.
  e.track = *listed;
  if (!p.number("an event's minutes", 0, kMaxSeriesMinutes, &e.minutes) ||
      !p.number("an event's laps", 0, kMaxSeriesLaps, &e.laps))
    return false;
  // A race needs a length: minutes, laps or both.
  if (e.minutes == 0 && e.laps == 0) return p.fail("event %d has neither minutes nor laps", index + 1);
  return read_points(p, "a moto points entry", e.moto_points) && read_points(p, "a round points entry", e.round_points);
}

}  // namespace

const char* series_skill_name(int skill) {
  switch (skill) {
    case SeriesNovice: return "Novice";
    case SeriesAmateur: return "Amateur";
    default: return "Expert";
  }
}

std::string series_file_name(const std::string& data_name) {
  const size_t slash = data_name.find_last_of('/');
  return slash == std::string::npos ? data_name : data_name.substr(slash + 1);
}

bool parse_series(std::string_view text, const std::string& file_name, const SeriesLimits& limits, Series* out,
                  std::string* error) {
  error->clear();
  Parser p(text, error);
  // The series is built locally and moved to *out only after every token has passed its checks, so
  // a failed parse leaves *out untouched.
  Series s;
  s.file_name = file_name;
  int robots = 0, events = 0;
  std::string skill;
  if (!p.text("the series name", &s.name)) return false;
  // At most kMaxSeriesRiders - 1 robots, leaving room for the player counted in rider_count().
  if (!p.number("the rider count", 0, kMaxSeriesRiders - 1, &robots) || !p.text("the robot skill", &skill)) return false;
  // The match is exact: "novice" or any other word gives Expert.
  s.skill = skill == "Novice" ? SeriesNovice : skill == "Amateur" ? SeriesAmateur : SeriesExpert;
  s.rider_numbers.resize(robots);
  for (int i = 0; i < robots; ++i) {
    int& n = s.rider_numbers[i];
    if (!p.number("a rider number", 0, 1000000, &n)) return false;
    // Each plate is checked only against the plates before it, so the first repeat is the one
    // reported.
    if (std::find(s.rider_numbers.begin(), s.rider_numbers.begin() + i, n) != s.rider_numbers.begin() + i)
      return p.fail("rider number %d is given twice", n);
    if (std::find(limits.robot_numbers.begin(), limits.robot_numbers.end(), n) == limits.robot_numbers.end())
      return p.fail("no robot rides with number %d", n);
  }
  if (!p.number("the event count", 1, kMaxSeriesEvents, &events)) return false;
  s.events.reserve(events);
  for (int i = 0; i < events; ++i) {
    SeriesEvent e;
    if (!read_event(p, limits, i, e)) return false;
    s.events.push_back(std::move(e));
  }
  *out = std::move(s);
  return true;
}

std::vector<Series> load_series(const std::vector<std::string>& data_names, const SeriesLimits& limits,
                                int debug_level) {
  std::vector<Series> list;
  constexpr std::string_view kSuffix = ".series";
  for (const std::string& name : data_names) {
    // A name must be longer than the suffix and end with it, so a name that is only ".series" is
    // skipped.
    if (name.size() <= kSuffix.size() || name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
      continue;
    const std::string file_name = series_file_name(name);
    std::string text, error;
    if (!read_whole_data_file(("@" + name).c_str(), text, kSeriesFileCap)) {
      tarn_log("Series %s skipped: it cannot be read\n", name.c_str());
      continue;
    }
    Series s;
    if (!parse_series(text, file_name, limits, &s, &error)) {
      tarn_log("Series %s skipped: %s\n", name.c_str(), error.c_str());
      continue;
    }
    // Series are compared by their file names without folders, so of two ".series" files with one
    // name in different folders, only the first in data_names is kept.
    const bool repeated = std::any_of(list.begin(), list.end(),
                                      [&](const Series& o) { return compare_names(o.file_name, file_name) == 0; });
    if (repeated) {
      tarn_log("Series %s skipped: another series is named %s\n", name.c_str(), file_name.c_str());
      continue;
    }
    load_series_standings(s);
    if (debug_level > 0) {
      tarn_log("series %s (%s)\n", file_name.c_str(), s.name.c_str());
      for (const SeriesEvent& e : s.events) tarn_log("  event %s (%s)\n", e.track.c_str(), e.name.c_str());
    }
    list.push_back(std::move(s));
  }
  return list;
}
