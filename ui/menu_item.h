// One item of a menu screen and the rules that edit it: actions act,
// choices step through their entries (wrapping), numbers step or follow a
// click on their slider (clamped), texts take characters at a cursor, and
// bindings start a capture.
#pragma once
#include <string>

struct SettingItem;

enum class ItemKind { Action, Choice, Number, Text, Binding, Entry };

// The window pixels an item covered when it was last drawn (y grows
// downwards), and a number's slider ends. A point on the border is outside.
struct ItemHit {
  bool drawn = false;
  int left = 0, top = 0, right = 0, bottom = 0;
  double slider_start = 0, slider_end = 0;
};
bool item_hit_contains(const ItemHit& hit, int x, int y);

struct MenuItem {
  ItemKind kind = ItemKind::Action;
  std::string label;
  // What an action or list entry does (MenuAction in menu_pages.h) and its
  // argument: the menu it opens, the preset, the list position.
  int action = 0;
  int argument = 0;
  // Choice, Number, Text and Binding items edit a setting.
  SettingItem* setting = nullptr;
  // A choice that opens a chooser when activated (ChooserSource), or -1.
  int chooser = -1;
};

// What an edit did.
enum class EditResult { Nothing, Changed, Activated };

// left (-1) and right (+1) on a choice, wrapping at either end.
EditResult edit_choice(SettingItem& s, int direction);
// left and right on a number: one step down or up, clamped.
EditResult edit_number_step(SettingItem& s, int direction);
// A click or drag at pointer x: when inside the item and within 15 pixels
// of the slider's ends, value = min + step * round((x - start) / (end -
// start) * (max - min) / step), clamped.
EditResult edit_number_at(SettingItem& s, const ItemHit& hit, int x, int y);

// A text being edited: the cursor and whether typing inserts (else it
// overwrites).
struct TextCursor {
  const SettingItem* item = nullptr;
  int position = 0;
  bool insert = true;
};
// left/right move the cursor (direction -1/+1).
void text_move_cursor(TextCursor& cursor, const SettingItem& s, int direction);
// Backspace deletes before the cursor, delete at it.
EditResult text_backspace(TextCursor& cursor, SettingItem& s);
EditResult text_delete(TextCursor& cursor, SettingItem& s);
// A printable character (a blank, letter, digit or punctuation; Latin-1
// letters too) at the cursor, while the text is shorter than its maximum.
// Other codes change nothing.
EditResult text_type(TextCursor& cursor, SettingItem& s, int code);
// The cursor belongs to one item: another item's edit starts at its end.
void text_cursor_for(TextCursor& cursor, const SettingItem& s);
bool printable_character(int code);
