/*
 * Defines the console commands and the table that lists them. Each command gets the text after its
 * name and parses it with the console_args readers. It then changes settings, the session, the
 * cameras or files, and answers with show_message. Numbers are clamped into a range before they
 * are stored. File names are refused unless they are plain file names, so a name stays inside the
 * folder it is joined to.
 */
#include "app/console_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/console_args.h"
#include "bike/bike.h"
#include "config/bike_setup.h"
#include "config/settings.h"
#include "camera/camera_keys.h"
#include "camera/cameras.h"
#include "session/session.h"
#include "session/session_setup.h"
#include "session/session_sound.h"
#include "demo/demo.h"
#include "files/data_files.h"
#include "files/file_stream.h"
#include "net/client.h"
#include "platform/messages.h"
#include "platform/units.h"
#include "race/laps.h"
#include "render/render_stats.h"
#include "sound/engine_params.h"
#include "track/track.h"

namespace {

constexpr size_t kMaxDemoName = 1016;
// Turns degrees into radians for the free camera.
constexpr double kPi = 3.14159265358979323846;
// Ranges of the integer settings the console sets (the settings table
// gives them none): a screenful of lines, and far more than any use.
constexpr int kMaxMessageLines = kMessagesKept;
constexpr int kMaxDemoBackups = 1000;
constexpr int kMaxBillboardLookahead = 100000;
// A broken setup file names no more of its faults than this.
constexpr size_t kShownProblems = 3;

// The format cuts the name to 60 characters.
void on_off(const char* what, bool on) { show_message("%.60s %s", what, on ? "ON" : "OFF"); }

// Flips an integer setting between 0 and 1; the new state.
bool toggle_integer(const char* key) {
  // A missing setting reports OFF and changes nothing. Any nonzero value, not just 1, flips to 0.
  SettingItem* item = find_setting(key);
  if (!item) return false;
  item->integer = item->integer ? 0 : 1;
  return item->integer != 0;
}

void set_integer(const char* key, int value) {
  // A missing key is ignored without a message.
  if (SettingItem* item = find_setting(key)) item->integer = value;
}

Bike* watched_bike() { return slot_bike(app().loop.watched_slot); }

bool need_connection() {
  // True means the caller must stop, and the message has already been shown.
  if (server_connected()) return false;
  show_message("Not connected to server");
  return true;
}

// A file name argument: refused with a message unless a plain file name.
bool file_name_arg(const char* args, const char* usage, std::string* name) {
  *name = trimmed_arg(args);
  // An empty or all-blank argument shows the command's usage line.
  if (name->empty()) {
    show_message("%s", usage);
    return false;
  }
  if (!plain_file_name(*name)) {
    show_message("Refused '%s': not a plain file name", shown_name(*name).c_str());
    return false;
  }
  return true;
}

// --- the commands -------------------------------------------------------

void save_track_info(const char*) {
  // Silent when no track is loaded, since there is nothing to describe.
  if (!track_loaded()) return;
  const Track& t = current_track();
  // The folder becomes part of the written file's name, so it must pass the same check as typed
  // names.
  if (!plain_file_name(t.folder)) return;
  // The track's display name (the track list's, as the loader found it).
  const std::string title = t.title.empty() ? t.folder : t.title;
  const std::string name = "@" + t.folder + ".trackinfo";
  DataFilePtr f(open_data_file(name.c_str(), "w"));
  if (!f) {
    show_message("Can't write %s.trackinfo", shown_name(t.folder).c_str());
    return;
  }
  write_formatted(f.get(), "dir=%s\n", t.folder.c_str());
  write_formatted(f.get(), "longname=%s\n", title.c_str());
  write_formatted(f.get(), "firstlap=%d\n", first_lap_count(t.gates));
  write_formatted(f.get(), "normallap=%d\n", normal_lap_count(t.gates));
  write_formatted(f.get(), "gatecount=%d\n", static_cast<int>(t.gates.start_slots.size()));
  write_text(f.get(), "hash=");
  // Each digest byte is written as two lower-case hex digits, e.g. 0x0a as "0a".
  for (uint8_t b : t.track_digest) write_formatted(f.get(), "%02x", b);
  write_text(f.get(), "\n");
  // Success is announced only after the flush, so a write that fails late still reports the error.
  if (flush_data_file(f.get()) != 0) {
    show_message("Can't write %s.trackinfo", shown_name(t.folder).c_str());
    return;
  }
  show_message("Track info saved to %s.trackinfo", t.folder.c_str());
}

void render_stats_on(const char*) {
  // Only turns the display on. The counters restart, so the shown figures cover the time since the
  // command.
  app().options.draw_render_stats = 1;
  render_stats_reset();
}

void toggle_spy(const char*) { on_off("Spy mode", toggle_integer("spy")); }

void billboard_window(const char* args) {
  int n;
  if (!read_int_arg(args, &n)) {
    show_message("Usage: bbopt <steps>");
    return;
  }
  // Example: "bbopt -5" stores 0 and "bbopt 200000" stores 100000. Text after the number is
  // ignored.
  n = std::clamp(n, 0, kMaxBillboardLookahead);
  set_integer("billboard_optimize_lookahead", n);
  show_message("Billboard optimization window is now %d", n);
}

void pipe_sound(const char* args) {
  const int slot = app().loop.watched_slot;
  const Bike* bike = slot_bike(slot);
  if (!bike) return;
  // The two classes "250f" and "450f" start from the first value of each pair below. Every other
  // class gets the second value.
  const bool four_stroke = bike->info.bike_class == "250f" || bike->info.bike_class == "450f";
  double values[3] = {four_stroke ? 1.75 : 5, four_stroke ? 0.3 : 0.918, four_stroke ? -0.75 : -0.85};
  int taps[2] = {0, 15};
  // As many as are given, in order; the rest keep their defaults. A value
  // given that is no number leaves the pipe as it was.
  const char* p = args;
  int given = 0;
  // Reals are read in order into values, so a shorter list keeps the later defaults. For example,
  // "pipe 2 0.5" keeps the default gain and taps.
  for (; given < 3; ++given) {
    const char* before = p;
    if (!read_real_arg(p, &values[given])) {
      // Put back so the leftover check below sees the text that did not parse.
      p = before;
      break;
    }
  }
  // The taps are read only after all three reals.
  if (given == 3)
    for (int k = 0; k < 2; ++k) {
      const char* before = p;
      if (!read_int_arg(p, &taps[k])) {
        p = before;
        break;
      }
    }
  // Anything left over is an error and nothing changes. "pipe 2 x" fails, and so does "pipe 1 1 1
  // 3.5", whose ".5" remains after the tap 3.
  if (!trimmed_arg(p).empty()) {
    show_message("Usage: pipe [length spread gain first last]");
    return;
  }
  PipeShape pipe;
  // Clamped so the conversion to float stays finite.
  pipe.length = static_cast<float>(std::clamp(values[0], -1e6, 1e6));
  pipe.spread = static_cast<float>(std::clamp(values[1], -1e6, 1e6));
  pipe.gain = static_cast<float>(std::clamp(values[2], -1e6, 1e6));
  pipe.first = std::clamp(taps[0], 0, kPipeTaps - 1);
  pipe.last = std::clamp(taps[1], 0, kPipeTaps - 1);
  set_slot_pipe(current_session(), slot, pipe);
  show_message("Pipe updated");
}

void name_demo_command(const char* args) {
  DemoRecorder& r = demo_recorder();
  // In a time trial, naming is refused even while a demo is recording.
  if (!demo_recording(r) || current_session().time_trial) {
    show_message("Not currently recording a demo");
    return;
  }
  std::string name = trimmed_arg(args);
  // The limit is checked before the ending is removed.
  if (name.size() > kMaxDemoName) {
    show_message("Name too long");
    return;
  }
  const std::string ending = ".krdemo";
  // Example: "race1.krdemo" becomes "race1". ".krdemo" alone is kept as the name, because nothing
  // precedes the ending.
  if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
    name.resize(name.size() - ending.size());
  if (name.empty()) {
    show_message("Usage: namedemo <name>");
    return;
  }
  // Checked with the ending added, as the file will be named, so the 200-character limit covers
  // the whole name.
  if (!plain_file_name(name + ending)) {
    show_message("Refused '%s': not a plain file name", shown_name(name).c_str());
    return;
  }
  // Nothing is shown when name_demo declines.
  if (name_demo(r, name)) show_message("Demo name updated");
}

void aim_camera_command(const char* args) {
  if (!watched_bike()) return;
  double yaw, pitch;
  // Both numbers are needed. args moves past the yaw, so the pitch is read after it.
  if (!read_real_arg(args, &yaw) || !read_real_arg(args, &pitch)) {
    show_message("Usage: camangle <yaw> <pitch>");
    return;
  }
  CameraRecord& c = cameras().free_camera;
  // std::remainder first folds each angle into -180..180. For example, 270 becomes -90 and is
  // stored as -pi/2.
  c.yaw = std::remainder(yaw, 360.0) * kPi / 180;
  c.pitch = std::remainder(pitch, 360.0) * kPi / 180;
  c.yaw_rate = c.pitch_rate = 0;
  show_message("Camera aimed");
}

void field_of_view(const char* args) {
  double degrees;
  SettingItem* fov = find_setting("fov");
  // A missing fov setting is reported as a usage error.
  if (!fov || !read_real_arg(args, &degrees)) {
    show_message("Usage: fov <degrees>");
    return;
  }
  set_number(*fov, degrees);
  show_message("fov set");
}

void frame_histogram(const char*) {
  FrameTimes& t = app().loop.frames;
  std::string text;
  // Eight buckets labelled 128 down to 1, each cleared after it is read, so the next call counts
  // only frames since this one.
  for (int k = 0; k < 8; ++k) {
    char pair[48];
    std::snprintf(pair, sizeof pair, "%d=%u ", 128 >> k, t.histogram[k]);
    text += pair;
    t.histogram[k] = 0;
  }
  show_message("%s", text.c_str());
}

void force_reload(const char*) {
  // Only marks the session; the reload itself happens at the next setup.
  reload_track_at_next_setup(current_session());
  show_message("Track will be reloaded on next restart");
}

void read_setup(const char* args) {
  std::string name;
  if (!file_name_arg(args, "Usage: readsetup <name>", &name)) return;
  // A file with any line that cannot be taken changes nothing; the lines at
  // fault are named after the error.
  std::vector<std::string> problems;
  // Names are looked up under "@setups/", the same place writesetup writes to.
  if (!read_setup_file(("@setups/" + name).c_str(), &problems)) {
    show_message("Error reading setup");
    // (A file that cannot be opened needs no more words.)
    size_t shown = 0;
    for (const std::string& p : problems)
      if (p.rfind("can't read ", 0) != 0 && shown++ < kShownProblems) show_message("%s", p.c_str());
    return;
  }
  show_message("Setup updated");
  const int slot = app().loop.watched_slot;
  // The new setup reaches a bike only when the watched slot is live.
  if (slot_is_live(slot)) apply_player_setup(slot);
}

void write_setup(const char* args) {
  std::string name;
  if (!file_name_arg(args, "Usage: writesetup <name>", &name)) return;
  if (!write_setup_file(("@setups/" + name).c_str())) {
    show_message("Error writing setup");
    return;
  }
  show_message("Setup written");
}

void build_check_dump(const char*) { need_connection(); }

void add_key(const char*) {
  const CameraRecord& c = cameras().free_camera;
  CameraKey key;
  // A keyframe holds the free camera's position, its aim as a quaternion, the fov setting (90 when
  // missing) and the current step.
  for (int i = 0; i < 3; ++i) key.position[i] = c.position[i];
  yaw_pitch_quaternion(c.yaw, c.pitch, key.rotation);
  const SettingItem* fov = find_setting("fov");
  key.fov = fov ? fov->number : 90;
  key.step = step_count();
  add_camera_key(app().camera_keys, key);
  show_message("Keyframe added");
}

void delete_key(const char*) {
  // Deletes by the current step, the same value add_key stores.
  delete_camera_key(app().camera_keys, step_count());
  show_message("Keyframe deleted");
}

void clear_keys(const char*) {
  // Clears every keyframe but leaves keycam mode as it was.
  app().camera_keys.keys.clear();
  show_message("Keyframes cleared");
}

void list_keys(const char*) {
  for (const CameraKey& k : app().camera_keys.keys)
    show_message("pos = { %.2f, %.2f, %.2f }, rot = { %.2f, %.2f, %.2f, %.2f }, time = %.2f", k.position[0],
                 k.position[1], k.position[2], k.rotation[0], k.rotation[1], k.rotation[2], k.rotation[3],
                 k.step * kStep);
}

void toggle_keycam(const char*) {
  CameraKeys& k = app().camera_keys;
  k.keycam = !k.keycam;
  on_off("Keycam mode", k.keycam);
}

void toggle_fps(const char*) { on_off("FPS display", toggle_integer("draw_fps")); }
void toggle_time(const char*) { on_off("Time display", toggle_integer("draw_time")); }
void toggle_ping(const char*) { on_off("Ping display", toggle_integer("draw_ping")); }

void send_file(const char* args) {
  if (need_connection()) return;
  std::string name;
  file_name_arg(args, "Usage: sendfile <file>", &name);
}

bool contains_folded(const std::string& text, const std::string& part) {
  // Folds only ASCII A-Z; all other bytes must match exactly.
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c); };
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

void list_files(const char* args) {
  const std::string part = trimmed_arg(args);
  const int count = static_cast<int>(data_file_index().size());
  for (int i = 0; i < count; ++i) {
    char line[1024];
    describe_data_file(i, line, sizeof line);
    // An empty argument lists every file. "listfiles shp" lists only lines that contain "shp" in
    // any case.
    if (part.empty() || contains_folded(line, part)) show_message("%s", line);
  }
}

void message_lines(const char* args) {
  int n;
  if (!read_int_arg(args, &n)) {
    show_message("Usage: messagelines <count>");
    return;
  }
  // Clamped to 0..kMessagesKept and applied both to the setting and to the live message limit.
  n = std::clamp(n, 0, kMaxMessageLines);
  set_integer("message_lines", n);
  set_message_line_limit(n);
  show_message("Maximum showing messages is now %d", n);
}

void demo_backups(const char* args) {
  int n;
  if (!read_int_arg(args, &n)) {
    show_message("Usage: demobackups <count>");
    return;
  }
  // Example: "demobackups 5000" keeps 1000.
  n = std::clamp(n, 0, kMaxDemoBackups);
  set_integer("demo_backups", n);
  show_message("Now keeping %d demo backups", n);
}

void map_scale(const char* args) {
  double scale;
  SettingItem* item = find_setting("map_scale");
  if (!item || !read_real_arg(args, &scale)) {
    show_message("Usage: mapscale <scale>");
    return;
  }
  set_number(*item, scale);
  // Shows the value the setting holds after set_number, not the typed text.
  show_message("Map scale set to %f", item->number);
}

}  // namespace

const std::vector<ConsoleCommand>& console_command_table() {
  using M = ConsoleMatch;
  // Tried in this order, and the first match wins. Exact entries take no arguments. Word entries
  // need a blank or the end after the name, so "listfilesx" matches nothing. Prefix entries take
  // whatever follows, so "fov90" sets the fov to 90. deletekey and rmkey run the same command.
  static const std::vector<ConsoleCommand> table = {
      {"savetrackinfo", M::Exact, save_track_info},
      {"renderstats", M::Exact, render_stats_on},
      {"togglespy", M::Exact, toggle_spy},
      {"bbopt", M::Prefix, billboard_window},
      {"pipe", M::Prefix, pipe_sound},
      {"namedemo", M::Prefix, name_demo_command},
      {"camangle", M::Prefix, aim_camera_command},
      {"fov", M::Prefix, field_of_view},
      {"fpshist", M::Prefix, frame_histogram},
      {"forcereload", M::Exact, force_reload},
      {"readsetup", M::Prefix, read_setup},
      {"writesetup", M::Prefix, write_setup},
      {"randdump", M::Exact, build_check_dump},
      {"addkey", M::Exact, add_key},
      {"deletekey", M::Exact, delete_key},
      {"rmkey", M::Exact, delete_key},
      {"clearkeys", M::Exact, clear_keys},
      {"listkeys", M::Exact, list_keys},
      {"togglekeycam", M::Exact, toggle_keycam},
      {"togglefps", M::Exact, toggle_fps},
      {"toggletime", M::Exact, toggle_time},
      {"toggleping", M::Exact, toggle_ping},
      {"sendfile", M::Word, send_file},
      {"listfiles", M::Word, list_files},
      {"messagelines", M::Word, message_lines},
      {"demobackups", M::Word, demo_backups},
      {"mapscale", M::Word, map_scale},
  };
  return table;
}
