// What the last scene drew, counted for the render statistics overlay, with
// the running maxima since the counters were last reset.
#pragma once

enum RenderCounter {
  kGroundPolygons,
  kModelPolygons,
  kBillboardsDrawn,
  kDecalsDrawn,
  kTextureChanges,
  kShaderChanges,
  kRenderCounters,
};

struct RenderStats {
  long count[kRenderCounters] = {};
  long max[kRenderCounters] = {};
};

RenderStats& render_stats();
// A new frame: this frame's counts go to 0 (the maxima stay).
void render_stats_new_frame();
// The counts and the maxima go to 0 (the console's "renderstats").
void render_stats_reset();
// Adds to this frame's count and raises the maximum.
void render_stats_add(RenderCounter counter, long n);

// The overlay's line for a counter: "Ground polygons - %d max=%d" and so on.
const char* render_counter_format(RenderCounter counter);
