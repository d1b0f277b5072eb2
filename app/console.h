// The chat line and the console. A line typed on the chat line that begins
// with "/" or "\" is a console command; any other is a chat message for
// the race server. Commands answer on the message lines.
#pragma once
#include <string>
#include <vector>

// The chat line's Enter: the menus call this with the line as typed (the
// chat line's menu entry). A command runs; a chat line goes to the server,
// no more than one every 2 s of game time ("No one likes a spammer"), and
// says "Not connected to server" when there is none. 1 when the line was
// taken (every chat line, even one dropped as too soon, and a command that
// ran); 0 for an unknown command or an empty line, which change nothing and
// stay on the chat line.
int submit_chat_line(const char* line);

// Runs a command: the text after its "/" or "\". 1 when a command took it,
// 0 when none matches (nothing is shown then). Every argument is treated as
// hostile: numbers are read in the C locale and refused when they are not
// finite or do not fit; names of files must be plain file names.
int run_console_line(const char* text);

// How a command matches the text: the whole text, the name followed by
// anything (its arguments begin right after the name), or the name followed
// by a blank or the end.
enum class ConsoleMatch { Exact, Prefix, Word };
struct ConsoleCommandInfo {
  const char* name;
  ConsoleMatch match;
};
// Every command, in the order they are tried.
std::vector<ConsoleCommandInfo> console_commands();

// Tests: forget when the last chat line was sent.
void console_reset_for_tests();
