// What is drawn over every view with the HUD on: the counters (frame rate,
// race time, ping, render statistics) and the message lines; and the
// centred text rows of the main loop ("Paused", the warm-up line).
#pragma once
#include <string>
#include <vector>

struct RaceRecord;

// The chat line as it is drawn under the message lines while it is open:
// the message lines are then the newest of the ring, `scroll` lines back,
// whether or not they have expired, so that the player can read them back.
struct ChatLineView {
  bool open = false;
  std::string text;
  int cursor = 0;  // the character the cursor stands on (text size: the end)
  int scroll = 0;
};

struct OverlayOptions {
  bool fps = false, time = false, ping = false, render_stats = false;
  // Real seconds from the previous frame to this one; 0 or less when too
  // short to measure (a warped frame can take no measurable time).
  double frame_seconds = 0;
  // Online with a client id: the ping line has something to say.
  bool connected = false;
  int ping_ms = 0, offset_ms = 0;
  int message_lines = 5;
  ChatLineView chat;
  // The race whose clock the time line shows; null without a track.
  const RaceRecord* race = nullptr;
};

// The frame rate over the last frame, rounded; a frame too short to
// measure (0, negative or not a number) keeps the rate shown before, and a
// rate is never shown above a million.
int frame_rate(double frame_seconds, int previous);

// The counter lines, top to bottom, for these options (the race time when
// a race is given).
std::vector<std::string> overlay_counter_lines(const OverlayOptions& options);

// The newest message lines still visible, at most `lines`, oldest first.
std::vector<std::string> shown_message_lines(int lines);
// While the chat line is open: at most `lines` of the ring, ending `scroll`
// lines before the newest (held within what the ring has), oldest first.
std::vector<std::string> scrolled_message_lines(int lines, int scroll);

// The ruler drawn over the chat line, and its prompt.
extern const char* const kChatRuler;
extern const char* const kChatPrompt;

void overlays_draw(const OverlayOptions& options);

// Text centred on a row of a 30-row text screen.
void centred_text_row(int row, const char* text);
