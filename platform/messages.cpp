/*
 * Keeps the recent on-screen message lines, oldest first, with a count of how many of the newest
 * are visible and a game-clock deadline for hiding the next one. show_message logs a line, appends
 * it and restarts the deadline; expire_message_lines, given the game clock, hides one line each
 * time the deadline passes. A separate hook draws progress text on a screen, but only from the
 * thread that set it; calls from other threads go to the log.
 */
#include "platform/messages.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/log.h"

namespace {

// visible counts lines from the newest end and never exceeds limit or lines.size(). clock is the
// last game time given, and expiry is when the oldest visible line is hidden.
struct MessageLines {
  std::vector<std::string> lines;  // oldest first
  size_t visible = 0;
  size_t limit = 5;
  double clock = 0;
  double expiry = 0;
};

// Races on several threads may post at once, while the main loop reads
// and expires the lines: every access holds the lock.
std::mutex g_lines_lock;

MessageLines& ring() {
  static MessageLines m;
  return m;
}

// Formats into a stack buffer first. Only a text of 256 characters or more is formatted again,
// from the copy, into a string of its exact size; a formatting error gives an empty text.
std::string formatted(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  char small[256];
  const int n = std::vsnprintf(small, sizeof small, format, args);
  std::string text;
  if (n < 0) {
    text.clear();
  } else if (static_cast<size_t>(n) < sizeof small) {
    text.assign(small, static_cast<size_t>(n));
  } else {
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return text;
}

}  // namespace

namespace {
// The screen draws with the window's GL context: only the thread that set
// it (the main loop's) uses it; a session set up on another thread logs.
std::atomic<void (*)(const char*)> g_progress_screen{nullptr};
std::thread::id g_progress_thread;
}  // namespace

// Records the calling thread with the hook, so only that thread draws on the screen.
void set_progress_screen(void (*show)(const char* text)) {
  g_progress_thread = std::this_thread::get_id();
  g_progress_screen = show;
}

void show_progress(const char* text) {
  void (*screen)(const char*) = g_progress_screen;
  if (screen && std::this_thread::get_id() == g_progress_thread) {
    screen(text);
  } else {
    tarn_log("%s\n", text);
  }
}

void show_message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = formatted(format, args);
  va_end(args);
  // A coloured text must not leave the log's colour changed.
  const char* reset = text.find('\033') != std::string::npos ? "\033[0m" : "";
  // The log always gets exactly one line end, and the stored line never has one.
  const bool line_end = !text.empty() && text.back() == '\n';
  if (line_end) {
    tarn_log("%s%s", text.c_str(), reset);
    text.pop_back();
  } else {
    tarn_log("%s%s\n", text.c_str(), reset);
  }
  // Over-long lines are cut to kMessageLength, and the oldest line goes once kMessagesKept are
  // held.
  if (text.size() > kMessageLength) text.resize(kMessageLength);
  std::lock_guard<std::mutex> hold(g_lines_lock);
  MessageLines& m = ring();
  if (m.lines.size() == static_cast<size_t>(kMessagesKept)) m.lines.erase(m.lines.begin());
  m.lines.push_back(std::move(text));
  // Each new line shows one more, capped by limit and the number held: with limit 5 and 5 visible,
  // it stays 5.
  m.visible = std::min({m.visible + 1, m.limit, m.lines.size()});
  // The deadline restarts from the last clock that was set, not from the current time.
  m.expiry = m.clock + kMessageFirstExpiry;
}

namespace {
using Hold = std::lock_guard<std::mutex>;

// Takes count lines ending skip lines before the newest, both clamped: with 10 lines, count 3 and
// skip 2 give indexes 5 to 7.
std::vector<std::string> slice(const MessageLines& m, int count, int skip) {
  const int size = static_cast<int>(m.lines.size());
  const int back = std::clamp(skip, 0, size);
  const int n = std::clamp(count, 0, size - back);
  return std::vector<std::string>(m.lines.end() - back - n, m.lines.end() - back);
}

// Hiding only lowers the visible count; the line stays in the history.
bool hide_oldest(MessageLines& m) {
  if (m.visible == 0) return false;
  --m.visible;
  return true;
}
}  // namespace

std::vector<std::string> recent_messages() {
  Hold hold(g_lines_lock);
  return ring().lines;
}

std::vector<std::string> newest_messages(int count, int skip) {
  Hold hold(g_lines_lock);
  return slice(ring(), count, skip);
}

std::vector<std::string> visible_messages(int count) {
  Hold hold(g_lines_lock);
  const MessageLines& m = ring();
  return slice(m, std::min(static_cast<int>(m.visible), count), 0);
}

void clear_messages() {
  Hold hold(g_lines_lock);
  MessageLines& m = ring();
  m.lines.clear();
  m.visible = 0;
  // The deadline is set to the last clock, so it has already passed.
  m.expiry = m.clock;
}

int visible_message_count() {
  Hold hold(g_lines_lock);
  return static_cast<int>(ring().visible);
}

bool hide_oldest_message_line() {
  Hold hold(g_lines_lock);
  return hide_oldest(ring());
}

void set_message_line_limit(int lines) {
  Hold hold(g_lines_lock);
  MessageLines& m = ring();
  // A negative limit counts as 0 and hides every line; a lower limit shrinks visible at once.
  m.limit = static_cast<size_t>(std::max(lines, 0));
  m.visible = std::min(m.visible, m.limit);
}

void set_message_clock(double game_clock) {
  Hold hold(g_lines_lock);
  ring().clock = game_clock;
}

double message_expiry() {
  Hold hold(g_lines_lock);
  return ring().expiry;
}

void expire_message_lines(double game_clock) {
  Hold hold(g_lines_lock);
  MessageLines& m = ring();
  m.clock = game_clock;
  // Only a strictly later clock hides a line, and at most one per call. The deadline restarts
  // kMessageNextExpiry later only when a line was actually hidden.
  if (game_clock > m.expiry && hide_oldest(m)) m.expiry = game_clock + kMessageNextExpiry;
}
