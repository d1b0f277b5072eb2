// The chat line (menu 16) driven by key presses as the main loop hands them
// over, with a fake game that takes or refuses each line entered.
#include "ui/chat_line.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "config/binding_capture.h"
#include "config/config_file.h"
#include "platform/messages.h"
#include "ui/menu_host.h"
#include "ui/menu_screens.h"
#include "ui/menus.h"

namespace {

// The lines the game was handed; it refuses those that begin with "/bad".
std::vector<std::string>* entered;

// Each test starts from default settings and bindings, an empty chat line, no messages and a host
// that records every line it is handed.
struct ChatLineFixture : ::testing::Test {
  std::vector<std::string> lines;
  int menu = kChatLineMenu, item = 0;
  MenuKeys keys;

  void SetUp() override {
    // The host's function is a lambda with no captures, so it reaches this fixture's vector
    // through the file-level pointer set here.
    entered = &lines;
    settings_defaults();
    bind_menu_keys();
    keys = menu_keys();
    reset_chat_line();
    clear_messages();
    MenuHost host = null_menu_host();
    // Every line is recorded, even one that is refused. The host takes a line unless it begins
    // with "/bad" or is empty.
    host.chat_line = [](const char* line) {
      entered->push_back(line);
      return std::string(line).rfind("/bad", 0) != 0 && *line != 0;
    };
    set_menu_host(host);
  }
  // The null host goes back so that later tests never call into a vector this fixture no longer
  // owns.
  void TearDown() override {
    set_menu_host(null_menu_host());
    reset_chat_line();
  }
  void press(int code) { menu_handle_key(&menu, &item, code, 0, 0); }
  void type(const std::string& text) {
    // Cast through unsigned char so a byte above 127 arrives as a positive code such as 0xE9, not
    // a negative one.
    for (char c : text) press(static_cast<unsigned char>(c));
  }
  const std::string& text() { return chat_line().text.text; }
};

// A line the game takes is cleared from the text and put at the front of the history, newest
// first, and the menu stays open.
TEST_F(ChatLineFixture, EnterHandsTheLineOverAndKeepsItInTheHistory) {
  type("/fov 75");
  press(keys.enter);
  press('\r');  // the character the Enter key types after it
  type("hello there");
  press(keys.keypad_enter);
  EXPECT_EQ(lines, (std::vector<std::string>{"/fov 75", "hello there"}));
  EXPECT_EQ(text(), "");
  EXPECT_EQ(chat_line().history, (std::vector<std::string>{"hello there", "/fov 75"}));
  EXPECT_EQ(menu, kChatLineMenu) << "the chat line stays open until Esc";

  // An unknown command stays to be mended and is not remembered.
  type("/badcmd");
  press(keys.enter);
  EXPECT_EQ(text(), "/badcmd");
  EXPECT_EQ(chat_line().history.size(), 2u);
  // Three backspaces remove "cmd", leaving "/bad" for "ly" to finish.
  press(8);
  press(8);
  press(8);
  type("ly");
  EXPECT_EQ(text(), "/badly");

  // An empty line is refused by the game and changes nothing.
  reset_chat_line();
  // After the reset the text is empty, the host refuses "", and the history stays empty.
  press(keys.enter);
  EXPECT_TRUE(chat_line().history.empty());
}

// history_at 0 is the draft. Up moves to older lines and stops at the oldest, and Down coming back
// to 0 brings the draft back unchanged.
TEST_F(ChatLineFixture, UpAndDownStepThroughTheHistoryKeepingTheLineBeingEdited) {
  for (const char* line : {"one", "two", "three"}) {
    type(line);
    press(keys.enter);
  }
  type("draft");
  press(keys.up);
  EXPECT_EQ(text(), "three");
  press(keys.up);
  press(keys.up);
  EXPECT_EQ(text(), "one");
  press(keys.up);
  EXPECT_EQ(text(), "one") << "the oldest line is the end";
  press(keys.down);
  EXPECT_EQ(text(), "two");
  press(keys.down);
  press(keys.down);
  EXPECT_EQ(text(), "draft") << "place 0 is the line being edited";
  press(keys.down);
  EXPECT_EQ(text(), "draft");
  // The cursor goes to the end of a line taken from the history.
  press(keys.up);
  type("!");
  EXPECT_EQ(text(), "three!");
  press(keys.enter);
  EXPECT_EQ(lines.back(), "three!");
  EXPECT_EQ(chat_line().history.front(), "three!");
}

TEST_F(ChatLineFixture, TheLineAndTheHistoryHaveTheirLimits) {
  // Characters past kChatLineLength are dropped. Two lefts then 127 remove one character before
  // the end. Codes 0x1020 and 300 are not characters and type nothing.
  type(std::string(kChatLineLength + 30, 'x'));
  EXPECT_EQ(static_cast<int>(text().size()), kChatLineLength);
  press(keys.left);
  press(keys.left);
  press(127);  // delete at the cursor
  EXPECT_EQ(static_cast<int>(text().size()), kChatLineLength - 1);
  press(0x1020);  // a key code, not a character
  press(300);
  EXPECT_EQ(static_cast<int>(text().size()), kChatLineLength - 1);
  reset_chat_line();
  for (int i = 0; i < kChatHistoryLines + 20; ++i) {
    type("line " + std::to_string(i));
    press(keys.enter);
  }
  ASSERT_EQ(static_cast<int>(chat_line().history.size()), kChatHistoryLines);
  EXPECT_EQ(chat_line().history.front(), "line " + std::to_string(kChatHistoryLines + 19));
  EXPECT_EQ(chat_line().history.back(), "line 20");
}

// Page Up raises scroll by one and Page Down lowers it, both kept within 0 to kMessageScrollLimit,
// so Page Down at 0 stays at 0.
TEST_F(ChatLineFixture, PageKeysScrollTheMessageLinesWithinTheirRange) {
  press(keys.page_down);
  EXPECT_EQ(chat_line().scroll, 0);
  for (int i = 0; i < 3; ++i) press(keys.page_up);
  EXPECT_EQ(chat_line().scroll, 3);
  press(keys.page_down);
  EXPECT_EQ(chat_line().scroll, 2);
  for (int i = 0; i < kMessageScrollLimit + 10; ++i) press(keys.page_up);
  EXPECT_EQ(chat_line().scroll, kMessageScrollLimit);
  EXPECT_EQ(text(), "") << "page keys type nothing";
}

// With no game to take the line, a message is posted and the text is kept for later.
TEST_F(ChatLineFixture, WithoutTheGameTheChatLineSaysSo) {
  set_menu_host(null_menu_host());
  type("hi");
  press(keys.enter);
  ASSERT_FALSE(recent_messages().empty());
  EXPECT_EQ(recent_messages().back(), "The chat line is not available yet");
  EXPECT_EQ(text(), "hi");
}

TEST_F(ChatLineFixture, RandomKeysKeepTheLineWhole) {
  // A fixed seed and 20000 presses, with every limit checked after each one. No line in the
  // history is empty, because the host refuses empty lines.
  std::mt19937 random(16);
  const int codes[] = {keys.up, keys.down, keys.left, keys.right, keys.enter, keys.keypad_enter, keys.page_up,
                       keys.page_down, ' ', 8, 127, 'a', '/', 'b', 0xE9, 0x1020, 300, 13, 0};
  for (int round = 0; round < 20000; ++round) {
    press(codes[random() % std::size(codes)]);
    const ChatLine& c = chat_line();
    ASSERT_EQ(menu, kChatLineMenu);
    ASSERT_LE(static_cast<int>(c.text.text.size()), kChatLineLength);
    ASSERT_GE(chat_cursor_position(), 0);
    ASSERT_LE(chat_cursor_position(), static_cast<int>(c.text.text.size()));
    ASSERT_LE(static_cast<int>(c.history.size()), kChatHistoryLines);
    ASSERT_GE(c.history_at, 0);
    ASSERT_LE(c.history_at, static_cast<int>(c.history.size()));
    ASSERT_GE(c.scroll, 0);
    ASSERT_LE(c.scroll, kMessageScrollLimit);
  }
  for (const std::string& line : chat_line().history) EXPECT_FALSE(line.empty());
}

}  // namespace
