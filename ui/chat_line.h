// The chat line (menu 16): one line of text typed over the view, under the
// message lines. Enter hands it to the game (a console command after "/"
// or "\", else a chat message); a line the game took goes to the head of
// the line history and the text is cleared, while an unknown command stays
// to be mended. up and down step through the history, page up and page
// down scroll the message lines back and forward.
#pragma once
#include <string>
#include <vector>

#include "config/settings.h"
#include "ui/menu_item.h"

constexpr int kChatLineLength = 120;      // characters typed, and kept per history line
constexpr int kChatHistoryLines = 100;
constexpr int kMessageScrollLimit = 950;  // lines the messages scroll back at most

struct ChatLine {
  SettingItem text;  // a text item of its own, never written to the configuration
  TextCursor cursor;
  // Lines entered before, newest first.
  std::vector<std::string> history;
  // 0: the line being edited (kept in `edited` while the history is shown);
  // k: history[k - 1].
  int history_at = 0;
  std::string edited;
  int scroll = 0;  // message lines scrolled back, 0..kMessageScrollLimit
};
// The chat line's state (program lifetime: its history outlives sessions).
ChatLine& chat_line();
void reset_chat_line();

// One key press while the chat line is open.
void chat_line_key(int code);

// Where the cursor stands in the text (0..length).
int chat_cursor_position();
