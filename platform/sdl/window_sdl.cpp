#include "platform/sdl/window_sdl.h"

#include <mutex>

#include "platform/display_modes.h"
#include "platform/event_queue.h"
#include "platform/log.h"
#include "platform/sdl/event_time.h"
#include "platform/sdl/video_modes.h"

namespace {

struct WindowState {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // Held from begin-frame to end-frame: nothing resizes or switches the
  // window in the middle of a frame.
  std::mutex frame_lock;
  bool in_frame = false;
  bool suspended = false;  // during a mode switch
  bool fullscreen = false;
  bool options_logged = false;
  void (*event_handler)(const SDL_Event&) = nullptr;
};
WindowState g;

void log_sdl_error(const char* what) { tarn_log("%s: %s\n", what, SDL_GetError()); }

// Window messages are always pumped by the main thread: SDL wants its
// window and its events there. The option is read, logged and honoured
// as far as it can be.
void log_options_once() {
  if (g.options_logged) return;
  g.options_logged = true;
  bool threaded = tarn_option_flag("threaded", 0) != 0;
  tarn_log("Options:\n");
  tarn_log("%10s [%s]\n", "threaded:", threaded ? "on" : "off");
  if (threaded) tarn_log("Window messages are handled on the main thread\n");
}

void request_gl_attributes(const WindowRequest& r) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  ChannelBits c = colour_channel_bits(r.colour_bits);
  if (c.red) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, c.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, c.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, c.blue);
  }
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, r.depth_bits > 0 ? r.depth_bits : 16);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

// The full-screen size for a request, by the display mode list's rule.
void fullscreen_size_for(int width, int height, int* out_width, int* out_height, bool* is_desktop) {
  DisplayMode desktop;
  bool have_desktop = sdl_desktop_mode(&desktop);
  choose_fullscreen_size(sdl_display_mode_list(), have_desktop ? &desktop : nullptr, width, height, out_width,
                         out_height);
  *is_desktop = have_desktop && *out_width == desktop.width && *out_height == desktop.height;
}

// Makes the window full screen at the size: the desktop's own mode is kept
// as it is, any other is set on the display.
void go_fullscreen(int width, int height) {
  int w, h;
  bool desktop;
  fullscreen_size_for(width, height, &w, &h, &desktop);
  if (desktop) {
    if (SDL_SetWindowFullscreen(g.window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) log_sdl_error("Full screen");
  } else {
    SDL_DisplayMode mode = {0, w, h, 0, nullptr};
    if (SDL_SetWindowDisplayMode(g.window, &mode) != 0) log_sdl_error("Display mode");
    SDL_SetWindowSize(g.window, w, h);
    if (SDL_SetWindowFullscreen(g.window, SDL_WINDOW_FULLSCREEN) != 0) log_sdl_error("Full screen");
  }
  g.fullscreen = true;
  tarn_log("Full screen %dx%d\n", w, h);
}

void go_windowed(int width, int height) {
  if (width <= 0 || height <= 0) {
    DisplayMode desktop;
    bool have = sdl_desktop_mode(&desktop);
    width = have ? desktop.width : 640;
    height = have ? desktop.height : 480;
  }
  if (SDL_SetWindowFullscreen(g.window, 0) != 0) log_sdl_error("Windowed");
  SDL_SetWindowSize(g.window, width, height);
  SDL_SetWindowPosition(g.window, 0, 0);
  g.fullscreen = false;
  tarn_log("Windowed %dx%d\n", width, height);
}

bool create(const WindowRequest& r) {
  if (g.window) {
    tarn_set_last_error("The window is already open");
    return false;
  }
  log_options_once();
  // The mode list is built before the window changes the display.
  sdl_display_mode_list();
  static bool video_up = false;
  if (!video_up && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    log_sdl_error("Can't open the display");
    tarn_set_last_error("Can't create window!");
    return false;
  }
  video_up = true;
  // The display and the GL driver stay loaded for the program's life: a
  // window closed and opened again (tests do) would otherwise set Mesa's
  // driver up anew each time, and what the old one allocated could no
  // longer be told from a leak of ours.
  static bool gl_library_kept = false;
  if (!gl_library_kept) gl_library_kept = SDL_GL_LoadLibrary(nullptr) == 0;
  request_gl_attributes(r);
  int width = r.width, height = r.height;
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
  if (r.fullscreen) {
    bool desktop;
    fullscreen_size_for(r.width, r.height, &width, &height, &desktop);
    flags |= desktop ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_FULLSCREEN;
  } else if (width <= 0 || height <= 0) {
    DisplayMode desktop;
    bool have = sdl_desktop_mode(&desktop);
    width = have ? desktop.width : 640;
    height = have ? desktop.height : 480;
  }
  tarn_log("Creating window\n");
  g.window = SDL_CreateWindow(r.title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
  if (!g.window) {
    log_sdl_error("SDL_CreateWindow");
    tarn_set_last_error("Can't create window!");
    return false;
  }
  g.fullscreen = r.fullscreen;
  tarn_log("Creating OpenGL context\n");
  g.context = SDL_GL_CreateContext(g.window);
  if (!g.context) {
    log_sdl_error("SDL_GL_CreateContext");
    tarn_log("Couldn't create OpenGL context\n");
    SDL_DestroyWindow(g.window);
    g.window = nullptr;
    return false;
  }
  int profile = 0;
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
  if (profile == SDL_GL_CONTEXT_PROFILE_CORE) tarn_log("Warning: got a core-profile GL context\n");
  return true;
}

bool exists() { return g.window != nullptr && g.context != nullptr; }

bool begin_frame(int* width, int* height) {
  if (!exists() || g.in_frame) return false;
  // A window nobody can see is not drawn.
  if (SDL_GetWindowFlags(g.window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) return false;
  g.frame_lock.lock();
  if (g.suspended) {
    g.frame_lock.unlock();
    return false;
  }
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(g.window, &w, &h);
  if (w <= 0 || h <= 0) SDL_GetWindowSize(g.window, &w, &h);
  *width = w;
  *height = h;
  g.in_frame = true;
  return true;
}

bool end_frame() {
  if (!g.in_frame) return false;
  SDL_GL_SwapWindow(g.window);
  g.in_frame = false;
  g.frame_lock.unlock();
  return true;
}

void change_mode(int width, int height, bool fullscreen) {
  if (!exists()) return;
  // Not in the middle of a frame: the caller's drawing would go to a
  // surface that changes under it.
  if (g.in_frame) {
    tarn_log("Mode switch refused during a frame\n");
    return;
  }
  std::lock_guard<std::mutex> lock(g.frame_lock);
  g.suspended = true;
  if (fullscreen) {
    go_fullscreen(width, height);
  } else {
    go_windowed(width, height);
  }
  g.suspended = false;
}

void pump_events() {
  if (!g.window) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_WINDOWEVENT) {
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        tarn_log("WM_SIZE message %dx%d\n", e.window.data1, e.window.data2);
      } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        // The window stays open: the game decides what closing means.
        queue_event({kCloseEvent, true, platform_time_of(e.window.timestamp)});
      }
    } else if (e.type == SDL_QUIT) {
      // The window's own close event has said it already.
    } else if (g.event_handler) {
      g.event_handler(e);
    }
  }
}

void* gl_proc(const char* name) { return SDL_GL_GetProcAddress(name); }

void destroy() {
  if (!g.window) return;
  if (g.in_frame) {
    g.in_frame = false;
    g.frame_lock.unlock();
  }
  if (g.context) {
    tarn_log("Deleting OpenGL context\n");
    SDL_GL_MakeCurrent(g.window, nullptr);
    SDL_GL_DeleteContext(g.context);
    g.context = nullptr;
  }
  tarn_log("Destroying window\n");
  SDL_DestroyWindow(g.window);
  g.window = nullptr;
  g.fullscreen = false;
  // SDL's video stays up, like the GL driver: a window opened again finds
  // the display as it was.
  tarn_log("Window shutdown complete\n");
}

const WindowDriver kSdl = {
    .name = "sdl",
    .display_modes = sdl_display_modes,
    .create = create,
    .exists = exists,
    .begin_frame = begin_frame,
    .end_frame = end_frame,
    .change_mode = change_mode,
    .pump_events = pump_events,
    .gl_proc = gl_proc,
    .destroy = destroy,
};

}  // namespace

const WindowDriver& sdl_window_driver() { return kSdl; }
SDL_Window* sdl_window() { return g.window; }
void set_sdl_event_handler(void (*handler)(const SDL_Event& event)) { g.event_handler = handler; }
