// Message lines: short notices shown over the view. Any subsystem may post
// one; the console and the renderer read them back.
//
// The lines are kept in a ring of the last 1000, each cut to 127
// characters. A new line becomes visible (at most the message line limit
// are) and keeps the lines on view for 2 s of game time; after that the
// oldest visible line is hidden, then one more every 5 s.
#pragma once
#include <string>
#include <vector>

constexpr int kMessagesKept = 1000;
constexpr size_t kMessageLength = 127;
constexpr double kMessageFirstExpiry = 2;  // game seconds after a new line
constexpr double kMessageNextExpiry = 5;   // between later hidings

// printf-style. Also written to the log whole, with a colour reset after a
// text that holds an escape character, and a line end unless it has one.
void show_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Progress texts of long work between frames (the session set-up's
// "Loading bikes..."): shown at once on the loading screen by the hook the
// program sets, and logged, but not kept as message lines, which would
// stay over the race for seconds after the work is done. Without a hook
// (no window), or on another thread than the one that set it, they are
// only logged.
void set_progress_screen(void (*show)(const char* text));
void show_progress(const char* text);

// Every call takes the ring's lock: races on other threads may post while
// the main loop draws.
//
// A copy of the most recent messages, oldest first (at most kMessagesKept).
std::vector<std::string> recent_messages();
// The last `count` messages before the newest `skip`, oldest first (fewer
// when the ring holds fewer).
std::vector<std::string> newest_messages(int count, int skip = 0);
// The visible lines (at most `count` of them), oldest first.
std::vector<std::string> visible_messages(int count);
void clear_messages();
// The lines still shown over the view: the newest messages, since the
// oldest ones were hidden one by one as they expired.
int visible_message_count();
// Hides the oldest visible line; false when none is visible.
bool hide_oldest_message_line();

// How many lines may be visible at once (the "message_lines" setting); a
// lower limit hides the oldest at once. Negative counts as 0.
void set_message_line_limit(int lines);
// The game clock, set by the main loop each frame: a new line expires 2 s
// after the clock it was shown at.
void set_message_clock(double game_clock);
double message_expiry();
// Once a frame: when the clock has passed the expiry, one line is hidden
// and the next expiry is 5 s on.
void expire_message_lines(double game_clock);
