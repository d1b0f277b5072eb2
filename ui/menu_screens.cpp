/*
 * Builds each menu screen's items on demand from the configuration and bike setup tables, along
 * with the titles, notes and extra lines drawn with them. menu_items builds a fresh list on every
 * call, so the list follows the current tables, the shared MenuUiState from menu_ui (the chooser,
 * the page numbers, the series list and the chosen series) and the host's answers. A separate
 * track choice item mirrors the configured track folder: refreshed_track_choice fills it from the
 * track list before a menu shows it, and track_choice_changed writes an edit back. The file also
 * holds the preset summary line, the start-up notice fade, gate rotation and binding text.
 */
#include "ui/menu_screens.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bike/bike_info.h"
#include "config/bike_setup.h"
#include "config/graphics_presets.h"
#include "config/settings.h"
#include "platform/units.h"
#include "ui/menu_host.h"

namespace {

// The gate settings are keyed slot00 to slot39; new_race_menu and rotate_gate_settings both walk
// this many of them.
constexpr int kGateItems = 40;

MenuItem action(const char* label, MenuAction what, int argument = 0) {
  MenuItem m;
  m.kind = ItemKind::Action;
  m.label = label;
  m.action = what;
  m.argument = argument;
  return m;
}

MenuItem open(const char* label, int menu) { return action(label, kOpenMenu, menu); }

// Same as action but of kind Entry; the argument is the entry's position in the full list.
MenuItem entry(const std::string& label, MenuAction what, int argument) {
  MenuItem m;
  m.kind = ItemKind::Entry;
  m.label = label;
  m.action = what;
  m.argument = argument;
  return m;
}

// Integer settings have no item kind of their own and fall through to Action.
ItemKind kind_of(const SettingItem& s) {
  switch (s.kind) {
    case SettingKind::Choice: return ItemKind::Choice;
    case SettingKind::Number: return ItemKind::Number;
    case SettingKind::Text: return ItemKind::Text;
    case SettingKind::Binding: return ItemKind::Binding;
    case SettingKind::Integer: break;
  }
  return ItemKind::Action;
}

// Wraps a setting; a label given here replaces the setting's own, as Field Of View does for fov.
MenuItem setting(SettingItem* s, const char* label = nullptr) {
  MenuItem m;
  m.setting = s;
  m.kind = kind_of(*s);
  m.label = label ? label : s->label;
  return m;
}

// A configuration setting or a bike setup item, by key. Every key named in
// the menus below is in one of the two tables.
SettingItem* item_for(const char* key) {
  // The setup table is searched first, so a key present in both tables resolves to the bike setup
  // item.
  if (SettingItem* s = find_setup_item(key)) return s;
  return find_setting(key);
}

// Keys found in neither table are skipped, so a missing setting simply has no row.
void add_settings(std::vector<MenuItem>& items, std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (SettingItem* s = item_for(key)) items.push_back(setting(s));
}

// The same setting row, with a chooser set so that activating it opens a chooser.
MenuItem chooser_choice(SettingItem* s) {
  MenuItem m = setting(s);
  m.chooser = 1;
  return m;
}

// Prev Page, the page's entries and Next Page.
void add_page(std::vector<MenuItem>& items, const std::vector<std::string>& labels, int page, MenuAction what) {
  // Prev Page and Next Page are added even when everything fits on one page; a page past the end
  // yields just these two items.
  items.push_back(action("Prev Page", kPrevPage));
  const int first = page * kEntriesPerPage;
  // Each entry's argument is its index in the whole list, not on the page: on page 2, the first
  // entry gets 2 * kEntriesPerPage.
  for (int i = first; i < static_cast<int>(labels.size()) && i < first + kEntriesPerPage; ++i)
    items.push_back(entry(labels[i], what, i));
  items.push_back(action("Next Page", kNextPage));
}

std::vector<MenuItem> main_menu() {
  return {open("New Race", kNewRaceMenu),        open("Playback Race", kPlaybackMenu),
          open("Points Series", kSeriesListMenu), open("Time Trial", kTimeTrialMenu),
          open("Multiplayer", kMultiplayerMenu),  open("Bike Setup", kBikeSetupMenu),
          open("Graphics/Sound Setup", kGraphicsMenu), open("Customize Controls", kControlsMenu),
          open("Quit", kQuitMenu)};
}

std::vector<MenuItem> new_race_menu() {
  std::vector<MenuItem> items = {open("Back to Main Menu", kMainMenu), action("Start", kStartRace)};
  // The track choice is rebuilt from the track list each time this menu is built, so its selection
  // follows the configured folder.
  items.push_back(chooser_choice(&refreshed_track_choice()));
  add_settings(items, {"record", "skill", "minutes", "laps"});
  char key[16];
  for (int gate = 0; gate < kGateItems; ++gate) {
    // %02d pads the gate number: gate 7 gives the key slot07.
    std::snprintf(key, sizeof key, "slot%02d", gate);
    add_settings(items, {key});
  }
  return items;
}

std::vector<MenuItem> chooser_menu() {
  std::vector<MenuItem> items = {action("Cancel", kCancelChooser)};
  const Chooser& c = menu_ui().chooser;
  // With no target, the chooser shows only Cancel and the two page buttons.
  add_page(items, c.target ? c.target->choices : std::vector<std::string>(), c.page, kChooseEntry);
  return items;
}

std::vector<MenuItem> playback_menu() {
  std::vector<MenuItem> items = {open("Back to Main Menu", kMainMenu)};
  add_settings(items, {"playback_mode"});
  std::vector<std::string> names;
  // The display texts are paged in list order, so a kPlayDemo argument indexes menu_demo_list.
  for (const MenuListEntry& d : menu_demo_list()) names.push_back(d.display);
  add_page(items, names, menu_ui().demo_page, kPlayDemo);
  return items;
}

std::vector<MenuItem> series_list_menu() {
  std::vector<MenuItem> items = {open("Back to Main Menu", kMainMenu)};
  add_page(items, menu_ui().series, menu_ui().series_page, kOpenSeries);
  return items;
}

std::vector<MenuItem> series_event_menu() {
  return {open("Back to Points Series List", kSeriesListMenu), action("Enter Next Event", kEnterEvent),
          action("Practice Next Event", kPracticeEvent), action("Reset Points", kResetPoints)};
}

// Guards the uses of series_chosen as an index into series.
bool series_chosen_valid() {
  const MenuUiState& ui = menu_ui();
  return ui.series_chosen >= 0 && ui.series_chosen < static_cast<int>(ui.series.size());
}

std::vector<MenuItem> time_trial_menu() {
  std::vector<MenuItem> items = {open("Back to Main Menu", kMainMenu), action("Start", kStartTimeTrial)};
  items.push_back(chooser_choice(&refreshed_track_choice()));
  add_settings(items, {"ghost_fade_distance", "time_trial_abort"});
  return items;
}

std::vector<MenuItem> bike_setup_menu() {
  std::vector<MenuItem> items = {open("Back to Main Menu", kMainMenu),
                                 open("Suspension and Gearing", kSuspensionMenu),
                                 open("Advanced Stability Setup", kStabilityMenu)};
  items.push_back(chooser_choice(item_for("bike")));
  add_settings(items, {"name", "number"});
  for (const char* key : {"rider_texture", "head_texture", "bike_texture", "wheel_texture"})
    items.push_back(chooser_choice(item_for(key)));
  add_settings(items, {"stability", "auto_clutch_rpms", "brake_torque", "rear_brake_torque", "max_dab_speed",
                       "arcade", "front_brake", "rear_brake", "stop_wheelies", "auto_shift", "auto_dab",
                       "sticky_dab", "auto_align", "reverse_steering", "lean_indicator"});
  return items;
}

std::vector<MenuItem> suspension_menu() {
  std::vector<MenuItem> items = {open("Back to Bike Setup Menu", kBikeSetupMenu)};
  add_settings(items, {"fork_compression_adjustment", "fork_rebound_adjustment", "fork_spring_rate_adjustment",
                       "fork_preload_adjustment", "fork_oil_level_adjustment", "shock_compression_adjustment",
                       "shock_rebound_adjustment", "shock_spring_rate_adjustment", "shock_preload_adjustment",
                       "front_sprocket_adjustment", "rear_sprocket_adjustment", "rider_yspring", "rider_ydamping",
                       "rider_zspring", "rider_zdamping", "rider_mass_distribution"});
  return items;
}

std::vector<MenuItem> stability_menu() {
  std::vector<MenuItem> items = {open("Back to Bike Setup Menu", kBikeSetupMenu)};
  add_settings(items, {"leveling", "roll_damping", "roll_limit_angle", "roll_limit_factor", "steering_damping",
                       "steering_strength", "max_steering_force", "direct_steering", "slow_damping_speed",
                       "slow_damping_factor", "land_damping_falloff", "land_damping_factor", "full_lock_speed",
                       "restricted_lock_speed", "restricted_lock"});
  return items;
}

std::vector<MenuItem> controls_menu() {
  std::vector<MenuItem> items = {open("Back to Main Menu", kMainMenu)};
  for (int i = 0; i < kControlCount; ++i) add_settings(items, {control_key(i)});
  return items;
}

std::vector<MenuItem> graphics_menu() {
  std::vector<MenuItem> items = {open("Back to Main Menu", kMainMenu),
                                 open("Advanced Graphics Setup", kAdvancedGraphicsMenu),
                                 action("Use Compatibility Settings", kUsePreset, PresetCompatibility),
                                 action("Use High FPS Settings", kUsePreset, PresetHighFps),
                                 action("Use Normal Settings", kUsePreset, PresetNormal),
                                 action("Use High Detail Settings", kUsePreset, PresetHighDetail)};
  add_settings(items, {"video_mode"});
  items.push_back(action("Switch To Selected Mode Now", kSwitchMode));
  add_settings(items, {"hide_rider", "rigid_camera"});
  // fov is added on its own so it can take the label Field Of View instead of its setting label.
  if (SettingItem* fov = find_setting("fov")) items.push_back(setting(fov, "Field Of View"));
  add_settings(items, {"first_person_height", "first_person_angle", "third_person_height", "third_person_distance",
                       "volume", "comp_volume"});
  return items;
}

std::vector<MenuItem> advanced_graphics_menu() {
  std::vector<MenuItem> items = {open("Back to Graphics/Sound Menu", kGraphicsMenu)};
  add_settings(items, {"ground_detail", "ground_texture_detail", "ground_texture_dim", "ground_mipmaps",
                       "texture_compress", "render_texture", "use_shader", "model_detail", "model_texture_detail",
                       "roost_density", "lens_flare", "reflections"});
  return items;
}

std::vector<MenuItem> multiplayer_menu() {
  std::vector<MenuItem> items = {open("Back to Main Menu", kMainMenu),
                                 action(menu_host().connected() ? "Disconnect" : "Connect", kConnect),
                                 action("Request Restart", kRequestRestart)};
  add_settings(items, {"server_name"});
  return items;
}

// The bike the setup names, for its standard suspension and sprockets.
const BikeInfo* chosen_bike() {
  // Null when the setup has no bike item; otherwise findBikeInfo gets the chosen entry's text.
  const SettingItem* bike = find_setup_item("bike");
  return bike ? findBikeInfo(chosen_text(*bike)) : nullptr;
}

double setup_number(const char* key) {
  const SettingItem* s = find_setup_item(key);
  // A missing setup item counts as 0.
  return s ? s->number : 0;
}

// Maps a 0 to 100 setting onto range[0]..range[1]: with a range of {10, 20}, a setting of 50 gives
// 15. Values outside 0..100 are clamped, so 150 gives 20.
float along(const float range[2], double setting) {
  const double t = std::clamp(setting * 0.01, 0.0, 1.0);
  return static_cast<float>(range[0] + t * (range[1] - range[0]));
}

// The preload and air gap ranges are multiplied by this to show millimetres, and kg_per_mm uses
// both factors to turn pounds-force per foot into kilograms-force per millimetre.
constexpr double kMillimetresPerFoot = 304.8;
constexpr double kKilogramsPerPound = 0.45359237;
// A spring rate in pounds-force per foot as kilograms-force per millimetre.
double kg_per_mm(double pounds_per_foot) { return pounds_per_foot * kKilogramsPerPound / kMillimetresPerFoot; }

// Shows a suspension item's adjusted value in workshop units for the chosen bike: a spring rate of
// 1000 lbf/ft shows as about 1.488 kg/mm (1000 × 0.45359237 / 304.8). The sprocket items add the
// adjustment to the bike's base tooth count. Keys without a note, or a bike that is not found,
// give an empty string.
std::string suspension_note(const std::string& key) {
  const BikeInfo* b = chosen_bike();
  if (!b) return "";
  char text[64];
  // Starts empty so that keys outside the list below return an empty note.
  text[0] = 0;
  if (key == "fork_spring_rate_adjustment") {
    std::snprintf(text, sizeof text, "%.3f kg/mm", kg_per_mm(along(b->fork_spring_rate, setup_number(key.c_str()))));
  } else if (key == "fork_preload_adjustment") {
    std::snprintf(text, sizeof text, "%.2f mm", along(b->fork_preload, setup_number(key.c_str())) * kMillimetresPerFoot);
  } else if (key == "fork_oil_level_adjustment") {
    std::snprintf(text, sizeof text, "%.2f mm", along(b->fork_air_gap, setup_number(key.c_str())) * kMillimetresPerFoot);
  } else if (key == "shock_spring_rate_adjustment") {
    std::snprintf(text, sizeof text, "%.2f kg/mm", kg_per_mm(along(b->shock_spring_rate, setup_number(key.c_str()))));
  } else if (key == "shock_preload_adjustment") {
    std::snprintf(text, sizeof text, "%.2f mm", along(b->shock_preload, setup_number(key.c_str())) * kMillimetresPerFoot);
  } else if (key == "front_sprocket_adjustment") {
    std::snprintf(text, sizeof text, "%.2f teeth", b->countershaft_teeth + setup_number(key.c_str()));
  } else if (key == "rear_sprocket_adjustment") {
    std::snprintf(text, sizeof text, "%.2f teeth", b->rear_sprocket_teeth + setup_number(key.c_str()));
  }
  return text;
}

SettingItem& track_choice_item() {
  // A menu-local choice, while the configured track setting keeps the folder name;
  // track_choice_changed copies edits across.
  static SettingItem choice = choice_item("track", "Track", {}, 0);
  return choice;
}

}  // namespace

MenuUiState& menu_ui() {
  // One state shared by all menus, created on first use.
  static MenuUiState state;
  return state;
}

// A fresh list on every call; menus with no case here, kQuitMenu among them, have no items.
std::vector<MenuItem> menu_items(int menu) {
  switch (menu) {
    case kMainMenu: return main_menu();
    case kNewRaceMenu: return new_race_menu();
    case kChooserMenu: return chooser_menu();
    case kPlaybackMenu: return playback_menu();
    case kSeriesListMenu: return series_list_menu();
    case kSeriesEventMenu: return series_event_menu();
    case kTimeTrialMenu: return time_trial_menu();
    case kBikeSetupMenu: return bike_setup_menu();
    case kSuspensionMenu: return suspension_menu();
    case kStabilityMenu: return stability_menu();
    case kControlsMenu: return controls_menu();
    case kGraphicsMenu: return graphics_menu();
    case kAdvancedGraphicsMenu: return advanced_graphics_menu();
    case kMultiplayerMenu: return multiplayer_menu();
    default: return {};
  }
}

std::string menu_title(int menu) {
  switch (menu) {
    case kNewRaceMenu: return "New Race";
    case kChooserMenu: return menu_ui().chooser.title;
    case kPlaybackMenu: return "Playback Race";
    case kSeriesListMenu: return "Points Series";
    // The chosen series' name, falling back to the list title when series_chosen is out of range.
    case kSeriesEventMenu: return series_chosen_valid() ? menu_ui().series[menu_ui().series_chosen] : "Points Series";
    case kTimeTrialMenu: return "Time Trial";
    case kBikeSetupMenu: return "Bike Setup";
    case kSuspensionMenu: return "Suspension and Gearing";
    case kStabilityMenu: return "Advanced Stability Setup";
    case kControlsMenu: return "Customize Controls";
    case kGraphicsMenu: return "Graphics/Sound Setup";
    case kAdvancedGraphicsMenu: return "Advanced Graphics Setup";
    case kMultiplayerMenu: return "Multiplayer";
    case kQuitMenu: return "Kiwi Ridge";
    default: return "";
  }
}

// The notes depend on whether the optional host operations are set: a null operation brings the
// not-available text.
std::vector<std::string> menu_notes(int menu) {
  const MenuHost& host = menu_host();
  switch (menu) {
    case kPlaybackMenu:
      if (host.play_demo) return {};
      return {"Playing a demo from this menu is not available yet.",
              "Give the demo file on the command line to play it."};
    case kSeriesListMenu:
      // With series available, the note appears only when menu_ui().series is empty.
      if (host.series_names) return menu_ui().series.empty() ? std::vector<std::string>{"No points series found."}
                                                             : std::vector<std::string>{};
      return {"Points series are not available yet."};
    case kTimeTrialMenu:
      if (host.start_time_trial) return {};
      return {"Starting a time trial from this menu is not available yet."};
    case kMultiplayerMenu: return {"Multiplayer is not available yet."};
    default: return {};
  }
}

std::vector<std::string> menu_lines_below(int menu) {
  const MenuHost& host = menu_host();
  // Standings lines come only for the series event screen, and only when series_lines is set and
  // the chosen series is valid.
  if (menu != kSeriesEventMenu || !host.series_lines || !series_chosen_valid()) return {};
  return host.series_lines(menu_ui().series_chosen);
}

std::string item_note(int menu, const MenuItem& item) {
  if (!item.setting) return "";
  const std::string key = item.setting->key;
  // Both render options report whether the shader path can be used.
  if (menu == kAdvancedGraphicsMenu && (key == "render_texture" || key == "use_shader"))
    return menu_host().shaders_available() ? "Available" : "Not Available";
  if (menu == kSuspensionMenu) return suspension_note(key);
  return "";
}

SettingItem& track_choice() { return track_choice_item(); }

// Rebuilds the choices from menu_track_list on every call and selects the entry whose folder
// matches the configured track. With no match the selection is 0, and with duplicate folders the
// last match wins.
SettingItem& refreshed_track_choice() {
  SettingItem& choice = track_choice_item();
  const std::vector<MenuListEntry>& tracks = menu_track_list();
  const SettingItem* configured = find_setting("track");
  const std::string folder = configured ? configured->text : "";
  choice.choices.clear();
  choice.chosen = 0;
  for (size_t i = 0; i < tracks.size(); ++i) {
    choice.choices.push_back(tracks[i].display);
    if (tracks[i].name == folder) choice.chosen = static_cast<int>(i);
  }
  // A track the list does not know is still shown by its folder.
  if (tracks.empty()) choice.choices.push_back(folder);
  return choice;
}

// Copies the chosen entry's folder into the configured track. It does nothing when the list is
// empty, since the lone folder fallback has no list entry, or when the chosen index is out of
// range.
void track_choice_changed() {
  const SettingItem& choice = track_choice_item();
  const std::vector<MenuListEntry>& tracks = menu_track_list();
  SettingItem* configured = find_setting("track");
  if (!configured || choice.chosen < 0 || choice.chosen >= static_cast<int>(tracks.size())) return;
  configured->text = tracks[choice.chosen].name;
}

// Rounds up and gives at least one page: 0 entries give 1 page, and kEntriesPerPage + 1 entries
// give 2.
int page_count(int entries) { return std::max(1, (entries + kEntriesPerPage - 1) / kEntriesPerPage); }

std::string current_settings_line() {
  // The presets are tried in this order and the first match names the line, so when several match,
  // the earlier one wins.
  for (int preset : {PresetNormal, PresetHighFps, PresetCompatibility, PresetHighDetail})
    if (graphics_preset_matches(preset)) return std::string("Current Settings: ") + graphics_preset_name(preset);
  return "Current Settings: Custom";
}

const char* const kNoticeLines[2] = {"Although this software depicts real objects and places, it is not",
                                     "endorsed by or affiliated with any of the subjects depicted."};

// Full opacity until 9 seconds, then a linear fade to 0 at 10: 9.25 seconds gives 0.75.
double notice_opacity(double seconds) {
  if (!(seconds < 10)) return 0;  // NaN too
  if (seconds < 9) return 1;
  return 10 - seconds;
}

// Rotates the gate choices by t places: each gate takes the value from shift gates before it, with
// indices wrapping modulo kSlotCount, so t = 1 moves gate 0's value to gate 1. A negative t
// rotates the other way, because the double modulo keeps shift in 0..kSlotCount-1. Missing gate
// settings are skipped, and their slots read as 0.
void rotate_gate_settings(int t) {
  // All values are copied first, so the rotation never reads a gate it has already overwritten.
  int table[kSlotCount];
  std::fill(table, table + kSlotCount, 0);
  SettingItem* gates[kGateItems] = {};
  char key[16];
  for (int gate = 0; gate < kGateItems; ++gate) {
    std::snprintf(key, sizeof key, "slot%02d", gate);
    gates[gate] = find_setting(key);
    if (gates[gate]) table[gate] = gates[gate]->chosen;
  }
  const int shift = ((t % kSlotCount) + kSlotCount) % kSlotCount;
  for (int gate = 0; gate < kGateItems; ++gate)
    if (gates[gate]) gates[gate]->chosen = table[(gate - shift + kSlotCount) % kSlotCount];
}

// A key binding shows its key name. Otherwise an axis shows its name and direction, Negative when
// low exceeds high, and a binding with neither gives an empty string.
std::string binding_text(const SettingItem& item) {
  const ControlBinding& b = item.binding;
  if (!b.key_name.empty()) return b.key_name;
  if (b.axis_name.empty()) return "";
  char text[1100];
  // %.1000s caps the axis name so that it and the suffix fit in the 1100-byte buffer.
  std::snprintf(text, sizeof text, "%.1000s %s", b.axis_name.c_str(), b.low > b.high ? "(Negative)" : "(Positive)");
  return text;
}
