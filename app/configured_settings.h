// The main loop's view of the configuration: loading it at start-up, the
// command line's overrides, the settings the loop reads, and writing it
// back at shutdown.
#pragma once
#include <string>

#include "app/command_line.h"
#include "app/controls.h"
#include "config/settings.h"

// The settings the main loop, its views, the overlays and the engine sound
// read every frame or step, as typed values. They are copied from the
// tables when the settings' revision (config/configuration.h) has moved
// since the last copy, so nothing on the way through a frame looks an item
// up by its key. The program's copy lives in `App`.
struct LoopSettings {
  unsigned revision = 0;
  bool copied = false;
  double fov = 110;  // degrees
  double volume = 10, competitor_volume = 8;  // 0..10
  bool time_trial_abort = true;
  bool spy = false;
  bool windowed = false;
  double first_person_height = 0, first_person_angle = 0;
  bool hide_rider = false;
  double ghost_fade_distance = 10;
  bool rigid_camera = false;
  double third_person_height = 5, third_person_distance = 10;
  bool lean_indicator = true;
  double map_scale = 1;  // 0.125..8
  int message_lines = 5;
  bool draw_fps = false, draw_time = false, draw_ping = true;
  ControlOptions controls;
  // The twenty bindings, in configuration order: items of the table, which
  // never move while its configuration is in use.
  const ControlBinding* bindings[kControlCount] = {};
};
// Copies the settings into `s` when the revision has moved; returns it.
const LoopSettings& refreshed(LoopSettings& s);
// The program's copy (`App::settings`), refreshed.
const LoopSettings& loop_settings();

// Defaults, then "@config", then the derived graphics parameters.
void load_configuration();
// Hands the ground detail and texture resolution of the graphics
// parameters to the terrain loader.
void apply_ground_options();
// A value given on the command line wins over the configured one.
void apply_command_line_overrides(const CommandLine& options);
bool save_configuration();

std::string configured_track();
bool spy_mode();
bool windowed_mode();
int configured_width();
int configured_height();
// The full-screen size of the chosen video mode ("%dx%d"); 0 x 0 for the
// desktop's own size ("Default Fullscreen").
void fullscreen_size(int* width, int* height);
void store_window_size(int width, int height);
// Selects the track in the chooser; the configuration writes it back.
void select_track_in_chooser(const char* folder);
double field_of_view_setting();     // degrees
bool use_shader_programs_setting();  // "Use Shader Programs"
// The rider's own view: 1st Person Height (0..1) and Angle (degrees).
double first_person_height_setting();
double first_person_angle_setting();
bool hide_rider_setting();            // "Hide 1st Person Rider"
double ghost_fade_distance_setting();  // feet
// The chase camera behind the player's own bike.
bool rigid_camera_setting();
double third_person_height_setting();
double third_person_distance_setting();
double volume_setting();             // 0..10
double competitor_volume_setting();  // 0..10
bool time_trial_abort_setting();
ControlOptions control_options();
bool record_demo_setting();
int minutes_setting();
int laps_setting();
// The Robot Skill: 0 Novice, 1 Amateur, 2 Expert.
int robot_skill_setting();

// The race display and the overlays: "Lean Indicator", the map scale
// (0.125..8), the number of message lines, and the counters ("draw_fps",
// "draw_time", "draw_ping"; the command line's values are copied in).
bool lean_indicator_setting();
double map_scale_setting();
int message_lines_setting();
bool draw_fps_setting();
bool draw_time_setting();
bool draw_ping_setting();

// Copies the bindings' key codes, axes and ranges into the loop's control
// states. The values stay, except a control whose key or axis changed,
// which starts again from 0.
void sync_controls_from_bindings(ControlState* controls);
