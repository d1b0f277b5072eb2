#include "render/overlays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "session/session.h"
#include "platform/messages.h"
#include "race/race_display.h"
#include "render/gl_api.h"
#include "render/render_stats.h"
#include "render/screen2d.h"
#include "render/state_check.h"
#include "render/text.h"

namespace {
constexpr int kOverlayRows = 32;
constexpr int kCentredRows = 30;
constexpr double kMaxFrameRate = 1e6;
int g_frame_rate = 0;

std::string line(const char* format, long a, long b) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}
}  // namespace

int frame_rate(double seconds, int previous) {
  if (!(seconds > 0)) return previous;
  return static_cast<int>(std::lround(std::min(1 / seconds, kMaxFrameRate)));
}

std::vector<std::string> overlay_counter_lines(const OverlayOptions& o) {
  std::vector<std::string> lines;
  if (o.fps) {
    g_frame_rate = frame_rate(o.frame_seconds, g_frame_rate);
    lines.push_back(line("FPS - %ld", g_frame_rate, 0));
  }
  if (o.time && track_loaded()) lines.push_back(race_clock_text(current_session().race));
  // Only a client with a place on a server has a ping to show.
  if (o.ping && o.connected) lines.push_back(line("Ping - %ldms (%ldms offset)", o.ping_ms, o.offset_ms));
  if (o.render_stats) {
    const RenderStats& s = render_stats();
    for (int k = 0; k < kRenderCounters; ++k)
      lines.push_back(line(render_counter_format(static_cast<RenderCounter>(k)), s.count[k], s.max[k]));
  }
  return lines;
}

std::vector<std::string> shown_message_lines(int lines) {
  const std::vector<std::string>& all = recent_messages();
  const int n = std::clamp(std::min(visible_message_count(), lines), 0, static_cast<int>(all.size()));
  return std::vector<std::string>(all.end() - n, all.end());
}

void overlays_draw(const OverlayOptions& o) {
  const std::vector<std::string> counters = overlay_counter_lines(o);
  const std::vector<std::string> messages = shown_message_lines(o.message_lines);
  if (counters.empty() && messages.empty()) return;
  DrawingCheck check("overlays_draw");
  glDisable(GL_DEPTH_TEST);
  text_screen_begin(kOverlayRows);
  double y = 0;
  for (const std::string& s : counters) {
    text_at(0.3, y, 1, {1, 1, 1, 1}, s.c_str(), true);
    y -= 1;
  }
  for (const std::string& s : messages) {
    text_at(0.3, y, 1, {1, 1, 1, 1}, s.c_str(), true);
    y -= 1;
  }
  screen_end();
}

void centred_text_row(int row, const char* text) {
  DrawingCheck check("centred_text_row");
  glDisable(GL_DEPTH_TEST);
  text_screen_begin(kCentredRows);
  const double width = text_screen_width(kCentredRows);
  glTranslated(0, -row, 0);
  text_centred_shadowed(1, 1, 1, 1, 0, static_cast<float>(width), text);
  screen_end();
}
