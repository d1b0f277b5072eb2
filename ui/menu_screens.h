// Every menu screen: its number, title, items in order and the lines drawn
// beside them. The items are built afresh from the settings and the menus'
// own state whenever they are needed, so a list's page or a renamed item
// is always what is shown.
#pragma once
#include <string>
#include <vector>

#include "ui/menu_item.h"

enum MenuNumber {
  kNoMenu = -1,
  kMainMenu = 0,
  kNewRaceMenu = 1,
  kChooserMenu = 2,
  kPlaybackMenu = 3,
  kSeriesListMenu = 4,
  kSeriesEventMenu = 5,
  kTimeTrialMenu = 6,
  kBikeSetupMenu = 7,
  kSuspensionMenu = 8,
  kStabilityMenu = 9,
  kControlsMenu = 10,
  kGraphicsMenu = 11,
  kAdvancedGraphicsMenu = 12,
  kMultiplayerMenu = 13,
  kChatLineMenu = 16,
  kQuitMenu = 18,
};

enum MenuAction {
  kNoAction,
  kOpenMenu,      // argument: the menu
  kStartRace,
  kStartTimeTrial,
  kCancelChooser,
  kPrevPage,
  kNextPage,
  kChooseEntry,   // argument: the index into the chooser's list
  kPlayDemo,      // argument: the index into the demo list
  kUsePreset,     // argument: the graphics preset
  kSwitchMode,
  kConnect,
  kRequestRestart,
  kOpenSeries,    // argument: the index into the series list
  kEnterEvent,
  kPracticeEvent,
  kResetPoints,
};

constexpr int kEntriesPerPage = 20;

// The chooser (menu 2): what it lists, its title, the page shown and the
// menu it returns to.
struct Chooser {
  SettingItem* target = nullptr;
  std::string title;
  int page = 0;
  int return_menu = kMainMenu;
};

// The menus' own state besides the open menu and its selected item (which
// the main loop keeps): the chooser, the pages of the lists, the text
// cursor, the server history position and where each item was drawn.
struct MenuUiState {
  Chooser chooser;
  int demo_page = 0;
  int series_page = 0;
  std::vector<std::string> series;  // the series' names, as the list opened
  int series_chosen = 0;            // the series of the event menu
  TextCursor cursor;
  int history_at = -1;  // the Server text's place in the history, -1: typed
  int hits_menu = kNoMenu;
  std::vector<ItemHit> hits;
  int first_row = 0;  // the first item shown of a menu too long for the screen
};
MenuUiState& menu_ui();

// The items of a menu as they stand now (none for the chat line and the
// quit confirmation).
std::vector<MenuItem> menu_items(int menu);
// The title drawn above a menu ("" for the main menu, whose heading is the
// game's name).
std::string menu_title(int menu);
// Plain lines drawn under the title: what a menu cannot do yet.
std::vector<std::string> menu_notes(int menu);
// Lines drawn under the items: a series' standings.
std::vector<std::string> menu_lines_below(int menu);
// The text drawn beside an item ("Available", the bike's resulting
// suspension values), or "".
std::string item_note(int menu, const MenuItem& item);

// The Track choice: the track list's display names, chosen by the "track"
// setting's folder (as the menus last built it; refreshed_track_choice
// builds it again). Changing it writes the folder back.
SettingItem& track_choice();
SettingItem& refreshed_track_choice();
void track_choice_changed();

// The number of pages of a list of n entries (at least 1).
int page_count(int entries);

// "Current Settings: Normal" (High FPS, Compatibility, High Detail) when
// all twelve graphics items equal that preset's column, else "Current
// Settings: Custom".
std::string current_settings_line();

// The main menu's notice, and its opacity at a time since the start: 1
// until 9 s, fading out during the tenth second, then 0.
extern const char* const kNoticeLines[2];
double notice_opacity(double seconds);

// After New Race's Start: the slot table of the forty Gate kinds and 120
// Empty slots rotated by t places (slot i's kind moves to (i + t) mod 160)
// and its first forty slots put back into the Gate items.
void rotate_gate_settings(int t);

// The binding item's text: the key's name, or the axis's name followed by
// "(Negative)" or "(Positive)".
std::string binding_text(const SettingItem& item);
