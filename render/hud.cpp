/*
 * Draws the race display from a HudFrame in immediate-mode GL, on a text screen kHudRows tall, so
 * every size here is in row heights. hud_draw switches to flat drawing and opens the text screen.
 * It then draws the track map, lean indicator, rev counter and pitboard (these two only with a
 * bike), caption and results table, later items covering earlier ones. Finally it ends the screen
 * and turns face culling back on if it was on. triangle and ring_segment each enable blending for
 * themselves and disable it afterwards.
 */
#include "render/hud.h"

#include <algorithm>
#include <cmath>

#include "render/gl_api.h"
#include "render/pictures.h"
#include "render/projection.h"
#include "render/screen2d.h"
#include "render/state_check.h"
#include "render/text.h"

namespace {

// Layout on the HUD's text screen: the top edge is y = 1, the bottom edge
// y = 1 - kHudRows, x runs from 0 at the left edge to the screen's width.
constexpr double kMargin = 0.4;
constexpr double kDialRadius = 3.3;
constexpr double kTop = 1;
constexpr double kBottom = 1 - kHudRows;
// A ring segment of angle d is drawn as int(|d| * this) + 2 quads.
constexpr double kRingQuadsPerRadian = 9.8676;

const Rgba kWhite{1, 1, 1, 1};
const Rgba kGrey{0.75f, 0.75f, 0.75f, 1};

double screen_width() { return text_screen_width(kHudRows); }

struct Point {
  double x, y;
};

// Top right corner, inset by the margin. On a screen 32 rows wide the centre is (28.3, -2.7).
Point dial_centre(double width) { return {width - kMargin - kDialRadius, kTop - kMargin - kDialRadius}; }

// The unit vector of a clockwise turn from straight up.
Point clockwise_from_up(double turns) {
  // Sine gives x and cosine gives y. So 0 turns is (0, 1), straight up, and 0.25 turns is (1, 0),
  // to the right: a clockwise sweep on this y-up screen.
  const double a = turns * 2 * M_PI;
  return {std::sin(a), std::cos(a)};
}

// Flat drawing: no depth test, lighting, fog or alpha test; face culling
// is off while the display draws (its shapes wind either way) and is put
// back as it was. Returns whether culling was on.
bool begin_flat() {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_ALPHA_TEST);
  const bool culling = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_CULL_FACE);
  return culling;
}

void triangle(const Point& a, const Point& b, const Point& c, const Rgba& colour) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(colour.r, colour.g, colour.b, colour.a);
  glBegin(GL_TRIANGLES);
  glVertex2d(a.x, a.y);
  glVertex2d(b.x, b.y);
  glVertex2d(c.x, c.y);
  glEnd();
  glDisable(GL_BLEND);
}

// A ring segment between radii r0 and r1 from angle a to b (radians,
// counter-clockwise from the right), inner and outer colours blended.
void ring_segment(const Point& centre, double r0, double r1, double a, double b, const Rgba& inner,
                  const Rgba& outer) {
  // A full circle gives int(6.2832 * 9.8676) + 2 = 61 + 2 = 63 quads. The 0.03-radian warning
  // marks get the minimum of 2.
  const int quads = static_cast<int>(std::fabs(b - a) * kRingQuadsPerRadian) + 2;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBegin(GL_QUAD_STRIP);
  // quads + 1 pairs of inner and outer vertices make the strip end exactly at angle b.
  for (int i = 0; i <= quads; ++i) {
    const double t = a + (b - a) * i / quads;
    const double c = std::cos(t), s = std::sin(t);
    glColor4f(inner.r, inner.g, inner.b, inner.a);
    glVertex2d(centre.x + r0 * c, centre.y + r0 * s);
    glColor4f(outer.r, outer.g, outer.b, outer.a);
    glVertex2d(centre.x + r1 * c, centre.y + r1 * s);
  }
  glEnd();
  glDisable(GL_BLEND);
}

void rev_counter(const HudFrame& f, double width) {
  DrawingCheck check("rev_counter");
  const FixedPictures& pictures = fixed_pictures();
  const Point c = dial_centre(width);
  const double r = kDialRadius;
  if (pictures.tach) {
    picture_quad(pictures.tach, c.x - r, c.y - r, c.x + r, c.y + r, 0, 0, 1, 1, kWhite, true);
  } else {
    ring_segment(c, 0, r, 0, 2 * M_PI, {0.05f, 0.05f, 0.05f, 0.8f}, {0.2f, 0.2f, 0.2f, 0.8f});
  }
  // The gear: one cell of the 3 x 3 digits, in the dial's open bottom.
  if (pictures.shifter) {
    // Gear 0 is column 0, row 0 of the picture. Gear 4 is column 1, row 1, and gear 9 wraps back
    // to row 0.
    const int column = f.gear % 3, row = (f.gear / 3) % 3;
    const double h = 0.3 * r;
    const Point g{c.x, c.y - 0.62 * r};
    picture_quad(pictures.shifter, g.x - h, g.y - h, g.x + h, g.y + h, column / 3.0, row / 3.0, (column + 1) / 3.0,
                 (row + 1) / 3.0, kWhite, true);
  }
  // The needle is a thin triangle from a tail 0.16 radii behind the centre to a tip 0.86 radii
  // ahead. across is d turned a quarter clockwise and gives the tail a width of 0.12 radii.
  const Point d = clockwise_from_up(rev_needle_turns(f.rpm));
  const Point across{d.y, -d.x};
  const double half = 0.06 * r;
  const Point tip{c.x + d.x * 0.86 * r, c.y + d.y * 0.86 * r};
  const Point tail{c.x - d.x * 0.16 * r, c.y - d.y * 0.16 * r};
  const Point left{tail.x + across.x * half, tail.y + across.y * half};
  const Point right{tail.x - across.x * half, tail.y - across.y * half};
  triangle(left, right, tip, {0.95f, 0.08f, 0.04f, 1});
  ring_segment(c, 0, 0.09 * r, 0, 2 * M_PI, {0.1f, 0.1f, 0.1f, 1}, {0.25f, 0.25f, 0.25f, 1});
}

void pitboard(const HudFrame& f, double width) {
  const Pitboard& p = f.pit;
  if (p.lap_position.empty()) return;
  DrawingCheck check("pitboard");
  const double w = 2 * kDialRadius + 0.4, h = 5.6;
  const double x1 = width - kMargin + 0.2, x0 = x1 - w;
  const double top = kTop - kMargin - 2 * kDialRadius - 0.3;
  const unsigned board = fixed_pictures().pitboard;
  if (board)
    picture_quad(board, x0, top - h, x1, top, 0, 0, 1, 1, kWhite, true);
  else
    rect_fill(0.05f, 0.05f, 0.05f, 0.85f, x0, top - h, x1, top);
  const double cx = (x0 + x1) / 2;
  const Rgba yellow{1, 0.85f, 0.2f, 1};
  // A gap starting with '+' is shown green; anything else, including an empty gap, is orange.
  const bool leads = p.gap.size() > 0 && p.gap[0] == '+';
  const Rgba gap_colour = leads ? Rgba{0.3f, 1, 0.3f, 1} : Rgba{1, 0.55f, 0.35f, 1};
  text_centred_at(cx, top - 1.55, 1.3, yellow, p.number.c_str(), false);
  text_centred_at(cx, top - 2.65, 1.05, kWhite, p.lap_position.c_str(), false);
  text_centred_at(cx, top - 3.65, 0.95, gap_colour, p.gap.c_str(), false);
  if (!p.last.empty()) text_centred_at(cx, top - 4.5, 0.72, kWhite, p.last.c_str(), false);
  if (!p.best.empty()) text_centred_at(cx, top - 5.3, 0.72, kWhite, p.best.c_str(), false);
  if (!p.lapping.empty()) {
    // Its own panel, left of the board: riders about to lap.
    const double size = 0.8, tw = text_width(p.lapping.c_str()) * size;
    const double right = x0 - 0.3, y = top - 1.2;
    // The panel is the text's width times its size plus 0.2 wide, and ends 0.3 left of the board.
    rect_fill(0.1f, 0.25f, 0.85f, 0.85f, right - tw - 0.2, y - 0.35, right, y + 0.95);
    text_right_at(right - 0.1, y, size, kWhite, p.lapping.c_str(), false);
  }
}

void lean_indicator(const HudFrame& f, double width) {
  if (!f.lean_shown) return;
  DrawingCheck check("lean_indicator");
  const double r = 2.2;
  const Point c{width / 2, kBottom + 0.5};
  const Rgba back{0, 0, 0, 0.35f};
  ring_segment(c, 0.5 * r, r, 0, M_PI, back, back);
  // The warning lean on either side.
  const Rgba mark{1, 1, 1, 0.5f};
  // Half ring with angle 0 at the right. It carries translucent marks 0.03 radians wide at
  // kLeanWarning and at its mirror on the left.
  for (double a : {kLeanWarning, M_PI - kLeanWarning}) ring_segment(c, 0.5 * r, r, a - 0.015, a + 0.015, mark, mark);
  const double lean = std::min(std::fabs(f.lean), M_PI / 2);
  const bool warn = std::fabs(f.lean) > kLeanWarning;
  const Rgba inner = warn ? Rgba{0.8f, 0.1f, 0.05f, 0.6f} : Rgba{0.15f, 0.6f, 0.15f, 0.6f};
  const Rgba outer = warn ? Rgba{1, 0.25f, 0.1f, 0.95f} : Rgba{0.35f, 1, 0.35f, 0.95f};
  // Right lean fills from the right end and left lean from the left end, both toward the top. For
  // f.lean = -0.7, the segment runs from π - 0.7 to π and is red, since 0.7 > kLeanWarning.
  if (f.lean >= 0)
    ring_segment(c, 0.5 * r, r, 0, lean, inner, outer);
  else
    ring_segment(c, 0.5 * r, r, M_PI - lean, M_PI, inner, outer);
}

void track_map(const HudFrame& f) {
  if (!f.map_texture) return;
  DrawingCheck check("track_map");
  // The map's side is scale times the dial's diameter: 6.6 rows at scale 1.
  const double scale = std::clamp(f.map_scale, 0.125, 8.0);
  const double side = scale * 2 * kDialRadius;
  const double x0 = kMargin, y0 = kBottom + kMargin;
  picture_quad(f.map_texture, x0, y0, x0 + side, y0 + side, 0, 0, 1, 1, {1, 1, 1, 0.85f}, true);
  // Markers keep their size on screen whatever the map's scale.
  auto square = [&](const MapRider& m, double half_of_map, const Rgba& c) {
    // h works out to half_of_map * 2 * kDialRadius at any scale. For the outline squares that is
    // 6.6 / 64 ≈ 0.10 rows.
    const double h = half_of_map / scale * side;
    const double x = x0 + m.u * side, y = y0 + (1 - m.v) * side;
    rect_fill(c.r, c.g, c.b, c.a, x - h, y - h, x + h, y + h);
  };
  // The black squares go first at twice the size, so they outline the coloured squares. The
  // coloured ones are drawn last to first, so the leader's green square ends up on top.
  for (const MapRider& m : f.map_riders) square(m, 1.0 / 64, {0, 0, 0, 1});
  for (size_t i = f.map_riders.size(); i-- > 0;) {
    const MapRider& m = f.map_riders[i];
    const Rgba c = m.finished ? Rgba{0.25f, 0.25f, 0.25f, 1} : i == 0 ? Rgba{0, 1, 0, 1} : kWhite;
    square(m, 1.0 / 128, c);
  }
  if (f.arrow_shown) {
    const Point at{x0 + f.arrow.u * side, y0 + (1 - f.arrow.v) * side};
    // The heading in radians becomes turns; it is already clockwise from up, as clockwise_from_up
    // expects.
    const Point d = clockwise_from_up(f.arrow_heading / (2 * M_PI));
    const Point across{d.y, -d.x};
    auto arrow = [&](double length, const Rgba& c) {
      const Point tip{at.x + d.x * length, at.y + d.y * length};
      const Point back{at.x - d.x * length * 0.6, at.y - d.y * length * 0.6};
      triangle({back.x + across.x * length * 0.6, back.y + across.y * length * 0.6},
               {back.x - across.x * length * 0.6, back.y - across.y * length * 0.6}, tip, c);
    };
    arrow(0.42, {0, 0, 0, 1});
    arrow(0.28, {1, 0.1f, 0.05f, 1});
  }
}

void caption(const HudFrame& f, double width) {
  if (f.caption_alpha <= 0) return;
  const float a = static_cast<float>(std::min(f.caption_alpha, 1.0));
  text_centred_at(width / 2, kTop - 7, 2, {1, 1, 1, a}, f.caption.c_str(), true);
  text_centred_at(width / 2, kTop - 8.4, 1.1, {1, 0.9f, 0.5f, a}, f.caption_line.c_str(), true);
}

void results(const HudFrame& f, double width) {
  const ResultsTable& t = f.results;
  if (!t.shown) return;
  DrawingCheck check("results_table");
  // Rows shrink to fit a full field on the screen.
  const int lines = static_cast<int>(t.rows.size()) + 4 + static_cast<int>(t.penalties.size());
  // With 20 rows and no penalties there are 24 lines, so the size is (24 - 3.5) / (1.15 * 24.6) ≈
  // 0.72, under the 0.8 cap.
  const double size = std::min(0.8, (kHudRows - 3.5) / (1.15 * (std::max(lines, 1) + 0.6)));
  const double step = size * 1.15;
  // Column ends in units of the row height.
  const double columns[6] = {2.2, 4.8, 7.2, 12.4, 18.6, 21.6};
  const char* heads[6] = {"Pos.", "No.", "Lap", "Gap", "Best Time", "BLap"};
  const double table_w = columns[5] * size + 0.8;
  // Centred in the room left of the rev counter and the pitboard.
  const double room = width - 2 * (kDialRadius + kMargin) - 0.4;
  // Centred in the room, but never starting left of the margin, so a narrow screen pushes the
  // table right.
  const double x0 = std::max(kMargin, (room - table_w) / 2), x1 = x0 + table_w;
  const double top = kTop - 2.2;  // below the counters at the top left
  const double bottom = top - step * (lines + 0.6);
  rect_fill(0, 0, 0, 0.6f, x0, bottom, x1, top);
  double y = top - step * 1.1;
  text_centred_at((x0 + x1) / 2, y, size * 1.2, {1, 0.9f, 0.4f, 1}, t.title.c_str(), true);
  y -= step * 1.3;
  for (int k = 0; k < 6; ++k) text_right_at(x0 + 0.4 + columns[k] * size, y, size, {0.6f, 0.8f, 1, 1}, heads[k], false);
  for (size_t i = 0; i < t.rows.size(); ++i) {
    y -= step;
    const ResultsRow& row = t.rows[i];
    if (i % 2 == 1) rect_fill(1, 1, 1, 0.08f, x0 + 0.2, y - 0.25 * step, x1 - 0.2, y + 0.85 * step);
    const Rgba c = row.slot == f.followed_slot ? kWhite : kGrey;
    const std::string* cells[6] = {&row.position, &row.plate, &row.laps, &row.gap, &row.best_time, &row.best_lap};
    for (int k = 0; k < 6; ++k) text_right_at(x0 + 0.4 + columns[k] * size, y, size, c, cells[k]->c_str(), false);
  }
  if (!t.total.empty()) {
    y -= step * 1.3;
    text_at(x0 + 0.4, y, size, kWhite, t.total.c_str(), false);
  }
  for (const std::string& line : t.penalties) {
    y -= step;
    text_at(x0 + 0.4, y, size, {1, 0.2f, 0.15f, 1}, line.c_str(), false);
  }
}

}  // namespace

// At 8000 rpm this gives 0.375 - 0.375 = 0, so the needle points straight up.
double rev_needle_turns(double rpm) { return rpm * 0.000046875 - 0.375; }

DialPlace rev_dial_pixels(int width, int height) {
  const ProjectionExtents e = projection_for(width, height, 90, 1, 2);
  // The text screen's width in rows, from the aspect of projection_for's extents. unit is the
  // number of pixels per row.
  const double rows_wide = kHudRows * e.tx / e.ty;
  const double unit = static_cast<double>(height) / kHudRows;
  const Point c = dial_centre(rows_wide);
  // cy is counted from the top. In a 480-pixel-high window a row is 20 pixels, so cy = (0.4 + 3.3)
  // * 20 = 74 and the radius is 66.
  return {c.x * unit, (kTop - c.y) * unit, kDialRadius * unit};
}

void hud_draw(const HudFrame& f) {
  DrawingCheck check("hud_draw");
  const bool culling = begin_flat();
  text_screen_begin(kHudRows);
  const double width = screen_width();
  track_map(f);
  lean_indicator(f, width);
  if (f.has_bike) {
    rev_counter(f, width);
    pitboard(f, width);
  }
  caption(f, width);
  results(f, width);
  screen_end();
  if (culling) glEnable(GL_CULL_FACE);
}
