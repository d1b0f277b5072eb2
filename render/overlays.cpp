/*
 * Builds the HUD's text lines and draws them from row 0 downward on a 32-row text screen. The
 * counter lines come from the options and the render statistics, the message lines from the
 * message ring. While chat is open, the ruler and chat line follow under them. The shown frame
 * rate persists between calls in module state, updated each time the fps line is built.
 * centred_text_row draws a single line on its own 30-row screen.
 */
#include "render/overlays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/messages.h"
#include "race/race_display.h"
#include "race/race_record.h"
#include "render/gl_api.h"
#include "render/render_stats.h"
#include "render/screen2d.h"
#include "render/state_check.h"
#include "render/text.h"

namespace {
constexpr int kOverlayRows = 32;
constexpr int kCentredRows = 30;
constexpr double kMaxFrameRate = 1e6;
// The rate shown last. A frame too short to measure keeps it.
int g_frame_rate = 0;
const Rgba kWhite{1, 1, 1, 1};
const Rgba kPale{0.85f, 0.9f, 1, 1};

// Formats with two longs. A format with one conversion ignores b.
std::string line(const char* format, long a, long b) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}
}  // namespace

int frame_rate(double seconds, int previous) {
  if (!(seconds > 0)) return previous;
  // The cap keeps the value within int before rounding. A frame of 0.016 s gives 62.5, and lround
  // rounds that half away from zero to 63.
  return static_cast<int>(std::lround(std::min(1 / seconds, kMaxFrameRate)));
}

std::vector<std::string> overlay_counter_lines(const OverlayOptions& o) {
  std::vector<std::string> lines;
  if (o.fps) {
    g_frame_rate = frame_rate(o.frame_seconds, g_frame_rate);
    lines.push_back(line("FPS - %ld", g_frame_rate, 0));
  }
  if (o.time && o.race) lines.push_back(race_clock_text(*o.race));
  // Only a client with a place on a server has a ping to show.
  if (o.ping && o.connected) lines.push_back(line("Ping - %ldms (%ldms offset)", o.ping_ms, o.offset_ms));
  if (o.render_stats) {
    const RenderStats& s = render_stats();
    // One line per render counter, with its current count and maximum.
    for (int k = 0; k < kRenderCounters; ++k)
      lines.push_back(line(render_counter_format(static_cast<RenderCounter>(k)), s.count[k], s.max[k]));
  }
  return lines;
}

std::vector<std::string> shown_message_lines(int lines) { return visible_messages(lines); }

std::vector<std::string> scrolled_message_lines(int lines, int scroll) { return newest_messages(lines, scroll); }

const char* const kChatRuler = "^    ^    ^    ^    ^";
const char* const kChatPrompt = ">";

namespace {

// The chat line on its row: the prompt, the text and a grey block on the
// character at the cursor (a blank at the end).
void chat_line_draw(const ChatLineView& chat, double y) {
  constexpr double kLeft = 0.3;
  text_at(kLeft, y + 1, 1, kPale, kChatRuler, true);
  const std::string prompt = std::string(kChatPrompt) + " ";
  const double x = kLeft + text_width(prompt.c_str());
  // The cursor is held to 0..size. At the end, the block sits on a blank one space wide.
  const int at = std::clamp(chat.cursor, 0, static_cast<int>(chat.text.size()));
  const double x0 = x + text_width(chat.text.substr(0, static_cast<size_t>(at)).c_str());
  const std::string under = at < static_cast<int>(chat.text.size()) ? chat.text.substr(static_cast<size_t>(at), 1) : " ";
  // The block is filled before the text so the character under it stays readable.
  rect_fill(0.5f, 0.5f, 0.5f, 1, x0, y, x0 + text_width(under.c_str()), y + 1);
  text_at(kLeft, y, 1, kWhite, prompt.c_str(), true);
  text_at(x, y, 1, kWhite, chat.text.c_str(), true);
}

}  // namespace

void overlays_draw(const OverlayOptions& o) {
  const std::vector<std::string> counters = overlay_counter_lines(o);
  const std::vector<std::string> messages =
      o.chat.open ? scrolled_message_lines(o.message_lines, o.chat.scroll) : shown_message_lines(o.message_lines);
  // Nothing to draw leaves the GL state untouched.
  if (counters.empty() && messages.empty() && !o.chat.open) return;
  DrawingCheck check("overlays_draw");
  // Depth testing goes off so scene geometry cannot hide the text.
  glDisable(GL_DEPTH_TEST);
  text_screen_begin(kOverlayRows);
  double y = 0;
  for (const std::string& s : counters) {
    text_at(0.3, y, 1, kWhite, s.c_str(), true);
    // Rows run downward, so each line lowers y by one.
    y -= 1;
  }
  for (const std::string& s : messages) {
    text_at(0.3, y, 1, kWhite, s.c_str(), true);
    y -= 1;
  }
  // The ruler takes the row under the last line, the chat line the next.
  if (o.chat.open) chat_line_draw(o.chat, y - 1);
  screen_end();
}

void centred_text_row(int row, const char* text) {
  DrawingCheck check("centred_text_row");
  glDisable(GL_DEPTH_TEST);
  text_screen_begin(kCentredRows);
  const double width = text_screen_width(kCentredRows);
  // Row numbers count downward from the top of the text screen.
  glTranslated(0, -row, 0);
  text_centred_shadowed(1, 1, 1, 1, 0, static_cast<float>(width), text);
  screen_end();
}
