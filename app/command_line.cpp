/*
 * Turns the argument list into a CommandLineResult by matching each argument against the kOptions
 * table, whose rows pair an option's name, its value label and help line with a handler that
 * writes into the result's values. parse_command_line walks the arguments in order and gives each
 * matched row its value, either the next argument or the text after '='. An argument that is not
 * an option becomes the one demo file. The handlers rely on scan_int, scan_real and clamp, so
 * numbers saturate or are range-limited instead of failing on large input. command_line_usage
 * prints the same table, so the usage and the parser list the same options.
 */
#include "app/command_line.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Reads an integer the way "%d" does (leading blanks, sign, digits; what
// follows is ignored) but saturates instead of overflowing.
bool scan_int(const char* s, int* out) {
  while (std::isspace(static_cast<unsigned char>(*s))) ++s;
  // A sign with no digit after it is refused, as is text with no leading number: "-", "+x" and ""
  // all return false.
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
  long long v = 0;
  for (; std::isdigit(static_cast<unsigned char>(*s)); ++s) {
    // Digits stop adding once v passes INT_MAX, so the long long holds at most about ten times
    // INT_MAX and never overflows, however long the digit run is.
    if (v <= INT_MAX) v = v * 10 + (*s - '0');
  }
  // The sign is applied before clamping. "-2147483648" becomes exactly INT_MIN, and "-99999999999"
  // saturates to INT_MIN.
  if (negative) v = -v;
  *out = static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
  return true;
}

// "%f": a number at the start of the text. Infinities and NaN are refused:
// clamping cannot tame a NaN, and the values feed the simulation.
bool scan_real(const char* s, double* out) {
  char* end = nullptr;
  // strtod skips leading blanks and ignores what follows the number, so "2.5fps" gives 2.5. If end
  // == s, nothing was read.
  double v = std::strtod(s, &end);
  if (end == s || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Text that does not start with a number gives 0 rather than an error, so the options that use
// this helper never fail.
int atoi_saturated(const char* s) {
  int v = 0;
  return scan_int(s, &v) ? v : 0;
}

// Works for both int and double and expects lo <= hi. NaN never reaches it because scan_real
// refuses NaN.
template <typename T>
T clamp(T v, T lo, T hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

using Handler = bool (*)(CommandLineResult& r, const char* value);

struct OptionRow {
  const char* name;
  const char* value;  // what the value is, for the usage; null: takes none
  const char* help;   // one line for the usage
  Handler handle;     // false: a bad argument
};

CommandLine& V(CommandLineResult& r) { return r.values; }

// The slot is set only when a number is read, so a bad value leaves any earlier value as it was.
// Out-of-range values clamp: --texture-detail 9 stores 4.
bool read_int_into(std::optional<int>& slot, const char* v, int lo, int hi) {
  int n;
  if (!scan_int(v, &n)) return false;
  slot = clamp(n, lo, hi);
  return true;
}

bool read_real_into(std::optional<double>& slot, const char* v, double lo, double hi) {
  double x;
  if (!scan_real(v, &x)) return false;
  slot = clamp(x, lo, hi);
  return true;
}

// A bound for options without a range: finite values beyond ±1e300 are pulled in to it, and the
// rest pass through unchanged.
constexpr double kNoLimit = 1e300;

// Removed from the front of a --connect value, so a host written with this prefix names the same
// server as the bare host.
const char kConnectPrefix[] = "kiwiridge:";

// Tried in this order at each position; the first match wins.
const OptionRow kOptions[] = {
    {"--fugly", nullptr, "flat shading and the cheapest drawing",
     [](CommandLineResult& r, const char*) { return V(r).fugly = true; }},
    {"--nosound", nullptr, "do not start the audio",
     [](CommandLineResult& r, const char*) { return V(r).nosound = true; }},
    {"--novertexarrays", nullptr, "draw without vertex arrays",
     [](CommandLineResult& r, const char*) { return V(r).novertexarrays = true; }},
    {"--learn", nullptr, "robots learn lines and save them on exit",
     [](CommandLineResult& r, const char*) { V(r).learn = true; return true; }},
    {"--nolearn", nullptr, "robots do not learn",
     [](CommandLineResult& r, const char*) { V(r).learn = false; return true; }},
    {"--nommx", nullptr, "do not use MMX", [](CommandLineResult& r, const char*) { return V(r).nommx = true; }},
    {"--debug", nullptr, "extra log lines",
     [](CommandLineResult& r, const char*) { V(r).debug_level = 1; return true; }},
    {"--super-debug", nullptr, "even more log lines",
     [](CommandLineResult& r, const char*) { V(r).debug_level = 2; return true; }},
    {"--practice", nullptr, "every robot rides as the tester",
     [](CommandLineResult& r, const char*) { return V(r).practice = true; }},
    {"--warp", nullptr, "100 steps a frame; a finished race restarts with the lineup rotated",
     [](CommandLineResult& r, const char*) { return V(r).warp = true; }},
    {"--texture-detail", "N", "texture and ground texture detail, 0..4",
     [](CommandLineResult& r, const char* v) {
       // Sets both detail values, so argument order matters: --ground-texture-detail 1
       // --texture-detail 3 leaves both at 3, and the reverse order leaves ground at 1.
       if (!read_int_into(V(r).texture_detail, v, 0, 4)) return false;
       V(r).ground_texture_detail = V(r).texture_detail;
       return true;
     }},
    {"--ground-texture-detail", "N", "ground texture detail, 0..4",
     [](CommandLineResult& r, const char* v) { return read_int_into(V(r).ground_texture_detail, v, 0, 4); }},
    {"--roostfrequency", "N", "roost frequency, 0..1000",
     [](CommandLineResult& r, const char* v) { return read_int_into(V(r).roost_frequency, v, 0, 1000); }},
    {"--erode", "X", "how much the tyres erode the ground, 0..100",
     [](CommandLineResult& r, const char* v) { return read_real_into(V(r).erode, v, 0, 100); }},
    {"--detail", "X", "terrain detail factor",
     [](CommandLineResult& r, const char* v) { return read_real_into(V(r).detail, v, -kNoLimit, kNoLimit); }},
    {"--max-detail-distance", "X", "distance of full terrain detail",
     [](CommandLineResult& r, const char* v) {
       return read_real_into(V(r).max_detail_distance, v, -kNoLimit, kNoLimit);
     }},
    {"--lod-scale", "X", "level-of-detail scale, 1e-6..1e6",
     [](CommandLineResult& r, const char* v) { return read_real_into(V(r).lod_scale, v, 1e-6, 1e6); }},
    {"--lod-bias", "X", "level-of-detail bias",
     [](CommandLineResult& r, const char* v) { return read_real_into(V(r).lod_bias, v, -kNoLimit, kNoLimit); }},
    {"--lock-fps", "X", "pace to X frames a second (0: off)",
     [](CommandLineResult& r, const char* v) {
       // 0 or below turns pacing off; a rate under one frame a second would
       // sleep for ages between frames.
       double fps;
       if (!scan_real(v, &fps)) return false;
       // Zero or a negative value turns pacing off. Other rates clamp to 1..1000: 0.5 becomes 1
       // and 5000 becomes 1000.
       V(r).lock_fps = fps <= 0 ? 0.0 : clamp(fps, 1.0, 1000.0);
       return true;
     }},
    {"--fake-lag", "MS", "delay outgoing packets, 0..1000 ms",
     [](CommandLineResult& r, const char* v) {
       double ms;
       if (!scan_real(v, &ms)) return false;
       // Milliseconds become seconds before clamping: 250 gives 0.25, and 5000 gives 1.0.
       V(r).fake_lag = clamp(ms * 0.001, 0.0, 1.0);
       return true;
     }},
    {"--fake-loss", "PERCENT", "drop outgoing packets, 0..100 %",
     [](CommandLineResult& r, const char* v) {
       int n;
       if (!scan_int(v, &n)) return false;
       // Out-of-range percentages saturate: 150 gives 100 and -5 gives 0.
       V(r).fake_loss = clamp(n, 0, 100);
       return true;
     }},
    {"--record-audio", "FILE", "record the sound output into FILE",
     [](CommandLineResult& r, const char* v) { V(r).record_audio = v; return true; }},
    {"--record-video", nullptr, "write every frame to standard output as PPM",
     [](CommandLineResult& r, const char*) { return V(r).record_video = true; }},
    {"--record-menus", nullptr, "record the frames as shown: the title, menus and text rows too",
     [](CommandLineResult& r, const char*) { return V(r).record_menus = true; }},
    {"--rotate-lineup", "N", "gates the lineup moves on after each New Race",
     [](CommandLineResult& r, const char* v) { scan_int(v, &V(r).rotate_lineup); return true; }},
    {"--editor", nullptr, "enable the track editor",
     [](CommandLineResult& r, const char*) { return V(r).editor = true; }},
    {"--hidden-pause", nullptr, "do not draw \"Paused\"",
     [](CommandLineResult& r, const char*) { V(r).draw_paused = false; return true; }},
    {"--hidden-hud", nullptr, "do not draw the HUD and overlays",
     [](CommandLineResult& r, const char*) { V(r).draw_hud = false; return true; }},
    {"--bikes", "ANY", "does nothing any more",
     [](CommandLineResult& r, const char*) {
       // Still accepts the option and consumes its value, so existing command lines keep working.
       // Only a notice is added.
       r.notices.push_back("--bikes doesn't do anything anymore\n");
       return true;
     }},
    {"--width", "N", "window width",
     [](CommandLineResult& r, const char* v) { read_int_into(V(r).width, v, INT_MIN, INT_MAX); return true; }},
    {"--height", "N", "window height",
     [](CommandLineResult& r, const char* v) { read_int_into(V(r).height, v, INT_MIN, INT_MAX); return true; }},
    {"--depth", "N", "colour bits",
     [](CommandLineResult& r, const char* v) { V(r).colour_bits = atoi_saturated(v); return true; }},
    {"--zdepth", "N", "depth-buffer bits",
     [](CommandLineResult& r, const char* v) { V(r).depth_bits = atoi_saturated(v); return true; }},
    {"--draw-fps", "N", "frame-rate overlay",
     [](CommandLineResult& r, const char* v) { V(r).draw_fps = atoi_saturated(v); return true; }},
    {"--draw-time", "N", "clock overlay",
     [](CommandLineResult& r, const char* v) { V(r).draw_time = atoi_saturated(v); return true; }},
    {"--draw-ping", "N", "ping overlay",
     [](CommandLineResult& r, const char* v) { V(r).draw_ping = atoi_saturated(v); return true; }},
    {"--draw-render-stats", "N", "render statistics overlay",
     [](CommandLineResult& r, const char* v) { V(r).draw_render_stats = atoi_saturated(v); return true; }},
    {"--accurate-skip", nullptr, "skipping a demo forward simulates every step",
     [](CommandLineResult& r, const char*) { return V(r).accurate_skip = true; }},
    {"--track", "NAME", "load this track folder at start",
     [](CommandLineResult& r, const char* v) { V(r).track = v; return true; }},
    {"--connect", "HOST", "race on this server",
     [](CommandLineResult& r, const char* v) {
       // sizeof counts the terminating zero, so n is the prefix's length without it.
       size_t n = sizeof kConnectPrefix - 1;
       if (std::strncmp(v, kConnectPrefix, n) == 0) v += n;
       V(r).server = v;
       V(r).connect = true;
       return true;
     }},
    {"--password", "TEXT", "the server's password",
     [](CommandLineResult& r, const char* v) { V(r).password = v; return true; }},
    {"--chase-center", "X,Y,Z", "chase camera centre in the bike's frame",
     [](CommandLineResult& r, const char* v) {
       double c[3];
       char* end = nullptr;
       const char* p = v;
       // Reads exactly three numbers separated by commas. strtod skips the blanks after a comma,
       // so "0, 2.5, 0.5" works, but "0 ,2.5,0.5" fails on the blank before the comma. Text after
       // the third number is ignored.
       for (int i = 0; i < 3; ++i) {
         if (i > 0) {
           if (*p != ',') return false;
           ++p;
         }
         c[i] = std::strtod(p, &end);
         if (end == p || !std::isfinite(c[i])) return false;
         p = end;
       }
       // Copies only after all three numbers parse, so a bad triple leaves the default centre
       // untouched.
       for (int i = 0; i < 3; ++i) V(r).chase_center[i] = c[i];
       return true;
     }},
    {"--open-home", nullptr, "open the home folder and exit",
     [](CommandLineResult& r, const char*) { return V(r).open_home = true; }},
    {"--glfinish", nullptr, "call glFinish after every frame",
     [](CommandLineResult& r, const char*) { return V(r).glfinish = true; }},
    {"--print-orientation", nullptr, "print the camera of every rider view",
     [](CommandLineResult& r, const char*) { return V(r).print_orientation = true; }},
    {"--quit-after", "SECONDS", "quit once this much game time has passed (0: never)",
     [](CommandLineResult& r, const char* v) {
       double seconds;
       if (!scan_real(v, &seconds)) return false;
       // Zero or a negative value means never quit. Any positive value, however small, is kept as
       // given.
       V(r).quit_after = seconds <= 0 ? 0.0 : seconds;
       return true;
     }},
    {"--race", nullptr, "start the New Race at once: you ride from your gate",
     [](CommandLineResult& r, const char*) { return V(r).race = true; }},
    {"--input-script", "FILE", "play the key presses of FILE (lines: SECONDS KEY down|up)",
     [](CommandLineResult& r, const char* v) {
       // An empty value is refused, so an empty input_script always means no script.
       if (!*v) return false;
       V(r).input_script = v;
       return true;
     }},
    {"--help", nullptr, "print this text and exit", [](CommandLineResult& r, const char*) { return V(r).help = true; }},
};

const char kUsageHead[] =
    "usage: kiwiridge [OPTION]... [--] [DEMO.krdemo]\n"
    "\n"
    "Kiwi Ridge, motocross on a simulated dirt bike. Given a demo file, the game\n"
    "plays it on its own track. A value follows its option as the next argument\n"
    "or after '=' (--track=gullyrun). After '--' every argument is the demo file.\n"
    "\n";
const char kUsageTail[] =
    "\n"
    "The home folder (configuration, demos, results, lastlog.txt) is \"Kiwi Ridge\"\n"
    "in $XDG_DATA_HOME; KR_HOME names the game data's folder.\n"
    "Exit status: 0 after a normal run, 1 after a bad argument, with no tracks or\n"
    "without a window.\n";


// Stops parsing with exit status 1. The message goes into r.error for the caller to print.
void fail(CommandLineResult& r, std::string message) {
  r.stop = true;
  r.error = std::move(message);
  r.exit_status = 1;
}

}  // namespace

CommandLineResult parse_command_line(const std::vector<std::string>& args) {
  CommandLineResult r;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options_ended) {
      // After "--", every argument, even one starting with '-', goes to the file branch below.
      if (arg == "--") {
        options_ended = true;
        continue;
      }
      const OptionRow* match = nullptr;
      const char* value = nullptr;
      bool value_missing = false;
      // Rows are tried in table order. A row matches on its exact name, or, for rows that take a
      // value, on the name followed directly by '='. So "--warp=1" matches no row and becomes a
      // bad option.
      for (const OptionRow& row : kOptions) {
        size_t n = std::strlen(row.name);
        if (arg == row.name) {
          match = &row;
          if (row.value) {
            if (i + 1 < args.size()) {
              // The next argument is consumed whatever it looks like: "--track --warp" sets the
              // track to "--warp".
              value = args[++i].c_str();
            } else {
              value_missing = true;
            }
          }
          break;
        }
        if (row.value && arg.size() > n && arg.compare(0, n, row.name) == 0 && arg[n] == '=') {
          match = &row;
          // "--track=gullyrun" gives "gullyrun", and "--track=" gives an empty value for the
          // handler to accept or refuse.
          value = arg.c_str() + n + 1;
          break;
        }
      }
      if (match) {
        // A value option standing last has nothing to read: report it as
        // that option's bad argument rather than reading past the list.
        if (value_missing || !match->handle(r, value ? value : "")) {
          fail(r, std::string("Bad arg for ") + match->name + "\n");
          return r;
        }
        // Stops right after --help or --open-home with status 0, so later arguments, even bad
        // ones, are not looked at.
        if (r.values.open_home || r.values.help) {
          r.stop = true;
          r.exit_status = 0;
          return r;
        }
        continue;
      }
      // An unknown argument starting with '-', including a lone "-", is an error. An empty
      // argument is taken as the file name.
      if (!arg.empty() && arg[0] == '-') {
        fail(r, "bad option '" + arg + "'\n");
        return r;
      }
    }
    // Only one file is allowed, so a second non-option argument stops with status 1.
    if (r.values.has_file) {
      fail(r, "Too many files!\n");
      return r;
    }
    r.values.file = arg;
    r.values.has_file = true;
  }
  // A race of one's own needs the track to oneself: a demo or a server
  // would choose the riders.
  if (r.values.race && (r.values.has_file || r.values.connect)) fail(r, "--race can't go with a demo file or --connect\n");
  return r;
}

std::string command_line_usage() {
  std::string text = kUsageHead;
  for (const OptionRow& row : kOptions) {
    std::string left = std::string("  ") + row.name;
    if (row.value) left += std::string(" ") + row.value;
    // Names too long for the column put their help on a line of its own.
    const size_t column = 32;
    // Pads the name and value to column 32 so the help texts line up. A longer left part ends its
    // line, and the help starts on the next line at column 32.
    left += left.size() < column ? std::string(column - left.size(), ' ') : "\n" + std::string(column, ' ');
    text += left + row.help + "\n";
  }
  return text + kUsageTail;
}
