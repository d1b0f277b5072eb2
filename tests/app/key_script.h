// Input scripts for the game run as a process (--input-script): presses of
// one key each, a tenth of a second of game time apart, and lines typed
// key by key. A key that opens another menu is given two seconds: under
// --warp a frame stands for 0.78 s of game time, and a menu takes no
// further keys in the frame it opened.
#pragma once
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

struct KeyScript {
  std::string text;
  double t = 1;
  void press(const char* key, int times = 1) {
    for (int i = 0; i < times; ++i) {
      char line[96];
      std::snprintf(line, sizeof line, "%.2f %s down\n%.2f %s up\n", t, key, t + 0.02, key);
      text += line;
      t += 0.1;
    }
  }
  void opens(const char* key) {
    press(key);
    t += 2;
  }
  // Lower-case letters, digits, blanks and the punctuation of an unshifted
  // key; anything else is left out (the test then sees it missing).
  void type(const std::string& line) {
    for (char c : line) {
      if (c == ' ') {
        press("space");
      } else if (std::isalnum(static_cast<unsigned char>(c)) || std::string("-=[];',./\\`").find(c) != std::string::npos) {
        press(std::string(1, c).c_str());
      }
    }
  }
};

// A value of "key=value" lines (the configuration file), "" when missing.
inline std::string config_value(const std::string& config, const std::string& key) {
  const std::string text = "\n" + config;
  const size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  const size_t start = at + key.size() + 2;
  return text.substr(start, text.find('\n', start) - start);
}
