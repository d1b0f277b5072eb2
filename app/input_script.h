// Scripted input (--input-script): key and mouse button changes played at
// given moments of game time through the input driver, the path a player's
// own presses take (a key that types a character types it too), so that a
// session can be ridden without a player.
//
// A line is "SECONDS KEY down" or "SECONDS KEY up": the game time in
// seconds (the loop's simulated time), a key or mouse button by its name in
// the built-in table ("x", "Right Ctrl", "Esc", "Mouse Left", "0x2d"; any
// case, blanks and "_" alike) and the change. Blank lines and lines that
// begin with "#" are skipped.
#pragma once
#include <string>
#include <vector>

struct ScriptedChange {
  double time = 0;  // seconds of game time
  int code = 0;
  bool pressed = false;
};

struct InputScript {
  std::vector<ScriptedChange> changes;  // in time order
  size_t next = 0;                      // the first not yet played
};

// False, with a message naming the file and line, for a line that is not
// one of the forms above.
bool parse_input_script(const std::string& text, const std::string& file_name, InputScript* script,
                        std::string* error);
bool read_input_script(const std::string& path, InputScript* script, std::string* error);

// Plays every change due at the game time; false when the driver could not
// play one (it is logged and skipped).
bool play_input_script(InputScript& script, double game_time);
