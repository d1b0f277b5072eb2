#include "ui/menus.h"

#include <algorithm>
#include <cstring>

#include "config/bike_setup.h"
#include "config/binding_capture.h"
#include "config/configuration.h"
#include "config/graphics_presets.h"
#include "config/settings.h"
#include "platform/event_queue.h"
#include "platform/input_devices.h"
#include "platform/messages.h"
#include "ui/chat_line.h"
#include "ui/menu_host.h"
#include "ui/menu_screens.h"

namespace {

constexpr int kBackspace = 8;
constexpr int kDeleteCharacter = 127;
constexpr int kServerHistory = 16;

bool is_setup_item(const SettingItem* s) { return s && find_setup_item(s->key) == s; }

bool is_graphics_item(const SettingItem* s) {
  static const char* const kKeys[] = {"ground_detail", "ground_texture_detail", "ground_texture_dim",
                                      "ground_mipmaps", "texture_compress", "render_texture", "use_shader",
                                      "model_detail", "model_texture_detail", "roost_density", "lens_flare",
                                      "reflections"};
  if (!s) return false;
  for (const char* key : kKeys)
    if (std::strcmp(s->key, key) == 0) return find_setting(key) == s;
  return false;
}

// What follows a changed setting: a new bike brings its own graphics list
// (back at "default"), Stability sets the advanced items, and the setup
// goes to the player's bike at once; graphics items change the derived
// parameters; the Track choice writes its folder.
void setting_changed(SettingItem* s) {
  if (!s) return;
  if (s == &track_choice()) {
    track_choice_changed();
  } else if (is_setup_item(s)) {
    if (std::strcmp(s->key, "bike") == 0) rebuild_bike_graphics_list();
    if (std::strcmp(s->key, "stability") == 0) apply_stability(s->number);
    menu_host().setup_changed();
  } else if (is_graphics_item(s)) {
    menu_host().graphics_changed();
  }
}

// "Choose Bike", "Choose Riding Gear", ...: the chooser lists the choice's
// entries, starting at the page of the chosen one.
void open_chooser(int* menu, int* item, SettingItem* target) {
  Chooser& c = menu_ui().chooser;
  c.target = target;
  c.title = std::string("Choose ") + target->label;
  c.page = std::clamp(target->chosen, 0, std::max(0, static_cast<int>(target->choices.size()) - 1)) / kEntriesPerPage;
  c.return_menu = *menu;
  open_menu(menu, item, kChooserMenu);
}

// The page a list menu shows, and the number of its entries.
int* page_of(int menu, int* entries) {
  MenuUiState& ui = menu_ui();
  switch (menu) {
    case kChooserMenu:
      *entries = ui.chooser.target ? static_cast<int>(ui.chooser.target->choices.size()) : 0;
      return &ui.chooser.page;
    case kPlaybackMenu:
      *entries = static_cast<int>(menu_demo_list().size());
      return &ui.demo_page;
    case kSeriesListMenu:
      *entries = static_cast<int>(ui.series.size());
      return &ui.series_page;
    default: return nullptr;
  }
}

void turn_page(int menu, int direction) {
  int entries = 0;
  if (int* page = page_of(menu, &entries)) *page = std::clamp(*page + direction, 0, page_count(entries) - 1);
}

// Connect: the Server text goes to the head of the history (the older
// entries move down by one; nothing changes when it is the head already).
void remember_server() {
  const SettingItem* server = find_setting("server_name");
  if (!server || server->text.empty()) return;
  SettingItem* history[kServerHistory] = {};
  char key[32];
  for (int i = 0; i < kServerHistory; ++i) {
    std::snprintf(key, sizeof key, "server_name_hist%02d", i);
    history[i] = find_setting(key);
    if (!history[i]) return;
  }
  if (history[0]->text == server->text) return;
  for (int i = kServerHistory - 1; i > 0; --i) history[i]->text = history[i - 1]->text;
  history[0]->text = server->text;
  menu_ui().history_at = -1;
}

// page up (older, +1) and page down (newer, -1) on the Server text: the
// next history entry, skipping one equal to the text shown, stopping at an
// empty one.
void step_server_history(SettingItem& server, int direction) {
  int& at = menu_ui().history_at;
  char key[32];
  for (int next = at + direction; next >= 0 && next < kServerHistory; next += direction) {
    std::snprintf(key, sizeof key, "server_name_hist%02d", next);
    const SettingItem* h = find_setting(key);
    if (!h || h->text.empty()) return;
    if (h->text == server.text) continue;
    at = next;
    server.text = h->text;
    menu_ui().cursor.item = nullptr;  // the cursor goes to the new text's end
    return;
  }
}

void start_race(int* menu, int* item) {
  const MenuHost& host = menu_host();
  *menu = kNoMenu;
  *item = 0;
  if (!host.start_race()) {
    // The track did not load: the player is back where he chose it.
    show_message("The race could not be set up\n");
    open_menu(menu, item, kNewRaceMenu);
    return;
  }
  rotate_gate_settings(host.rotate_lineup());
}

// A ride other than a race: the menus close when it starts; an operation
// the game does not have yet says so.
void start_ride(int* menu, int* item, bool (*start)(), const char* missing) {
  if (!start) {
    show_message("%s", missing);
    return;
  }
  if (start()) {
    *menu = kNoMenu;
    *item = 0;
  }
}

bool race_against() {
  const SettingItem* mode = find_setting("playback_mode");
  return mode && mode->chosen == 1;
}

void play_demo(int* menu, int* item, int index) {
  const MenuHost& host = menu_host();
  const std::vector<MenuListEntry>& demos = menu_demo_list();
  if (!host.play_demo) {
    show_message("Playing a demo from the menu is not available yet\n");
    return;
  }
  if (index < 0 || index >= static_cast<int>(demos.size())) return;
  if (host.play_demo(demos[index].name, race_against())) {
    *menu = kNoMenu;
    *item = 0;
  }
}

void series_event(int* menu, int* item, bool practice) {
  const MenuHost& host = menu_host();
  const MenuUiState& ui = menu_ui();
  if (!host.start_series_event || ui.series_chosen < 0 || ui.series_chosen >= static_cast<int>(ui.series.size()))
    return;
  if (host.start_series_event(ui.series_chosen, practice)) {
    *menu = kNoMenu;
    *item = 0;
  } else {
    show_message("The next event could not be set up\n");
  }
}

void act(int* menu, int* item, const MenuItem& it) {
  switch (it.action) {
    case kOpenMenu: open_menu(menu, item, it.argument); break;
    case kStartRace: start_race(menu, item); break;
    case kStartTimeTrial: start_ride(menu, item, menu_host().start_time_trial, "Starting a time trial from the menu is not available yet\n"); break;
    case kCancelChooser: open_menu(menu, item, menu_ui().chooser.return_menu); break;
    case kPrevPage: turn_page(*menu, -1); break;
    case kNextPage: turn_page(*menu, +1); break;
    case kChooseEntry: {
      Chooser& c = menu_ui().chooser;
      if (c.target && it.argument >= 0 && it.argument < static_cast<int>(c.target->choices.size())) {
        const bool changed = c.target->chosen != it.argument;
        c.target->chosen = it.argument;
        if (changed) setting_changed(c.target);
      }
      open_menu(menu, item, c.return_menu);
      break;
    }
    case kPlayDemo: play_demo(menu, item, it.argument); break;
    case kOpenSeries:
      menu_ui().series_chosen = it.argument;
      open_menu(menu, item, kSeriesEventMenu);
      break;
    case kEnterEvent:
    case kPracticeEvent: series_event(menu, item, it.action == kPracticeEvent); break;
    case kResetPoints:
      if (menu_host().reset_series && !menu_host().reset_series(menu_ui().series_chosen))
        show_message("The points could not be reset\n");
      break;
    case kUsePreset:
      apply_graphics_preset(it.argument);
      menu_host().graphics_changed();
      break;
    case kSwitchMode: menu_host().switch_video_mode(); break;
    case kConnect:
      if (!menu_host().connected()) remember_server();
      show_message("Multiplayer is not available yet\n");
      break;
    case kRequestRestart: show_message("Multiplayer is not available yet\n"); break;
    default: break;
  }
}

EditResult edit_text(SettingItem& s, int code) {
  const MenuKeys& k = menu_keys();
  TextCursor& cursor = menu_ui().cursor;
  if (code == k.left || code == k.right) {
    text_move_cursor(cursor, s, code == k.left ? -1 : +1);
    return EditResult::Nothing;
  }
  if (code == kBackspace) return text_backspace(cursor, s);
  static const int delete_key = key_code_of_name("delete");
  if (code == kDeleteCharacter || (delete_key != 0 && code == delete_key)) return text_delete(cursor, s);
  if (std::strcmp(s.key, "server_name") == 0 && (code == k.page_up || code == k.page_down)) {
    step_server_history(s, code == k.page_up ? +1 : -1);
    return EditResult::Changed;
  }
  const EditResult r = text_type(cursor, s, code);
  if (r == EditResult::Changed && std::strcmp(s.key, "server_name") == 0) menu_ui().history_at = -1;
  return r;
}

// One key for the selected item.
void item_key(int* menu, int* item, MenuItem& it, const ItemHit& hit, int code, int x, int y) {
  const MenuKeys& k = menu_keys();
  const bool enter = code == k.enter || code == k.keypad_enter;
  const bool click = code == kPointerLeftButton || (k.pointer_left != 0 && code == k.pointer_left);
  const bool clicked_inside = click && item_hit_contains(hit, x, y);
  const bool space = code == ' ';
  EditResult r = EditResult::Nothing;
  switch (it.kind) {
    case ItemKind::Action:
    case ItemKind::Entry:
      if (enter || space || clicked_inside) act(menu, item, it);
      return;
    case ItemKind::Choice:
      if (enter || space || clicked_inside) {
        if (it.chooser >= 0) {
          open_chooser(menu, item, it.setting);
          return;
        }
        r = edit_choice(*it.setting, +1);
      } else if (code == k.right || code == k.left) {
        r = edit_choice(*it.setting, code == k.left ? -1 : +1);
      }
      break;
    case ItemKind::Number:
      if (code == k.right || code == k.left) {
        r = edit_number_step(*it.setting, code == k.left ? -1 : +1);
      } else if (click || code == kPointerDragKey) {
        r = edit_number_at(*it.setting, hit, x, y);
      }
      break;
    case ItemKind::Text:
      r = edit_text(*it.setting, code);
      break;
    case ItemKind::Binding:
      // Space is a key like any other here: it may be the one to bind.
      if (enter || clicked_inside) start_binding_capture(it.setting->binding, false);
      return;
  }
  if (r == EditResult::Changed) setting_changed(it.setting);
}

}  // namespace

void open_menu(int* menu, int* item, int target) {
  *menu = target;
  *item = 0;
  MenuUiState& ui = menu_ui();
  ui.cursor.item = nullptr;
  ui.history_at = -1;
  // The lists are read as they are when their menu opens: a demo just
  // recorded is there.
  const MenuHost& host = menu_host();
  if (target == kPlaybackMenu && host.list_demos) {
    menu_demo_list() = host.list_demos();
    ui.demo_page = std::clamp(ui.demo_page, 0, page_count(static_cast<int>(menu_demo_list().size())) - 1);
  }
  if (target == kSeriesListMenu && host.series_names) {
    ui.series = host.series_names();
    ui.series_page = std::clamp(ui.series_page, 0, page_count(static_cast<int>(ui.series.size())) - 1);
  }
}

void menu_handle_key(int* menu, int* item, int code, int x, int y) {
  if (*menu == kQuitMenu) {
    // Esc (taken by the main loop) keeps playing; any other key quits.
    menu_host().quit();
    return;
  }
  if (*menu == kChatLineMenu) {
    chat_line_key(code);
    return;
  }
  std::vector<MenuItem> items = menu_items(*menu);
  if (items.empty()) return;
  const int count = static_cast<int>(items.size());
  *item = std::clamp(*item, 0, count - 1);
  const MenuKeys& k = menu_keys();
  if (code == k.up || code == k.down) {
    *item = std::clamp(*item + (code == k.up ? -1 : +1), 0, count - 1);
    return;
  }
  const int open = *menu;
  const MenuUiState& ui = menu_ui();
  ItemHit hit;
  if (ui.hits_menu == open && *item < static_cast<int>(ui.hits.size())) hit = ui.hits[*item];
  item_key(menu, item, items[*item], hit, code, x, y);
  // The key may have edited an item in place: whoever keeps typed copies
  // of the settings copies them again.
  note_settings_changed();
  // A list's page may have grown shorter under the selection.
  if (*menu >= 0) {
    const int now = static_cast<int>(menu_items(*menu).size());
    if (now > 0) *item = std::clamp(*item, 0, now - 1);
  }
}

void menu_select_under_pointer(int menu, int x, int y, int* item) {
  const MenuUiState& ui = menu_ui();
  if (ui.hits_menu != menu) return;
  for (size_t i = 0; i < ui.hits.size(); ++i) {
    if (item_hit_contains(ui.hits[i], x, y)) {
      *item = static_cast<int>(i);
      return;
    }
  }
}
