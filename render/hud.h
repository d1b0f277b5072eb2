// The race display over the view of the followed rider: the rev counter
// with the gear, the pitboard and its lapping warning, the lean indicator,
// the track map with every rider, the opening caption and the results
// table. What it shows is gathered first into a HudFrame (plain values, no
// GL), then drawn; tests draw frames they make themselves.
#pragma once
#include <string>
#include <vector>

#include "race/race_display.h"

struct Session;

// The needle's turn for an engine speed: (rpm * 0.000046875 - 0.375) full
// turns clockwise from straight up, so 0 rpm points 135 degrees left of up
// and 16000 rpm 135 degrees right.
double rev_needle_turns(double rpm);

// Above this lean against the ground the indicator warns (36 degrees).
constexpr double kLeanWarning = 0.6283;

struct MapRider {
  double u = 0, v = 0;  // across and down the map, 0..1 over the ground's extent
  bool finished = false;
};

struct HudFrame {
  bool has_bike = false;
  double rpm = 0;
  int gear = 0;  // 0 = first gear
  Pitboard pit;

  bool lean_shown = false;
  double lean = 0;  // radians against the ground, positive to the right

  unsigned map_texture = 0;
  double map_scale = 1;
  std::vector<MapRider> map_riders;  // in standings order, the leader first
  bool arrow_shown = false;
  MapRider arrow;
  double arrow_heading = 0;  // radians, 0 up the map, clockwise

  std::string caption, caption_line;
  double caption_alpha = 0;

  ResultsTable results;
  int followed_slot = -1;
};

struct HudOptions {
  bool lean_indicator = true;
  double map_scale = 1;  // 0.125..8
};

// The race display's values for the rider in `slot` from the running
// session and track.
HudFrame hud_frame_of_session(const Session& session, int slot, const HudOptions& options);

// Draws the frame over the view (no depth test, blended).
void hud_draw(const HudFrame& frame);

// The screen the display is laid out on: a text screen of this many rows,
// so the gauges scale with the view's height.
constexpr int kHudRows = 24;
// The rev counter's dial in window pixels (centre, y from the top, and
// radius) for a window of this size.
struct DialPlace {
  double cx = 0, cy = 0, radius = 0;
};
DialPlace rev_dial_pixels(int width, int height);
