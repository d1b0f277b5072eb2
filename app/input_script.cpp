/*
 * Turns a text script into a time-ordered list of key and mouse button changes and plays them
 * through the input driver as game time passes. read_input_script reads the file under a size cap
 * and hands the text to parse_input_script. The parser either replaces *script whole or leaves it
 * untouched and writes one error. play_input_script then consumes changes from script.next onward,
 * frame by frame. A fresh parse sets next to zero, and next only moves forward.
 */
#include "app/input_script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/input.h"
#include "platform/input_devices.h"
#include "platform/log.h"

namespace {

// Longer scripts are not what this is for; the cap keeps a wrong file
// (a video, say) from being read whole.
constexpr size_t kMaxScriptBytes = 1 << 20;
const char kBlanks[] = " \t\r\n";

std::string trimmed(const std::string& s) {
  size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string::npos) return "";
  // An all-blank string gives ""; "  5 x down\r" gives "5 x down".
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// Only the keyboard's scan code range and the mouse buttons from left to right pass; other codes
// that key_code_of_name knows are refused.
bool playable(int code) {
  return (code >= TARN_KEY_BASE && code < TARN_KEY_BASE + TARN_SCAN_CODES) ||
         (code >= kMouseLeftCode && code <= kMouseRightCode);
}

}  // namespace

bool parse_input_script(const std::string& text, const std::string& file_name, InputScript* script,
                        std::string* error) {
  InputScript parsed;
  std::istringstream lines(text);
  std::string raw;
  // Skipped lines are counted too, so an error's line number is the file's.
  for (int number = 1; std::getline(lines, raw); ++number) {
    const std::string line = trimmed(raw);
    if (line.empty() || line[0] == '#') continue;
    auto bad = [&](const std::string& why) {
      *error = file_name + " line " + std::to_string(number) + ": " + why + ": \"" + line + "\"\n";
      return false;
    };
    const char* start = line.c_str();
    char* end = nullptr;
    const double time = std::strtod(start, &end);
    // NaN, infinities and negative times are refused along with a missing number.
    if (end == start || !std::isfinite(time) || time < 0) return bad("the line must begin with a time of 0 s or more");
    const std::string rest = trimmed(end);
    const size_t blank = rest.find_last_of(kBlanks);
    // A blank must follow the number, so "5x down" is refused. "2.5 Right Ctrl down" splits at the
    // last blank into the key "Right Ctrl" and the change "down".
    if ((*end != ' ' && *end != '\t') || blank == std::string::npos) {
      return bad("expected SECONDS KEY down|up");
    }
    const std::string change = rest.substr(blank + 1);
    const std::string key = trimmed(rest.substr(0, blank));
    if (change != "down" && change != "up") return bad("the change must be \"down\" or \"up\"");
    const int code = key_code_of_name(key.c_str());
    // A code of 0 means the name is not in the table.
    if (!code) return bad("no key or mouse button is called \"" + key + "\"");
    if (!playable(code)) return bad("\"" + key + "\" is not a key or mouse button");
    parsed.changes.push_back({time, code, change == "down"});
  }
  // The stable sort keeps file order among equal times, so a down and an up at the same moment
  // play in the order written.
  std::stable_sort(parsed.changes.begin(), parsed.changes.end(),
                   [](const ScriptedChange& a, const ScriptedChange& b) { return a.time < b.time; });
  *script = std::move(parsed);
  return true;
}

bool read_input_script(const std::string& path, InputScript* script, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "Can't read the input script \"" + path + "\"\n";
    return false;
  }
  std::string text;
  char buffer[4096];
  // The last, short read fails but leaves gcount above zero, so its bytes are still appended.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    // The check follows each append, so reading stops at most one buffer past the cap.
    if (text.size() > kMaxScriptBytes) {
      *error = "The input script \"" + path + "\" is longer than 1 MiB\n";
      return false;
    }
  }
  // bad() tells a read error apart from the ordinary end of file that ends the loop.
  if (in.bad()) {
    *error = "Can't read the input script \"" + path + "\"\n";
    return false;
  }
  return parse_input_script(text, path, script, error);
}

bool play_input_script(InputScript& script, double game_time) {
  bool all_played = true;
  // Every change at or before game_time plays. With changes at 0.5, 1.0 and 1.5 s and game_time
  // 1.0, the first two play and next becomes 2.
  while (script.next < script.changes.size() && script.changes[script.next].time <= game_time) {
    const ScriptedChange& c = script.changes[script.next++];
    // next has already moved past the change, so a change the driver refuses is not retried.
    if (!input_driver().inject(c.code, c.pressed)) {
      tarn_log("The input script's change of %s at %.3f s could not be played\n", name_of_key_code(c.code), c.time);
      all_played = false;
    }
  }
  return all_played;
}
