/*
 * Keeps each control binding's key code and open axis in step with its names, and runs at most one
 * capture at a time in a file-level record. start_binding_capture opens every device axis that is
 * resting near its centre as a candidate. From then on, each key press goes to capture_key_binding
 * and each step calls capture_watch_axes, and whichever binds first ends the capture, closing the
 * remaining candidates. A binding owns its open axis: the axis is closed before it is replaced or
 * cleared, and a captured axis is taken off the candidate list so that end_capture leaves it open.
 * Menu keys are resolved by name into their own record.
 */
#include "config/binding_capture.h"

#include <cmath>
#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/input_devices.h"
#include "platform/log.h"
#include "platform/window.h"

namespace {

// A raw axis reading divided by this falls roughly in -1..1; for example, a reading of 20000 gives
// about 0.61, which is past kHalfTravel.
constexpr double kFullScale = 32768;
// Beyond half travel an axis is not resting (at the start) or has been
// pushed on purpose (during the capture).
constexpr double kHalfTravel = 0.5;
// The raw-unit counterpart of kHalfTravel (half of kFullScale), used at the start: a reading of
// 16384 still counts as resting, and 16385 does not.
constexpr int kRestingLimit = 16384;
// A captured axis's range leaves a dead band at each end.
constexpr double kCapturedLow = 0.0625, kCapturedHigh = 0.9375;

// An axis opened for the capture, with the name the binding keeps if this axis is chosen; the
// capture owns the handle until then.
struct Candidate {
  std::string name;
  AxisHandle* axis;
};

// A non-null target means a capture is running; every listed candidate holds an open handle.
struct Capture {
  ControlBinding* target = nullptr;
  std::vector<Candidate> candidates;
  bool debug = false;
};
Capture g_capture;
MenuKeys g_menu_keys;

// Closes every candidate still listed, so a chosen axis must be erased from the list before this
// runs.
void end_capture() {
  for (Candidate& c : g_capture.candidates) close_axis(c.axis);
  g_capture.candidates.clear();
  g_capture.target = nullptr;
  if (g_capture.debug) tarn_log("Done watching pots\n");
}

// Nulling the pointer after closing keeps the binding from holding a closed handle.
void drop_axis(ControlBinding& binding) {
  close_axis(binding.axis);
  binding.axis = nullptr;
}

}  // namespace

// The old axis is dropped and the key code zeroed first, so re-resolving never keeps a stale
// handle; when both names are set, the key name wins.
void resolve_binding(ControlBinding& binding) {
  drop_axis(binding);
  binding.key_code = 0;
  if (!binding.key_name.empty()) {
    binding.key_code = key_code_of_name(binding.key_name.c_str());
  } else if (!binding.axis_name.empty()) {
    binding.axis = open_axis(binding.axis_name.c_str());
  }
}

void bind_controls() {
  for (int i = 0; i < kControlCount; ++i) resolve_binding(control_binding(i));
}

// An active capture is ended first so that its candidate handles are closed too.
void close_control_axes() {
  if (g_capture.target) end_capture();
  for (int i = 0; i < kControlCount; ++i) drop_axis(control_binding(i));
}

void bind_menu_keys() {
  MenuKeys& k = g_menu_keys;
  k.up = key_code_of_name("up");
  k.down = key_code_of_name("down");
  k.left = key_code_of_name("left");
  k.right = key_code_of_name("right");
  k.enter = key_code_of_name("enter");
  k.keypad_enter = key_code_of_name("keypad enter");
  k.esc = key_code_of_name("esc");
  k.pause = key_code_of_name("pause");
  k.pointer_left = key_code_of_name("cursor-left");
  k.pointer_right = key_code_of_name("cursor-right");
  k.page_up = key_code_of_name("page up");
  k.page_down = key_code_of_name("page down");
}

const MenuKeys& menu_keys() { return g_menu_keys; }

// A capture already running is ended first, and its target keeps what it had; axes that fail to
// open are skipped.
void start_binding_capture(ControlBinding& binding, bool debug) {
  if (g_capture.target) end_capture();
  g_capture.target = &binding;
  g_capture.debug = debug;
  if (debug) tarn_log("Watching pots\n");
  for (const std::string& name : input_axis_names()) {
    AxisHandle* axis = open_axis(name.c_str());
    if (debug) tarn_log("\t%s %s\n", name.c_str(), axis ? "Ok" : "Failed");
    if (!axis) continue;
    if (std::abs(read_axis(axis)) > kRestingLimit) {
      if (debug) tarn_log("\t%s Ignored (not centered)\n", name.c_str());
      close_axis(axis);
      continue;
    }
    g_capture.candidates.push_back({name, axis});
  }
}

bool binding_capture_active() { return g_capture.target != nullptr; }
const ControlBinding* binding_being_captured() { return g_capture.target; }

void cancel_binding_capture() {
  if (g_capture.target) end_capture();
}

// On success the binding becomes key-only: the axis name is cleared and its axis closed.
bool capture_key_binding(int code) {
  ControlBinding* b = g_capture.target;
  // Closing the window is never a control, whatever is being watched.
  if (!b || code == kCloseEvent) return false;
  const char* name = name_of_key_code(code);
  if (!name) return false;
  b->key_name = name;
  b->key_code = code;
  b->axis_name.clear();
  drop_axis(*b);
  end_capture();
  return true;
}

// Picks the candidate with the largest absolute deflection; on a tie the earlier one is kept, and
// because best_value starts at 0, all-zero readings leave best at -1.
bool capture_watch_axes() {
  ControlBinding* b = g_capture.target;
  if (!b) return false;
  int best = -1;
  double best_value = 0;
  for (size_t i = 0; i < g_capture.candidates.size(); ++i) {
    double value = read_axis(g_capture.candidates[i].axis) / kFullScale;
    if (std::abs(value) > std::abs(best_value)) {
      best_value = value;
      best = static_cast<int>(i);
    }
  }
  // Example: readings of -0.7 and 0.4 choose -0.7, which is beyond 0.5, so the sign is -1 and the
  // range is (-0.0625, -0.9375).
  if (best < 0 || std::abs(best_value) <= kHalfTravel) return false;
  // The candidate is copied out and then erased, so end_capture does not close the handle the
  // binding now owns.
  Candidate chosen = g_capture.candidates[best];
  g_capture.candidates.erase(g_capture.candidates.begin() + best);
  b->key_name.clear();
  b->key_code = 0;
  drop_axis(*b);
  b->axis_name = chosen.name;
  b->axis = chosen.axis;
  const double sign = best_value > 0 ? 1.0 : -1.0;
  b->low = sign * kCapturedLow;
  b->high = sign * kCapturedHigh;
  end_capture();
  return true;
}
