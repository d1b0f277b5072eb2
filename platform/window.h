// The window, its display modes and its GL context, as a table of
// operations. The null driver has no display: nothing is drawn and the main
// loop keeps simulating. The SDL layer installs the real one at start-up.
#pragma once
#include <string>
#include <vector>

struct WindowRequest {
  const char* title = "";
  int width = 640, height = 480;  // the client area; 0: the desktop's size
  bool fullscreen = false;
  int colour_bits = 0, depth_bits = 0;  // 0: the display's own
};

// The event code of the window's close button ("Close").
constexpr int kCloseEvent = 57005;

struct WindowDriver {
  const char* name;
  // "WxH" for each display mode of the display's colour depth.
  std::vector<std::string> (*display_modes)();
  // Opens the window with a compatibility-profile GL context made current
  // on the calling thread; false, with log lines, when it cannot.
  bool (*create)(const WindowRequest& request);
  bool (*exists)();
  // Takes the frame lock and gives the drawable size; false when the window
  // cannot be drawn this pass (minimised, hidden, or in a mode switch).
  bool (*begin_frame)(int* width, int* height);
  // Swaps the buffers and releases the frame lock.
  bool (*end_frame)();
  // Switches the existing window to full screen (the listed mode that
  // covers the size best, or the desktop) or to a window of that client
  // size. The GL context and everything in it survive.
  void (*change_mode)(int width, int height, bool fullscreen);
  // Moves what the window system has to say into the input event queue:
  // the close button as kCloseEvent, size changes into the drawable size.
  void (*pump_events)();
  // A GL entry point by name. It may be non-null for a name the driver does
  // not have: whether a function exists is told by the extension string.
  void* (*gl_proc)(const char* name);
  void (*destroy)();
};

const WindowDriver& null_window_driver();
// Null restores the null driver.
void set_window_driver(const WindowDriver* driver);
const WindowDriver& window_driver();
