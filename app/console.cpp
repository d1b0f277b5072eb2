/*
 * Routes a typed line to the console when it starts with '/' or '\', and otherwise to the server
 * as chat. Commands are tried in console_command_table() order, and the first whose name and match
 * rule fit gets the rest of the text. app().last_chat carries the chat limit from one call to the
 * next.
 */
#include "app/console.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <cstring>
#include <limits>

#include "app/app_state.h"
#include "app/console_commands.h"
#include "net/client.h"
#include "platform/messages.h"

namespace {

// Chat lines sent no closer together than this, in game seconds.
constexpr double kChatInterval = 2;
// The longest chat message the server takes.
constexpr size_t kChatBytes = 466;

bool blank(char c) { return c == ' ' || c == '\t'; }

// The arguments of a command matched at the start of text; null when it
// does not match.
const char* match(const ConsoleCommand& c, const char* text) {
  const size_t n = std::strlen(c.name);
  if (std::strncmp(text, c.name, n) != 0) return nullptr;
  const char* rest = text + n;
  switch (c.match) {
    case ConsoleMatch::Exact:
      return *rest ? nullptr : rest;
    case ConsoleMatch::Word:
      return *rest == 0 || blank(*rest) ? rest : nullptr;
    case ConsoleMatch::Prefix:
      return rest;
  }
  return nullptr;
}

}  // namespace

int run_console_line(const char* text) {
  if (!text) return 0;
  for (const ConsoleCommand& c : console_command_table()) {
    // The first match wins, so a Prefix entry also takes longer words that begin with its name. 1
    // is returned even when the command only showed its usage.
    if (const char* args = match(c, text)) {
      c.run(args);
      return 1;
    }
  }
  return 0;
}

int submit_chat_line(const char* line) {
  if (!line || !*line) return 0;
  if (line[0] == '/' || line[0] == '\\') return run_console_line(line + 1);
  const double now = app().loop.game_clock;
  double& last_chat = app().last_chat;
  // A line exactly 2 s after the last one is refused too. A refused line does not move last_chat.
  if (now - last_chat <= kChatInterval) {
    show_message("No one likes a spammer");
    return 1;
  }
  // Stamped before the connection check, so an offline attempt also restarts the wait.
  last_chat = now;
  if (!server_connected()) {
    show_message("Not connected to server");
    return 1;
  }
  send_chat_message(std::string(line, std::min(std::strlen(line), kChatBytes)).c_str());
  return 1;
}

std::vector<ConsoleCommandInfo> console_commands() {
  std::vector<ConsoleCommandInfo> out;
  for (const ConsoleCommand& c : console_command_table()) out.push_back({c.name, c.match});
  return out;
}

void console_reset_for_tests() { app().last_chat = -std::numeric_limits<double>::infinity(); }
