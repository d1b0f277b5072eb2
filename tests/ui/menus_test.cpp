// The menus driven by key presses as the main loop hands them over, with a
// fake host that counts what the menus ask of the game.
#include "ui/menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "config/bike_models.h"
#include "config/bike_setup.h"
#include "config/binding_capture.h"
#include "config/config_file.h"
#include "config/graphics_presets.h"
#include "config/settings.h"
#include "platform/event_queue.h"
#include "platform/messages.h"
#include "ui/menu_host.h"
#include "ui/menu_screens.h"

namespace {

// Counts each host call the menus make. race_gates keeps the gate kinds as they stood at each
// start_race.
struct FakeGame {
  int races = 0, quits = 0, setups = 0, graphics = 0, mode_switches = 0;
  int rotate = 0;
  bool track_loads = true;
  std::vector<std::vector<int>> race_gates;  // the Gate kinds each Start saw
};
// Captureless host lambdas reach the current fixture's FakeGame through this pointer.
FakeGame* game;

// Reads the chosen kind of settings "slot00" to "slot39", one per gate, with Gate 1 first.
std::vector<int> gate_kinds() {
  std::vector<int> kinds;
  char key[16];
  for (int i = 0; i < 40; ++i) {
    std::snprintf(key, sizeof key, "slot%02d", i);
    kinds.push_back(find_setting(key)->chosen);
  }
  return kinds;
}

struct MenuFixture : ::testing::Test {
  FakeGame fake;
  int menu = kMainMenu, item = 0;
  MenuKeys keys;

  // Settings, bike setup, stability, key bindings and menu state are all reset. There are two
  // tracks and no demos, and the host's calls go to the fake.
  void SetUp() override {
    game = &fake;
    settings_defaults();
    setup_defaults();
    apply_default_stability();
    bind_menu_keys();
    keys = menu_keys();
    menu_ui() = MenuUiState();
    menu_track_list() = {{"gullyrun", "Gully Run"}, {"rabbithill", "Rabbit Hill"}};
    menu_demo_list().clear();
    clear_messages();
    MenuHost host = null_menu_host();
    // The gate kinds are recorded before returning, so they show the gates as they were when the
    // race was asked for, before any rotation.
    host.start_race = [] {
      game->races++;
      game->race_gates.push_back(gate_kinds());
      return game->track_loads;
    };
    host.rotate_lineup = [] { return game->rotate; };
    host.quit = [] { game->quits++; };
    host.setup_changed = [] { game->setups++; };
    host.graphics_changed = [] { game->graphics++; };
    host.switch_video_mode = [] { game->mode_switches++; };
    set_menu_host(host);
  }
  // A binding capture left open would catch keys in the next test.
  void TearDown() override {
    cancel_binding_capture();
    set_menu_host(null_menu_host());
  }

  // x and y matter only to the pointer codes.
  void press(int code, int x = 0, int y = 0) { menu_handle_key(&menu, &item, code, x, y); }
  void press_times(int code, int times) {
    for (int i = 0; i < times; ++i) press(code);
  }
  // Selects the item labelled so in the open menu.
  void select(const std::string& label) {
    // On no match FAIL() returns from this helper only, so the test goes on with item unchanged.
    std::vector<MenuItem> items = menu_items(menu);
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].label == label) {
        item = static_cast<int>(i);
        return;
      }
    }
    FAIL() << "no item " << label << " in menu " << menu;
  }
  void open(int target) { open_menu(&menu, &item, target); }
  // at() throws if item is out of range for the open menu.
  MenuItem selected() { return menu_items(menu).at(item); }
};

// Every item other than an Action or an Entry is backed by a setting. Each main menu item i then
// opens opened[i], always at item 0.
TEST_F(MenuFixture, EveryMenuHasItsItemsInOrder) {
  struct Case {
    int menu;
    size_t count;
    const char* first;
    const char* last;
  } cases[] = {
      {kMainMenu, 9, "New Race", "Quit"},
      {kNewRaceMenu, 47, "Back to Main Menu", "Gate 40"},
      {kPlaybackMenu, 4, "Back to Main Menu", "Next Page"},
      {kSeriesListMenu, 3, "Back to Main Menu", "Next Page"},
      {kTimeTrialMenu, 5, "Back to Main Menu", "Backing Up Aborts Attempt"},
      {kBikeSetupMenu, 25, "Back to Main Menu", "Lean Indicator"},
      {kSuspensionMenu, 17, "Back to Bike Setup Menu", "Rider Mass Distribution"},
      {kStabilityMenu, 16, "Back to Bike Setup Menu", "Restricted Lock Angle"},
      {kControlsMenu, 21, "Back to Main Menu", "Screenshot"},
      {kGraphicsMenu, 17, "Back to Main Menu", "Competitor Volume"},
      {kAdvancedGraphicsMenu, 13, "Back to Graphics/Sound Menu", "Enable Reflections"},
      {kMultiplayerMenu, 4, "Back to Main Menu", "Server"},
  };
  for (const Case& c : cases) {
    std::vector<MenuItem> items = menu_items(c.menu);
    ASSERT_EQ(items.size(), c.count) << "menu " << c.menu;
    EXPECT_EQ(items.front().label, c.first) << "menu " << c.menu;
    EXPECT_EQ(items.back().label, c.last) << "menu " << c.menu;
    for (const MenuItem& it : items) {
      EXPECT_FALSE(it.label.empty()) << "menu " << c.menu;
      if (it.kind != ItemKind::Action && it.kind != ItemKind::Entry) {
        EXPECT_NE(it.setting, nullptr) << it.label;
      }
    }
  }
  // The main menu's items open the menu of the same name; Quit the question.
  const int opened[] = {kNewRaceMenu,  kPlaybackMenu, kSeriesListMenu, kTimeTrialMenu, kMultiplayerMenu,
                        kBikeSetupMenu, kGraphicsMenu, kControlsMenu,   kQuitMenu};
  for (int i = 0; i < 9; ++i) {
    open(kMainMenu);
    item = i;
    press(keys.enter);
    EXPECT_EQ(menu, opened[i]) << i;
    EXPECT_EQ(item, 0) << "a menu opens at its first item";
  }
}

// Up on the first item stays there, and count + 3 downs end on the last item.
TEST_F(MenuFixture, UpAndDownStopAtTheEndsOfEveryMenu) {
  for (int m : {kMainMenu, kNewRaceMenu, kBikeSetupMenu, kControlsMenu, kGraphicsMenu, kMultiplayerMenu}) {
    open(m);
    press(keys.up);
    EXPECT_EQ(item, 0) << "up on the first item of menu " << m;
    const int count = static_cast<int>(menu_items(m).size());
    press_times(keys.down, count + 3);
    EXPECT_EQ(item, count - 1) << "down past the last item of menu " << m;
  }
}

// With chosen at 0, left wraps to the last choice and right from the last wraps to the first, 0.
// Space from 0 then goes to 1.
TEST_F(MenuFixture, ChoicesWrapBothWays) {
  open(kNewRaceMenu);
  struct Case {
    const char* label;
    const char* first;
    const char* last;
  } cases[] = {{"Record Demo", "No", "Yes"}, {"Robot Skill", "Novice", "Expert"}, {"Gate 1", "Empty", "Robot (4 stroke)"}};
  for (const Case& c : cases) {
    select(c.label);
    SettingItem& s = *selected().setting;
    s.chosen = 0;
    press(keys.left);
    EXPECT_STREQ(chosen_text(s), c.last) << "left on the first entry of " << c.label;
    press(keys.right);
    EXPECT_STREQ(chosen_text(s), c.first) << "right on the last entry of " << c.label;
    press(' ');
    EXPECT_EQ(s.chosen, 1) << "space steps on like right";
  }
}

// The faked hit puts the item at y 300 to 330 with its slider from x 200 to 400, the range 0 to 50
// laps. For example, x 300 is half way, giving 25. x 203 is 3/200 of the way, 0.75 laps, rounded
// to 1. x 411 and 186 are past the ends but still in reach, so they clamp. x 180 and y 400 are out
// of reach and change nothing.
TEST_F(MenuFixture, TheLapsSliderFollowsClicksAndDragsAndClamps) {
  open(kNewRaceMenu);
  select("Laps");
  // Where the item was drawn: a slider from x 200 to 400.
  MenuUiState& ui = menu_ui();
  ui.hits_menu = kNewRaceMenu;
  ui.hits.assign(menu_items(kNewRaceMenu).size(), ItemHit());
  ItemHit& laps = ui.hits[item];
  laps = {true, 10, 300, 600, 330, 200, 400};
  SettingItem& s = *selected().setting;
  ASSERT_EQ(s.number, 5);
  struct Case {
    int code, x, y;
    double laps;
  } cases[] = {
      {kPointerLeftButton, 400, 315, 50},  // the right end
      {keys.right, 0, 0, 50},               // right at the top stays
      {kPointerLeftButton, 200, 315, 0},    // the left end
      {keys.left, 0, 0, 0},
      {kPointerDragKey, 300, 315, 25},      // half way, dragged
      {kPointerLeftButton, 411, 315, 50},   // past the end but within reach
      {kPointerLeftButton, 186, 315, 0},
      {kPointerLeftButton, 203, 315, 1},    // rounded to the nearest lap
      {kPointerLeftButton, 300, 400, 1},    // below the item: nothing
      {kPointerLeftButton, 180, 315, 1},    // beyond reach of the slider
      {keys.right, 0, 0, 2},
  };
  for (const Case& c : cases) {
    press(c.code, c.x, c.y);
    EXPECT_EQ(s.number, c.laps) << "code " << c.code << " at " << c.x << "," << c.y;
  }
}

// Enter on Next Page twice reaches page 2, and the selection moves to the shorter page's Next
// Page. Picking a bike there sets it, puts the graphics back to "default" and calls setup_changed
// once. Right on Bike does the same. Prev Page on the first page and Cancel change nothing.
TEST_F(MenuFixture, TheBikeChooserHasThreePagesAndANewBikeStartsWithDefaultGraphics) {
  open(kBikeSetupMenu);
  SettingItem& graphics = *find_setup_item("bike_texture");
  graphics.choices = {"default", "red", "blue"};
  graphics.chosen = 2;
  select("Bike");
  press(keys.enter);
  ASSERT_EQ(menu, kChooserMenu);
  EXPECT_EQ(menu_title(menu), "Choose Bike");
  EXPECT_EQ(page_count(static_cast<int>(bike_model_choices().size())), 3);
  EXPECT_EQ(menu_items(menu).size(), 23u) << "Cancel, Prev Page, 20 bikes, Next Page";
  select("Next Page");
  press(keys.enter);
  press(keys.enter);
  EXPECT_EQ(menu_ui().chooser.page, 2);
  EXPECT_EQ(menu_items(menu).size(), 8u) << "the last page holds the last 5 bikes";
  EXPECT_EQ(selected().label, "Next Page") << "the selection follows the shorter page";
  press(keys.enter);
  EXPECT_EQ(menu_ui().chooser.page, 2) << "Next Page on the last page stays there";
  select("rs50kx");
  press(keys.enter);
  EXPECT_EQ(menu, kBikeSetupMenu);
  EXPECT_STREQ(chosen_text(*find_setup_item("bike")), "rs50kx");
  EXPECT_STREQ(chosen_text(graphics), "default") << "a new bike's graphics";
  EXPECT_EQ(fake.setups, 1) << "the change goes to the mechanic";

  // Cycling the bike in place does the same.
  graphics.choices = {"default", "red"};
  graphics.chosen = 1;
  select("Bike");
  press(keys.right);
  EXPECT_STREQ(chosen_text(*find_setup_item("bike")), "rs50rm");
  EXPECT_STREQ(chosen_text(graphics), "default");

  // Prev Page on the first page stays, Cancel goes back unchanged.
  press(keys.enter);
  select("Prev Page");
  press_times(keys.enter, 4);
  EXPECT_EQ(menu_ui().chooser.page, 0);
  select("Cancel");
  press(keys.enter);
  EXPECT_EQ(menu, kBikeSetupMenu);
  EXPECT_STREQ(chosen_text(*find_setup_item("bike")), "rs50rm");
}

// The list shows names, but the "track" setting receives the folder. Left from "Gully Run", the
// first, wraps to "Rabbit Hill".
TEST_F(MenuFixture, TheTrackChooserWritesTheFolder) {
  open(kNewRaceMenu);
  select("Track");
  EXPECT_STREQ(chosen_text(*selected().setting), "Rabbit Hill");
  press(keys.enter);
  ASSERT_EQ(menu, kChooserMenu);
  EXPECT_EQ(menu_title(menu), "Choose Track");
  select("Gully Run");
  press(keys.enter);
  EXPECT_EQ(menu, kNewRaceMenu);
  EXPECT_EQ(find_setting("track")->text, "gullyrun");
  select("Track");
  press(keys.left);
  EXPECT_EQ(find_setting("track")->text, "rabbithill") << "left wraps to the last track";
}

// Fifty lefts leave stability at 50 and set the advanced items from it, with one setup_changed per
// step. One suspension step and one stability-menu step bring it to 52. A left on leveling already
// at 0 changes nothing and is not counted.
TEST_F(MenuFixture, StabilitySetsTheAdvancedItemsAndEverySetupChangeGoesToTheBike) {
  open(kBikeSetupMenu);
  select("Stability");
  press_times(keys.left, 50);
  EXPECT_EQ(find_setup_item("stability")->number, 50);
  EXPECT_EQ(find_setup_item("roll_damping")->number, 65);
  EXPECT_EQ(find_setup_item("roll_limit_angle")->number, 42.5);
  EXPECT_EQ(find_setup_item("roll_limit_factor")->number, 21);
  EXPECT_EQ(find_setup_item("direct_steering")->number, 1);
  EXPECT_EQ(fake.setups, 50);
  open(kSuspensionMenu);
  select("Fork Compression Damping");
  press(keys.right);
  open(kStabilityMenu);
  select("Leveling");
  press(keys.left);
  EXPECT_EQ(fake.setups, 52);
  // A step that changes nothing is not a change.
  find_setup_item("leveling")->number = 0;
  press(keys.left);
  EXPECT_EQ(fake.setups, 52);
}

// Each preset item sets its line. Then each advanced item from index 1 on (index 0 is the way
// back), changed after the High FPS preset, makes the line Custom. Left is tried when right was
// already at the end.
TEST_F(MenuFixture, PresetsAndTheCurrentSettingsLine) {
  open(kGraphicsMenu);
  EXPECT_EQ(current_settings_line(), "Current Settings: Compatibility");
  struct Case {
    const char* item;
    const char* line;
  } cases[] = {{"Use High FPS Settings", "Current Settings: High FPS"},
               {"Use Normal Settings", "Current Settings: Normal"},
               {"Use High Detail Settings", "Current Settings: High Detail"},
               {"Use Compatibility Settings", "Current Settings: Compatibility"}};
  for (const Case& c : cases) {
    open(kGraphicsMenu);
    select(c.item);
    press(keys.enter);
    EXPECT_EQ(current_settings_line(), c.line);
  }
  // Any one of the twelve items changed afterwards makes it Custom.
  const int advanced = static_cast<int>(menu_items(kAdvancedGraphicsMenu).size());
  for (int i = 1; i < advanced; ++i) {
    apply_graphics_preset(PresetHighFps);
    open(kAdvancedGraphicsMenu);
    item = i;
    const SettingItem before = *selected().setting;
    press(keys.right);
    if (selected().setting->number == before.number && selected().setting->chosen == before.chosen) press(keys.left);
    EXPECT_EQ(current_settings_line(), "Current Settings: Custom") << selected().label;
  }
  EXPECT_GE(fake.graphics, advanced - 1);
}

// Space does not start a capture, because space may be the key to bind. Enter captures into
// throttle_key's binding. With no key name, binding_text names the axis and takes the direction
// from the sign of low and high.
TEST_F(MenuFixture, BindingItemsCaptureOnEnterButNotOnSpace) {
  open(kControlsMenu);
  select("Throttle");
  press(' ');
  EXPECT_FALSE(binding_capture_active()) << "space may be the key to bind";
  EXPECT_EQ(menu, kControlsMenu);
  press(keys.enter);
  EXPECT_TRUE(binding_capture_active());
  EXPECT_EQ(binding_being_captured(), &find_setting("throttle_key")->binding);
  cancel_binding_capture();
  // The binding's text: a key's name, or an axis with its direction.
  SettingItem s = *find_setting("throttle_key");
  EXPECT_EQ(binding_text(s), "x");
  s.binding.key_name.clear();
  s.binding.axis_name = "Pad axis 1";
  s.binding.low = -0.0625;
  s.binding.high = -0.9375;
  EXPECT_EQ(binding_text(s), "Pad axis 1 (Negative)");
  s.binding.low = 0.0625;
  s.binding.high = 0.9375;
  EXPECT_EQ(binding_text(s), "Pad axis 1 (Positive)");
}

// Gate 40 holds kind 4. Each Start with rotate 1 moves every kind one gate later, leaves Gate 1
// Empty and drops what was at Gate 40. With rotate 0 nothing moves. A track that fails to load
// keeps the menu, keeps the gates and posts a message.
TEST_F(MenuFixture, StartRotatesTheGatesForTheNextStart) {
  fake.rotate = 1;
  std::vector<int> kinds = gate_kinds();
  kinds[39] = 4;  // a kind at Gate 40, to drop out
  for (int i = 0; i < 40; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "slot%02d", i);
    find_setting(key)->chosen = kinds[i];
  }
  for (int start = 1; start <= 3; ++start) {
    open(kNewRaceMenu);
    select("Start");
    press(keys.enter);
    EXPECT_EQ(menu, kNoMenu) << "the menus close";
    ASSERT_EQ(fake.races, start);
    EXPECT_EQ(fake.race_gates.back(), kinds) << "the race starts with the gates as they were";
    std::vector<int> next(40, 0);  // Gate 1 becomes Empty
    for (int i = 1; i < 40; ++i) next[i] = kinds[i - 1];
    EXPECT_EQ(gate_kinds(), next) << "start " << start;
    kinds = next;
  }
  // Without a rotation the gates stay; a track that does not load keeps
  // the menu open and the gates as they were.
  fake.rotate = 0;
  open(kNewRaceMenu);
  select("Start");
  press(keys.enter);
  EXPECT_EQ(gate_kinds(), kinds);
  fake.rotate = 1;
  fake.track_loads = false;
  open(kNewRaceMenu);
  select("Start");
  press(keys.enter);
  EXPECT_EQ(menu, kNewRaceMenu);
  EXPECT_EQ(gate_kinds(), kinds);
  ASSERT_FALSE(recent_messages().empty());
}

TEST_F(MenuFixture, RotationsOfAnyCount) {
  // A rotation by t and one by t - 160 are the same; 120 places move every
  // gate's kind beyond Gate 40; negative counts move the kinds forward.
  auto set_kinds = [](const std::vector<int>& kinds) {
    for (int i = 0; i < 40; ++i) {
      char key[16];
      std::snprintf(key, sizeof key, "slot%02d", i);
      find_setting(key)->chosen = kinds[i];
    }
  };
  std::vector<int> start(40);
  for (int i = 0; i < 40; ++i) start[i] = 1 + i % 4;
  // For example, t = -1 gives shift 159, so gate i takes start[i + 1] and Gate 40 becomes Empty. t
  // = 121 gives shift 121, so only Gate 1 keeps a kind, start[39], and every other gate is Empty.
  for (int t : {1, 7, 39, 40, 120, 121, 159, 160, -1, -39, 1000}) {
    set_kinds(start);
    rotate_gate_settings(t);
    std::vector<int> by_t = gate_kinds();
    set_kinds(start);
    rotate_gate_settings(t - 160);
    EXPECT_EQ(gate_kinds(), by_t) << t;
    const int shift = ((t % 160) + 160) % 160;
    for (int i = 0; i < 40; ++i) {
      const int from = (i - shift + 160) % 160;
      EXPECT_EQ(by_t[i], from < 40 ? start[from] : 0) << "t " << t << " gate " << i + 1;
    }
  }
}

// "999", then two backspaces give "9", and '4' gives "94". Two lefts put the cursor at the start,
// so '1' gives "194". '7' would make four characters and is refused. 127 deletes the 9 after the
// cursor, giving "14". The control code 7 and the key codes are ignored. The five edits here and
// the two in Name make the 7 setup changes, and cursor moves and refused keys do not count.
TEST_F(MenuFixture, TextItemsTakeCharactersUpToTheirLength) {
  open(kBikeSetupMenu);
  select("Number");
  SettingItem& number = *selected().setting;
  ASSERT_EQ(number.text, "999");
  press(8);
  press(8);
  EXPECT_EQ(number.text, "9");
  press('4');
  press(keys.left);
  press(keys.left);
  press('1');
  EXPECT_EQ(number.text, "194");
  press('7');
  EXPECT_EQ(number.text, "194") << "three characters at most";
  press(127);
  EXPECT_EQ(number.text, "14");
  press(0x1020);  // a key code, not a character
  press(300);
  press(7);
  EXPECT_EQ(number.text, "14");
  select("Name");
  SettingItem& name = *selected().setting;
  press(' ');
  press('J');
  EXPECT_EQ(name.text, "Sam Dirt J") << "space types a blank in a text";
  EXPECT_EQ(fake.setups, 7) << "each change of the text goes to the mechanic";
}

// Each Connect puts the server name at hist00 and moves older ones down, and a name equal to the
// head is not added twice. Page Up skips an entry equal to the current text, stops at an empty
// entry, and Page Down steps back.
TEST_F(MenuFixture, TheServerHistory) {
  open(kMultiplayerMenu);
  SettingItem& server = *find_setting("server_name");
  for (const char* name : {"one.example", "two.example", "two.example", "three.example"}) {
    server.text = name;
    select("Connect");
    press(keys.enter);
  }
  EXPECT_EQ(find_setting("server_name_hist00")->text, "three.example");
  EXPECT_EQ(find_setting("server_name_hist01")->text, "two.example");
  EXPECT_EQ(find_setting("server_name_hist02")->text, "one.example");
  EXPECT_EQ(find_setting("server_name_hist03")->text, "");
  ASSERT_FALSE(recent_messages().empty());
  EXPECT_EQ(recent_messages().back(), "Multiplayer is not available yet") << "said plainly";
  select("Server");
  press(keys.page_up);
  EXPECT_EQ(server.text, "two.example") << "the head equals the text: skipped";
  press(keys.page_up);
  EXPECT_EQ(server.text, "one.example");
  press(keys.page_up);
  EXPECT_EQ(server.text, "one.example") << "an empty entry ends the history";
  press(keys.page_down);
  EXPECT_EQ(server.text, "two.example");
}

// Enter on Quit only asks the question, and any key after it calls quit.
TEST_F(MenuFixture, TheQuitQuestionQuitsOnAnyKey) {
  open(kMainMenu);
  select("Quit");
  press(keys.enter);
  ASSERT_EQ(menu, kQuitMenu);
  EXPECT_EQ(fake.quits, 0);
  EXPECT_EQ(menu_title(menu), "Kiwi Ridge");
  press('q');
  EXPECT_EQ(fake.quits, 1);
}

// Rows are x 100 to 500, 30 high and 40 apart, so y 195 lies in row 2 (180 to 210) and y 215 lies
// between rows. x 100 is on row 3's left edge and does not count. Hits recorded for another menu
// are ignored. A click on row 3 while row 2 is selected does nothing, and a click on row 2 opens
// the main menu's third item.
TEST_F(MenuFixture, ThePointerSelectsAndClicks) {
  open(kMainMenu);
  MenuUiState& ui = menu_ui();
  ui.hits_menu = kMainMenu;
  ui.hits.clear();
  for (int i = 0; i < 9; ++i) ui.hits.push_back({true, 100, 100 + 40 * i, 500, 130 + 40 * i, 0, 0});
  menu_select_under_pointer(menu, 300, 195, &item);
  EXPECT_EQ(item, 2);
  menu_select_under_pointer(menu, 300, 215, &item);
  EXPECT_EQ(item, 2) << "between items the selection stays";
  menu_select_under_pointer(menu, 100, 235, &item);
  EXPECT_EQ(item, 2) << "on an item's border";
  menu_select_under_pointer(menu + 1, 300, 235, &item);
  EXPECT_EQ(item, 2) << "the hits of another menu";
  press(kPointerLeftButton, 300, 235);
  EXPECT_EQ(menu, kMainMenu) << "a click outside the selected item";
  press(kPointerLeftButton, 300, 195);
  EXPECT_EQ(menu, kSeriesListMenu);
}

// With the null host these menus carry notes, and Start in the time trial menu stays put and posts
// a message.
TEST_F(MenuFixture, WhatIsNotThereYetIsSaidPlainly) {
  for (int m : {kPlaybackMenu, kSeriesListMenu, kTimeTrialMenu, kMultiplayerMenu})
    EXPECT_FALSE(menu_notes(m).empty()) << m;
  open(kTimeTrialMenu);
  select("Start");
  press(keys.enter);
  EXPECT_EQ(menu, kTimeTrialMenu);
  ASSERT_FALSE(recent_messages().empty());
  EXPECT_NE(recent_messages().back().find("not available yet"), std::string::npos);
}

// Full until 9 s, then falling in a straight line to 0 at 10 s: 9.75 s gives 0.25. NaN gives 0.
TEST(MainMenuNotice, ShowsForNineSecondsAndFadesDuringTheTenth) {
  struct Case {
    double seconds, opacity;
  } cases[] = {{0, 1}, {8.99, 1}, {9, 1}, {9.5, 0.5}, {9.75, 0.25}, {10, 0}, {3600, 0}};
  for (const Case& c : cases) EXPECT_NEAR(notice_opacity(c.seconds), c.opacity, 1e-12) << c.seconds;
  EXPECT_EQ(notice_opacity(std::nan("")), 0);
}

}  // namespace

namespace {

// Random presses, clicks and drags on every menu: the selection stays on
// an item, numbers in their ranges, texts within their lengths, and
// whatever opens is a menu the game has.
TEST_F(MenuFixture, RandomKeysKeepEveryMenuWhole) {
  // A fixed seed makes each run press the same keys.
  std::mt19937 random(20261213);
  const int codes[] = {keys.up,    keys.down,         keys.left, keys.right, keys.enter, keys.keypad_enter,
                       keys.page_up, keys.page_down, ' ',       8,          127,        'a',
                       0xE9,       0x1020,            300,       kPointerLeftButton, kPointerDragKey, 0};
  const int known[] = {kNoMenu, kMainMenu, kNewRaceMenu, kChooserMenu, kPlaybackMenu, kSeriesListMenu,
                       kTimeTrialMenu, kBikeSetupMenu, kSuspensionMenu, kStabilityMenu, kControlsMenu,
                       kGraphicsMenu, kAdvancedGraphicsMenu, kMultiplayerMenu, kQuitMenu};
  for (int round = 0; round < 3000; ++round) {
    // known indices 1 to 12 reach neither Multiplayer nor the quit question. The quit question is
    // left again at once, because any key there quits.
    if (menu < 0 || menu == kQuitMenu || random() % 50 == 0) open(known[1 + random() % 12]);
    // An open capture would swallow the key instead of the menus.
    if (binding_capture_active()) cancel_binding_capture();
    const int code = codes[random() % std::size(codes)];
    const int x = static_cast<int>(random() % 700), y = static_cast<int>(random() % 500);
    // One round in four fakes rows 20 pixels apart with sliders from x 300 to 600, so pointer
    // codes land on items.
    if (random() % 4 == 0) {
      MenuUiState& ui = menu_ui();
      ui.hits_menu = menu;
      ui.hits.assign(menu_items(menu).size(), ItemHit());
      for (size_t i = 0; i < ui.hits.size(); ++i)
        ui.hits[i] = {true, 50, static_cast<int>(20 * i), 650, static_cast<int>(20 * i + 18), 300, 600};
    }
    press(code, x, y);
    ASSERT_NE(std::find(std::begin(known), std::end(known), menu), std::end(known)) << menu;
    if (menu >= 0 && menu != kQuitMenu) {
      const int count = static_cast<int>(menu_items(menu).size());
      ASSERT_GE(item, 0);
      ASSERT_LT(item, count) << "menu " << menu;
    }
  }
  // After all the rounds, every number lies in its range, every text within its length and every
  // choice within its list.
  for (const std::vector<SettingItem>* table : {&setting_items(), &setup_items()}) {
    for (const SettingItem& s : *table) {
      if (s.kind == SettingKind::Number) {
        EXPECT_GE(s.number, s.minimum) << s.key;
        EXPECT_LE(s.number, s.maximum) << s.key;
      }
      if (s.kind == SettingKind::Text) {
        EXPECT_LE(static_cast<int>(s.text.size()), s.max_length) << s.key;
      }
      if (s.kind == SettingKind::Choice) {
        EXPECT_GE(s.chosen, 0) << s.key;
        EXPECT_LT(s.chosen, static_cast<int>(s.choices.size())) << s.key;
      }
    }
  }
}

}  // namespace

namespace {

// The rides besides a race, with a host that has them: the lists are read
// as their menus open, and what is chosen is what the game is asked for.
struct RideFake {
  // Records in order what the game was asked to start. ok is returned for each start or play.
  std::vector<std::string> calls;
  bool ok = true;
};
RideFake* rides;

// With a host offering these rides, the menus have no notes. 23 demos make pages of 20: Next Page
// shows d20 to d22. Playback Mode turned right plays "against". Series 1 is "Season". Reset Points
// stays in the event menu, a practice closes the menus, and an event that fails keeps them open.
TEST_F(MenuFixture, TimeTrialPlaybackAndSeriesCallTheGame) {
  RideFake fake_rides;
  rides = &fake_rides;
  MenuHost host = menu_host();
  host.start_time_trial = [] {
    rides->calls.push_back("time trial");
    return rides->ok;
  };
  host.list_demos = [] {
    std::vector<MenuListEntry> demos;
    for (int i = 0; i < 23; ++i) demos.push_back({"@demos/d" + std::to_string(i) + ".krdemo", "d" + std::to_string(i)});
    return demos;
  };
  host.play_demo = [](const std::string& name, bool against) {
    rides->calls.push_back("play " + name + (against ? " against" : " only"));
    return rides->ok;
  };
  host.series_names = [] { return std::vector<std::string>{"Sprint", "Season"}; };
  host.series_lines = [](int series) { return std::vector<std::string>{"Next Event: moto " + std::to_string(series)}; };
  host.start_series_event = [](int series, bool practice) {
    rides->calls.push_back("event " + std::to_string(series) + (practice ? " practice" : " points"));
    return rides->ok;
  };
  host.reset_series = [](int series) {
    rides->calls.push_back("reset " + std::to_string(series));
    return true;
  };
  set_menu_host(host);
  for (int m : {kPlaybackMenu, kTimeTrialMenu}) EXPECT_TRUE(menu_notes(m).empty()) << m;

  open(kTimeTrialMenu);
  select("Start");
  press(keys.enter);
  EXPECT_EQ(menu, kNoMenu);

  open(kPlaybackMenu);
  EXPECT_EQ(menu_items(menu).size(), 24u) << "Back, Playback Mode, Prev Page, 20 demos, Next Page";
  select("Next Page");
  press(keys.enter);
  select("d21");
  press(keys.enter);
  EXPECT_EQ(menu, kNoMenu);
  open(kPlaybackMenu);
  select("Playback Mode");
  press(keys.right);
  select("d22");
  press(keys.enter);

  open(kSeriesListMenu);
  EXPECT_TRUE(menu_notes(menu).empty());
  select("Season");
  press(keys.enter);
  ASSERT_EQ(menu, kSeriesEventMenu);
  EXPECT_EQ(menu_title(menu), "Season");
  EXPECT_EQ(menu_lines_below(menu), std::vector<std::string>{"Next Event: moto 1"});
  select("Reset Points");
  press(keys.enter);
  EXPECT_EQ(menu, kSeriesEventMenu);
  select("Practice Next Event");
  press(keys.enter);
  EXPECT_EQ(menu, kNoMenu);
  open(kSeriesListMenu);
  select("Sprint");
  press(keys.enter);
  fake_rides.ok = false;
  select("Enter Next Event");
  press(keys.enter);
  EXPECT_EQ(menu, kSeriesEventMenu) << "an event that cannot start leaves the menu open";
  EXPECT_EQ(fake_rides.calls, (std::vector<std::string>{"time trial", "play @demos/d21.krdemo only",
                                                         "play @demos/d22.krdemo against", "reset 1",
                                                         "event 1 practice", "event 0 points"}));
}

}  // namespace
