/*
 * Connects the configuration tables to the main loop. Setting items are looked up by key, and each
 * look-up has a fallback for a missing item. The values the loop reads every frame are copied into
 * a typed LoopSettings, which refreshed rebuilds only when settings_revision() has moved. The
 * per-setting accessors read through loop_settings(), so a frame does no key look-ups unless the
 * settings changed. load_configuration fixes the start-up order, and apply_command_line_overrides
 * then writes the given values into the graphics parameters, the terrain options and the table
 * items.
 */
#include "app/configured_settings.h"

#include "app/app_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "config/bike_setup.h"
#include "config/config_file.h"
#include "config/graphics_params.h"
#include "config/configuration.h"
#include "config/settings.h"
#include "track/terrain.h"
#include "track/track.h"

namespace {

// Does nothing when the option was not given or the table has no item for the key.
void set_integer(const char* key, const std::optional<int>& value) {
  if (!value) return;
  if (SettingItem* item = find_setting(key)) item->integer = *value;
}

// Each helper has an item form and a key form. A missing item gives the fallback; it is never an
// error.
int integer_of(const SettingItem* item, int fallback) { return item ? item->integer : fallback; }
int integer_of(const char* key, int fallback) { return integer_of(find_setting(key), fallback); }

double number_of(const SettingItem* item, double fallback) { return item ? item->number : fallback; }
double number_of(const char* key, double fallback) { return number_of(find_setting(key), fallback); }

bool yes(const SettingItem* item, bool fallback) {
  // True only when the chosen text is exactly "Yes"; any other choice is false.
  return item ? std::strcmp(chosen_text(*item), "Yes") == 0 : fallback;
}
bool yes(const char* key, bool fallback) { return yes(find_setting(key), fallback); }

}  // namespace

const LoopSettings& refreshed(LoopSettings& s) {
  // The copied flag stops a fresh LoopSettings, whose revision is 0, from passing for a copy when
  // the table's revision is also 0.
  if (s.copied && s.revision == settings_revision()) return s;
  s.fov = number_of("fov", 110);
  s.volume = number_of("volume", 10);
  s.competitor_volume = number_of("comp_volume", 8);
  s.time_trial_abort = yes("time_trial_abort", true);
  s.spy = integer_of("spy", 0) != 0;
  const SettingItem* mode = find_setting("video_mode");
  // False when the item is missing, so a table without a video mode behaves as full screen.
  s.windowed = mode && std::strcmp(chosen_text(*mode), "Windowed") == 0;
  s.first_person_height = number_of("first_person_height", 0);
  s.first_person_angle = number_of("first_person_angle", 0);
  s.hide_rider = yes("hide_rider", false);
  s.ghost_fade_distance = number_of("ghost_fade_distance", 10);
  s.rigid_camera = yes("rigid_camera", false);
  s.third_person_height = number_of("third_person_height", 5);
  s.third_person_distance = number_of("third_person_distance", 10);
  s.lean_indicator = yes("lean_indicator", true);
  // Keeps the map scale in range whatever the file holds: 20 becomes 8 and 0 becomes 0.125.
  s.map_scale = std::clamp(number_of("map_scale", 1), 0.125, 8.0);
  s.message_lines = std::max(integer_of("message_lines", 5), 0);
  s.draw_fps = integer_of("draw_fps", 0) != 0;
  s.draw_time = integer_of("draw_time", 0) != 0;
  s.draw_ping = integer_of("draw_ping", 1) != 0;
  // Reversed steering and sticky sit/dab are bike-setup items, read by the
  // main loop as it hands the controls to the bike.
  s.controls.reverse_steering = yes(find_setup_item("reverse_steering"), false);
  s.controls.toggle_sit = yes(find_setup_item("sticky_dab"), false);
  // Stores pointers to the table's binding items rather than copies, so the loop sees the items'
  // current keys and axes.
  for (int i = 0; i < kControlCount; ++i) s.bindings[i] = &control_binding(i);
  // The look-ups above count as changes themselves: the copy is of the
  // revision they leave.
  s.revision = settings_revision();
  s.copied = true;
  return s;
}

const LoopSettings& loop_settings() { return refreshed(app().settings); }

void load_configuration() {
  // Defaults come first so every item exists before the file is read over them. The graphics
  // parameters are derived from the values read, and the ground options are derived from those
  // parameters.
  settings_defaults();
  build_appearance_lists();
  read_configuration();
  apply_graphics_settings();
  apply_ground_options();
}

void apply_ground_options() {
  // The terrain loader reads its own options: one value, copied here
  // whenever the graphics parameters change.
  const GraphicsParams& g = graphics_params();
  TerrainOptions& t = terrain_options();
  t.detail = static_cast<float>(g.terrain_detail);
  t.texture_resolution = g.ground_texture_size;
  t.ground_texture_detail = g.ground_texture_detail;
  t.ground_mipmaps = yes("ground_mipmaps", true);
  // The Terrain Rendering Method's choices are in the order of the methods.
  const SettingItem* method = find_setting("render_texture");
  // Any choice past the last method clamps to MethodShadersDirect, and a missing item gives method
  // 0.
  track_set_terrain_method(method ? std::clamp(method->chosen, 0, static_cast<int>(MethodShadersDirect)) : 0);
}

void apply_command_line_overrides(const CommandLine& o) {
  GraphicsParams& g = graphics_params();
  if (o.texture_detail) g.texture_detail = *o.texture_detail;
  if (o.ground_texture_detail) g.ground_texture_detail = *o.ground_texture_detail;
  if (o.roost_frequency) g.roost_frequency = *o.roost_frequency;
  // The ground values are set before apply_ground_options so the terrain loader receives the
  // command line's values, not the configured ones.
  if (o.detail) g.terrain_detail = *o.detail;
  apply_ground_options();
  if (o.lod_scale) g.model_lod_scale = *o.lod_scale;
  if (o.lod_bias) g.model_lod_bias = *o.lod_bias;
  // The window size and counters go into the table items, so saving the configuration stores them
  // as well.
  set_integer("xres", o.width);
  set_integer("yres", o.height);
  set_integer("draw_fps", o.draw_fps);
  set_integer("draw_time", o.draw_time);
  set_integer("draw_ping", o.draw_ping);
}

bool save_configuration() { return write_configuration(); }

std::string configured_track() {
  const SettingItem* item = find_setting("track");
  // A missing item or an empty name both give the default track.
  return item && !item->text.empty() ? item->text : "rabbithill";
}

bool spy_mode() { return loop_settings().spy; }
bool windowed_mode() { return loop_settings().windowed; }

int configured_width() { return integer_of("xres", 640); }
int configured_height() { return integer_of("yres", 480); }

void fullscreen_size(int* width, int* height) {
  *width = *height = 0;
  const SettingItem* item = find_setting("video_mode");
  int w, h;
  // Only a chosen text that scans as two positive numbers sets the size: "1024x768" gives 1024 x
  // 768, and "Windowed" or "0x0" leaves 0 x 0.
  if (item && std::sscanf(chosen_text(*item), "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
    *width = w;
    *height = h;
  }
}

void store_window_size(int width, int height) {
  set_integer("xres", width);
  set_integer("yres", height);
}

double field_of_view_setting() { return loop_settings().fov; }
bool use_shader_programs_setting() { return yes("use_shader", true); }
double first_person_height_setting() { return loop_settings().first_person_height; }
double first_person_angle_setting() { return loop_settings().first_person_angle; }
bool rigid_camera_setting() { return loop_settings().rigid_camera; }
bool hide_rider_setting() { return loop_settings().hide_rider; }
double ghost_fade_distance_setting() { return loop_settings().ghost_fade_distance; }
double third_person_height_setting() { return loop_settings().third_person_height; }
double third_person_distance_setting() { return loop_settings().third_person_distance; }
double volume_setting() { return loop_settings().volume; }
double competitor_volume_setting() { return loop_settings().competitor_volume; }
bool time_trial_abort_setting() { return loop_settings().time_trial_abort; }

bool lean_indicator_setting() { return loop_settings().lean_indicator; }
double map_scale_setting() { return loop_settings().map_scale; }
int message_lines_setting() { return loop_settings().message_lines; }
bool draw_fps_setting() { return loop_settings().draw_fps; }
bool draw_time_setting() { return loop_settings().draw_time; }
bool draw_ping_setting() { return loop_settings().draw_ping; }

ControlOptions control_options() { return loop_settings().controls; }
bool record_demo_setting() { return yes("record", false); }
// Rounds to the nearest whole minute: 2.5 gives 3, and a missing item gives 0.
int minutes_setting() { return static_cast<int>(std::lround(number_of("minutes", 0))); }
int robot_skill_setting() {
  const SettingItem* item = find_setting("skill");
  // A choice outside 0..2 clamps, and a missing item gives Novice.
  return item ? std::clamp(item->chosen, 0, 2) : 0;
}
int laps_setting() { return static_cast<int>(std::lround(number_of("laps", 5))); }

void sync_controls_from_bindings(ControlState* controls) {
  const LoopSettings& settings = loop_settings();
  // Stops at the smaller of the two counts, so neither array is read past its end.
  for (int i = 0; i < kPlayerControlCount && i < kControlCount; ++i) {
    const ControlBinding& b = *settings.bindings[i];
    // A control bound anew starts released: the old key's press or the old
    // axis's reading is not the new one's.
    if (controls[i].key_code != b.key_code || controls[i].axis != b.axis) controls[i].value = 0;
    controls[i].key_code = b.key_code;
    controls[i].axis = b.axis;
    controls[i].low = b.low;
    controls[i].high = b.high;
  }
}

void select_track_in_chooser(const char* folder) {
  // The chooser's selection is what the configuration writes back as "track".
  if (SettingItem* item = find_setting("track")) item->text = folder;
}
