// What the main loop asks of the other subsystems: one small table of
// operations for each (the session and simulation, the multiplayer client,
// drawing, the menus, engine sound, the binding capture, the editor), each
// with a null version in which every operation does nothing. The game
// fills them with the real calls, tests start from the null ones and
// replace what they watch. The loop and start-up reach those subsystems
// only through these tables; the devices through their drivers, and the
// message lines and its own settings directly.
#pragma once
#include <cstdio>

#include "app/app_state.h"
#include "bike/rider_input.h"

// A bike's progress as the log tells it.
struct RiderReadout {
  int gates_passed = 0;
  double position[3] = {};
  double speed_mph = 0;
};

// The session and the simulation.
struct SimulationParts {
  bool (*track_loaded)();
  bool (*slot_has_bike)(int slot);
  // The slot holds the local player's own bike, simulated from the controls.
  bool (*slot_is_live)(int slot);
  bool (*slot_has_sound)(int slot);
  bool (*rider_hidden)(int slot);
  int (*step_count)();
  int (*race_start_step)();
  void (*frame_step)();
  void (*set_rider_input)(int slot, const RiderInput& input);
  // The bike's present clutch engagement, which the lever's rate limit
  // starts from.
  double (*clutch_engagement)(int slot);
  bool (*time_trial_running)();
  void (*restart_time_trial)();
  bool (*leader_finished)();
  // --warp: sets up the next race with the lineup rotated; returns the slot
  // the new session watches.
  int (*rotate_lineup)();
  // The slot of the previous (-1) or next (+1) bike in the race order,
  // clamped at the ends.
  int (*neighbour_slot)(int slot, int direction);
  void (*orbit_camera_step)(const double sums[kActionCount]);
  void (*track_camera_step)(const double sums[kActionCount]);
  int (*track_camera_count)();
  // The track camera the track camera view shows (-1: the free camera).
  void (*select_track_camera)(int camera);
  void (*seek_demo)(double seconds);
  // Where the slot's bike is and how it goes, for the log.
  RiderReadout (*rider_readout)(int slot);
};

// The multiplayer client.
struct NetworkParts {
  bool (*connected)();
  // Connected, but the server has not given the local player a race slot.
  bool (*warmup)();
  int (*server_latest_step)();
  bool (*first_server_step_arrived)();
  void (*network_step)();
};

// Drawing, from start-up to shutdown.
struct DrawingParts {
  // Once the window can be drawn: the GL state, the shader programs (when
  // asked for and the driver can; true when they are built), the fonts and
  // the fixed pictures.
  bool (*set_up)(bool use_shaders, bool fugly);
  // The shader programs go while their context is still there.
  void (*shut_down)();
  void (*setup_projection)(int width, int height);
  void (*render_view)(ViewMode view, bool draw_hud);
  // The title picture with a progress text on its first row (the loading
  // screen).
  void (*title_screen)(const char* text);
  void (*draw_overlays)();
  void (*draw_text_row)(int row, const char* text);
  void (*finish_gl)();
  void (*write_video_frame)(FILE* out, int width, int height);
  // Saves the frame being drawn (before its swap) as the next screenshot.
  void (*take_screenshot)();
  // Spends a budget of work on the ground textures.
  void (*terrain_update)(int budget);
};

// The menus: the open menu and its selected item are the loop's; a key may
// change both. Pointer positions are window pixels.
struct MenuParts {
  void (*draw_menus)(int menu, int item);
  void (*menu_key)(int* menu, int* item, int code, int pointer_x, int pointer_y);
  void (*menu_select_under_pointer)(int menu, int pointer_x, int pointer_y, int* item);
  // The window's close button pressed while the quit confirmation is
  // already open: quits.
  void (*window_close)();
};

// Engine sound, volume 0..1, heard from where listen_at put the listener.
struct SoundParts {
  void (*update_engine_sound)(int slot, double volume);
  void (*listen_at)(int slot);
};

// Binding capture (Customize Controls).
struct CaptureParts {
  bool (*active)();
  void (*cancel)();
  // Binds the key when it has a name; false leaves the capture running.
  bool (*key)(int code);
  // Once a step during a capture: an axis pushed past half travel binds.
  bool (*watch_axes)();
};

// The track editor.
struct EditorParts {
  void (*step)();
  // True when the editor took the key.
  bool (*key)(int code, bool pressed);
  // Finishes the terrain update and settles the bikes on the edited ground.
  void (*leave)();
};

struct LoopParts {
  SimulationParts sim;
  NetworkParts net;
  DrawingParts draw;
  MenuParts menus;
  SoundParts sound;
  CaptureParts capture;
  EditorParts editor;
};

// Each table with nothing behind it: no track, no bike, no connection,
// nothing drawn or heard.
SimulationParts null_simulation_parts();
NetworkParts null_network_parts();
DrawingParts null_drawing_parts();
MenuParts null_menu_parts();
SoundParts null_sound_parts();
CaptureParts null_capture_parts();
EditorParts null_editor_parts();

// The tables of the running game.
const LoopParts& game_loop_parts();
// Every table's null version. Tests start from it and replace what they
// watch.
LoopParts idle_loop_parts();
