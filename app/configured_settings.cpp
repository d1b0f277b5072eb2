#include "app/configured_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "config/bike_setup.h"
#include "config/config_file.h"
#include "config/graphics_params.h"
#include "config/settings.h"
#include "track/terrain.h"
#include "track/track.h"

namespace {

// The items the loop reads every frame, looked up by key once: the table's
// items never move.
struct LoopItems {
  const SettingItem* volume = find_setting("volume");
  const SettingItem* fov = find_setting("fov");
  const SettingItem* comp_volume = find_setting("comp_volume");
  const SettingItem* time_trial_abort = find_setting("time_trial_abort");
  const SettingItem* spy = find_setting("spy");
  const SettingItem* video_mode = find_setting("video_mode");
  SettingItem* xres = find_setting("xres");
  SettingItem* yres = find_setting("yres");
};
const LoopItems& loop_items() {
  static const LoopItems items;
  return items;
}

void set_integer(const char* key, const std::optional<int>& value) {
  if (!value) return;
  if (SettingItem* item = find_setting(key)) item->integer = *value;
}

int integer_of(const SettingItem* item, int fallback) { return item ? item->integer : fallback; }
int integer_of(const char* key, int fallback) { return integer_of(find_setting(key), fallback); }

double number_of(const SettingItem* item, double fallback) { return item ? item->number : fallback; }
double number_of(const char* key, double fallback) { return number_of(find_setting(key), fallback); }

bool yes(const SettingItem* item, bool fallback) {
  return item ? std::strcmp(chosen_text(*item), "Yes") == 0 : fallback;
}
bool yes(const char* key, bool fallback) { return yes(find_setting(key), fallback); }

}  // namespace

void load_configuration() {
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
  track_set_terrain_method(method ? std::clamp(method->chosen, 0, static_cast<int>(MethodShadersDirect)) : 0);
}

void apply_command_line_overrides(const CommandLine& o) {
  GraphicsParams& g = graphics_params();
  if (o.texture_detail) g.texture_detail = *o.texture_detail;
  if (o.ground_texture_detail) g.ground_texture_detail = *o.ground_texture_detail;
  if (o.roost_frequency) g.roost_frequency = *o.roost_frequency;
  if (o.detail) g.terrain_detail = *o.detail;
  apply_ground_options();
  if (o.lod_scale) g.model_lod_scale = *o.lod_scale;
  if (o.lod_bias) g.model_lod_bias = *o.lod_bias;
  set_integer("xres", o.width);
  set_integer("yres", o.height);
  set_integer("draw_fps", o.draw_fps);
  set_integer("draw_time", o.draw_time);
  set_integer("draw_ping", o.draw_ping);
}

bool save_configuration() { return write_configuration(); }

std::string configured_track() {
  const SettingItem* item = find_setting("track");
  return item && !item->text.empty() ? item->text : "rabbithill";
}

bool spy_mode() { return integer_of(loop_items().spy, 0) != 0; }

bool windowed_mode() {
  const SettingItem* item = loop_items().video_mode;
  return item && std::strcmp(chosen_text(*item), "Windowed") == 0;
}

int configured_width() { return integer_of("xres", 640); }
int configured_height() { return integer_of("yres", 480); }

void fullscreen_size(int* width, int* height) {
  *width = *height = 0;
  const SettingItem* item = find_setting("video_mode");
  int w, h;
  if (item && std::sscanf(chosen_text(*item), "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
    *width = w;
    *height = h;
  }
}

void store_window_size(int width, int height) {
  if (SettingItem* x = loop_items().xres) x->integer = width;
  if (SettingItem* y = loop_items().yres) y->integer = height;
}

double field_of_view_setting() { return number_of(loop_items().fov, 110); }
bool use_shader_programs_setting() { return yes("use_shader", true); }
double first_person_height_setting() { return number_of("first_person_height", 0); }
double first_person_angle_setting() { return number_of("first_person_angle", 0); }
bool rigid_camera_setting() { return yes("rigid_camera", false); }
bool hide_rider_setting() { return yes("hide_rider", false); }
double ghost_fade_distance_setting() { return number_of("ghost_fade_distance", 10); }
double third_person_height_setting() { return number_of("third_person_height", 5); }
double third_person_distance_setting() { return number_of("third_person_distance", 10); }
double volume_setting() { return number_of(loop_items().volume, 10); }
double competitor_volume_setting() { return number_of(loop_items().comp_volume, 8); }
bool time_trial_abort_setting() { return yes(loop_items().time_trial_abort, true); }

bool lean_indicator_setting() { return yes("lean_indicator", true); }
double map_scale_setting() { return std::clamp(number_of("map_scale", 1), 0.125, 8.0); }
int message_lines_setting() { return std::max(integer_of("message_lines", 5), 0); }
bool draw_fps_setting() { return integer_of("draw_fps", 0) != 0; }
bool draw_time_setting() { return integer_of("draw_time", 0) != 0; }
bool draw_ping_setting() { return integer_of("draw_ping", 1) != 0; }

// Reversed steering and sticky sit/dab are bike-setup items, read by the
// main loop as it hands the controls to the bike.
ControlOptions control_options() {
  ControlOptions o;
  o.reverse_steering = yes(find_setup_item("reverse_steering"), false);
  o.toggle_sit = yes(find_setup_item("sticky_dab"), false);
  return o;
}
bool record_demo_setting() { return yes("record", false); }
int minutes_setting() { return static_cast<int>(std::lround(number_of("minutes", 0))); }
int robot_skill_setting() {
  const SettingItem* item = find_setting("skill");
  return item ? std::clamp(item->chosen, 0, 2) : 0;
}
int laps_setting() { return static_cast<int>(std::lround(number_of("laps", 5))); }

void sync_controls_from_bindings(ControlState* controls) {
  for (int i = 0; i < kPlayerControlCount && i < kControlCount; ++i) {
    const ControlBinding& b = control_binding(i);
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
