// The main loop's view of the configuration: loading it at start-up, the
// command line's overrides, the settings the loop reads, and writing it
// back at shutdown.
#pragma once
#include <string>

#include "app/command_line.h"
#include "app/controls.h"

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
