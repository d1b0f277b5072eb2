/*
 * Handles key presses on the single chat line, which lives for the whole program. Enter passes the
 * text to the menu host and, if the host accepts it, pushes it onto the history and clears the
 * line. Up and down swap the shown text between the history and the saved line being edited. Page
 * keys change the message scroll, and other keys edit the text through the cursor.
 */
#include "ui/chat_line.h"

#include <algorithm>

#include "config/binding_capture.h"
#include "platform/input_devices.h"
#include "platform/messages.h"
#include "ui/menu_host.h"

namespace {

constexpr int kBackspace = 8;
constexpr int kDeleteCharacter = 127;

ChatLine make_chat_line() {
  ChatLine c;
  c.text = text_item("", "Chat", "", kChatLineLength);
  return c;
}

void show_text(ChatLine& c, const std::string& text) {
  c.text.text = text;
  c.cursor.item = &c.text;
  c.cursor.position = static_cast<int>(text.size());
}

// up (+1, older) and down (-1, newer) through the history; place 0 is the
// line being edited, kept while older lines are shown.
void step_history(ChatLine& c, int direction) {
  // The place is clamped to 0..history.size(); with two history lines, a third press of up stays
  // on history[1] and returns early.
  const int next = std::clamp(c.history_at + direction, 0, static_cast<int>(c.history.size()));
  if (next == c.history_at) return;
  // Leaving place 0 saves the current text so that stepping back down restores it.
  if (c.history_at == 0) c.edited = c.text.text;
  c.history_at = next;
  show_text(c, next == 0 ? c.edited : c.history[next - 1]);
}

void enter(ChatLine& c) {
  const MenuHost& host = menu_host();
  if (!host.chat_line) {
    show_message("The chat line is not available yet\n");
    return;
  }
  // An unknown command stays on the line, to be mended.
  if (!host.chat_line(c.text.text.c_str())) return;
  if (!c.text.text.empty()) {
    // Lines are stored newest first and cut to kChatLineLength characters, and the oldest are
    // dropped past kChatHistoryLines.
    c.history.insert(c.history.begin(), c.text.text.substr(0, kChatLineLength));
    if (static_cast<int>(c.history.size()) > kChatHistoryLines) c.history.resize(kChatHistoryLines);
  }
  c.history_at = 0;
  c.edited.clear();
  show_text(c, "");
}

}  // namespace

ChatLine& chat_line() {
  static ChatLine line = make_chat_line();
  return line;
}

void reset_chat_line() { chat_line() = make_chat_line(); }

int chat_cursor_position() {
  ChatLine& c = chat_line();
  text_cursor_for(c.cursor, c.text);
  return c.cursor.position;
}

void chat_line_key(int code) {
  ChatLine& c = chat_line();
  const MenuKeys& k = menu_keys();
  if (code == k.enter || code == k.keypad_enter) {
    enter(c);
  } else if (code == k.up || code == k.down) {
    step_history(c, code == k.up ? +1 : -1);
  } else if (code == k.page_up || code == k.page_down) {
    c.scroll = std::clamp(c.scroll + (code == k.page_up ? +1 : -1), 0, kMessageScrollLimit);
  } else if (code == k.left || code == k.right) {
    text_move_cursor(c.cursor, c.text, code == k.left ? -1 : +1);
  } else {
    // The lookup runs once; a result of 0 means no key has that name, and such a key is never
    // treated as delete.
    static const int delete_key = key_code_of_name("delete");
    EditResult r = EditResult::Nothing;
    if (code == kBackspace) {
      r = text_backspace(c.cursor, c.text);
    } else if (code == kDeleteCharacter || (delete_key != 0 && code == delete_key)) {
      r = text_delete(c.cursor, c.text);
    } else {
      r = text_type(c.cursor, c.text, code);
    }
    // A line from the history that is edited becomes the line being edited.
    if (r == EditResult::Changed) c.history_at = 0;
  }
}
