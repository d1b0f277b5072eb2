// The input script (--input-script): every change read is a key or mouse
// button at a finite time of 0 s or more, in time order; a refused script
// says where.
#include <cmath>
#include <string_view>

#include "app/input_script.h"
#include "platform/input_devices.h"
#include "tests/fuzz/fuzz_target.h"

// Reads the whole input as a script named "script". A refusal must give an error starting with
// "script line " and keep no changes. An accepted script must give finite, non-decreasing times
// and only key or mouse-button codes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputScript script;
  std::string error;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!parse_input_script(text, "script", &script, &error)) {
    fuzz_check(error.rfind("script line ", 0) == 0, "a refused script names its line");
    fuzz_check(script.changes.empty(), "a refused script keeps nothing");
    return 0;
  }
  // Starting at 0 makes the first change's time also be checked against 0 s, so a negative first
  // time fails.
  double last = 0;
  for (const ScriptedChange& c : script.changes) {
    fuzz_check(std::isfinite(c.time) && c.time >= last, "times are finite and in order");
    // Key codes run from TARN_KEY_BASE up to, not including, TARN_KEY_BASE + TARN_SCAN_CODES;
    // mouse buttons are kMouseLeftCode..kMouseRightCode inclusive.
    const bool key = c.code >= TARN_KEY_BASE && c.code < TARN_KEY_BASE + TARN_SCAN_CODES;
    fuzz_check(key || (c.code >= kMouseLeftCode && c.code <= kMouseRightCode), "only keys and mouse buttons");
    last = c.time;
  }
  return 0;
}

void fuzz_seeds(const std::string& name, const std::string&, std::vector<std::string>& inputs) {
  // Seeds are added only on the call with an empty name.
  if (!name.empty()) return;
  using namespace std::literals;
  // The seeds cover fractional times, comments, blank lines, CRLF endings, spelled and underscored
  // names, mouse buttons, a hex code, a time going back from 3 to 1, and lines missing a state or
  // a time.
  for (std::string_view script : {"15.5 x down\n16.25 right down\n16.35 right up\n21.8 x up\n"sv,
                                  "# comment\n\n0 Right Ctrl down\r\n0.5 right_ctrl up\n"sv,
                                  "1 mouse left down\n1.5 Mouse Left up\n2 0x2d down\n"sv,
                                  "3 keypad enter down\n1 esc down\n"sv, "1 x\n"sv, "x down\n"sv}) {
    inputs.emplace_back(script);
  }
}
