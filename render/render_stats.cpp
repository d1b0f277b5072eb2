/*
 * One program-wide RenderStats. render_stats_new_frame zeroes the counts each frame, while the
 * maxima keep the peaks until render_stats_reset.
 */
#include "render/render_stats.h"

#include <algorithm>

namespace {
RenderStats g_stats;
}  // namespace

RenderStats& render_stats() { return g_stats; }

void render_stats_new_frame() {
  for (long& c : g_stats.count) c = 0;
}

void render_stats_reset() { g_stats = RenderStats(); }

void render_stats_add(RenderCounter counter, long n) {
  // Out-of-range counters, including kRenderCounters itself, are ignored.
  if (counter < 0 || counter >= kRenderCounters) return;
  g_stats.count[counter] += n;
  // The maximum follows the running total after each add: adds of 3 and 4 in one frame leave a
  // count of 7 and a maximum of at least 7.
  g_stats.max[counter] = std::max(g_stats.max[counter], g_stats.count[counter]);
}

const char* render_counter_format(RenderCounter counter) {
  static const char* const formats[kRenderCounters] = {
      "Ground polygons - %ld max=%ld", "Model polygons - %ld max=%ld",  "Billboards - %ld max=%ld",
      "Decals - %ld max=%ld",          "Texture Changes - %ld max=%ld", "Shader Changes - %ld max=%ld",
  };
  // An out-of-range counter gives an empty format.
  return counter >= 0 && counter < kRenderCounters ? formats[counter] : "";
}
