// The program's configuration in one record: the settings table, the bike
// setup table with its appearance lists, and the graphics parameters
// derived from them. The game's `App` owns one for the program's run and
// makes it the one this library reads and edits; a tool or test with no
// `App` uses the library's own.
#pragma once
#include <vector>

#include "config/bike_setup.h"
#include "config/graphics_params.h"
#include "config/settings.h"

struct Configuration {
  // The tables are built, every item at its static value, on the record's
  // first use: the program's record is made before main() (its items must
  // be the ones looked up from the start), when the tables' own constants
  // may not be made yet.
  bool built = false;
  std::vector<SettingItem> settings;
  std::vector<SettingItem> setup;
  // "rider_texture", "head_texture", "bike_texture", "wheel_texture".
  AppearanceList appearance[4];
  GraphicsParams graphics;
};

// The configuration in use.
Configuration& configuration();
// Makes `config` the one in use (null: the library's own). The menus and
// the bindings hold pointers to its items: install it before the first
// look-up, and keep it until the program ends.
void use_configuration(Configuration* config);

// A count that changes whenever a setting may have changed: each look-up
// of an item by its key hands out a writable item, so it counts as a
// change, as does anything that rewrites the tables (defaults, reading a
// file, a preset). Readers that keep typed copies of settings (the main
// loop) refresh them when it differs from what they saw; they never look
// items up by key themselves on their way through a frame.
unsigned settings_revision();
void note_settings_changed();
