// Console lines as typed on the chat line: whatever the bytes, the settings
// the commands set stay within their ranges and finite, and the message
// ring its size. (Files a command names are plain names under the home
// folder: the console's own tests check that nothing lands outside it.)
#include <cmath>
#include <string_view>

#include "app/app_state.h"
#include "app/console.h"
#include "config/config_file.h"
#include "config/settings.h"
#include "platform/messages.h"
#include "tests/fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzz_data_folder();
    settings_defaults();
    return true;
  }();
  (void)ready;
  std::string line(reinterpret_cast<const char*>(data), size);
  line = line.substr(0, line.find('\0'));
  // Each input also passes the chat rule, far apart in game time.
  app().loop.game_clock += 10;
  submit_chat_line(line.c_str());
  run_console_line(line.c_str());
  const double fov = find_setting("fov")->number, scale = find_setting("map_scale")->number;
  fuzz_check(std::isfinite(fov) && fov >= 10 && fov <= 170, "the field of view stays in 10..170");
  fuzz_check(std::isfinite(scale) && scale >= 0.125 && scale <= 8, "the map scale stays in 0.125..8");
  fuzz_check(find_setting("message_lines")->integer >= 0, "message lines are never negative");
  fuzz_check(recent_messages().size() <= static_cast<size_t>(kMessagesKept), "the ring keeps its size");
  for (const std::string& m : recent_messages()) fuzz_check(m.size() <= kMessageLength, "lines are cut");
  return 0;
}

void fuzz_seeds(const std::string& name, const std::string&, std::vector<std::string>& inputs) {
  if (!name.empty()) return;
  for (std::string_view line :
       {"/fov 75", "fov nan", "mapscale 1e999", "bbopt12", "pipe 1 2 3 4 5", "namedemo ../x", "readsetup ../../etc/passwd",
        "writesetup /dev/null", "writesetup a\\b", "messagelines -2147483648", "camangle inf -inf", "listfiles SHP",
        "togglekeycam", "addkey", "deletekey", "listkeys", "fpshist", "hello there", "\\togglefps"})
    inputs.emplace_back(line);
}
