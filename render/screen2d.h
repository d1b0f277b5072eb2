// The flat screens the overlays draw on, and rectangles on them.
//
// A text screen of N rows: one unit is one row, x = 0 is the window's left
// edge, the top row spans y 0..1 and rows go downwards (row k spans
// -k..1-k); the screen is N * tx / ty units wide.
//
// A menu screen: a 4:3 area `height` units high centred in the window, its
// origin at the area's top-left corner, y up (rows are drawn at negative
// y). The pen follows the origin in units from the window's top-left
// corner, and the pixel scale turns units into window pixels, so that what
// is drawn can remember the pixel rectangle it covers for the pointer.
//
// Every set-up pushes the modelview and replaces it; screen_end pops it.
#pragma once

struct Pen {
  double x = 0, y = 0;
};
struct PixelScale {
  double x = 1, y = -1;  // pixels per unit; y is negative (pixel y grows down)
};

void text_screen_begin(int rows);
// The screen's width in units for a text screen of `rows` rows.
double text_screen_width(int rows);
void menu_screen_begin(double height, double x, double y, Pen* pen, PixelScale* scale);
void pen_translate(Pen* pen, double dx, double dy);
void screen_end();

// The menu screen's pen and pixel scale without GL, from the projection
// extents and the window size (the same arithmetic as menu_screen_begin).
void menu_screen_layout(double tx, double ty, int width, int height, double units, double x, double y, Pen* pen,
                        PixelScale* scale);

// A rectangle of window pixels (y grows downwards). A point is inside only
// strictly between the edges: a pointer on the border is outside.
struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
bool pixel_rect_contains(const PixelRect& r, int x, int y);
// The pixel rectangle of a one-unit row of width w drawn at the pen.
PixelRect row_pixel_rect(const Pen& pen, const PixelScale& scale, double w);

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

// Box border width in menu units.
constexpr double kBoxBorder = 0.125;

// A filled quad, blended, untextured.
void rect_fill(float r, float g, float b, float a, double x0, double y0, double x1, double y1);
// A box with a border of kBoxBorder around x0..x1, y1..y0 (y0 the top). The
// border is drawn over the filled box, so with a translucent colour it
// shows twice as dense as the inside.
void box_draw(const Rgba& colour, double x0, double y0, double x1, double y1);
// A box at least w wide (wider for a longer text), one row high, with the
// text in it aligned by f (0 left, 0.5 centred, 1 right).
void label_box(const char* text, const Rgba& text_colour, const Rgba& box_colour, double w, double f);

// A textured quad x0..x1, y0..y1 (y up) with the texture's (s0, t0) at its
// top-left corner, modulated by the colour; blended when `blend`.
void picture_quad(unsigned texture, double x0, double y0, double x1, double y1, double s0, double t0, double s1,
                  double t1, const Rgba& colour, bool blend);
// Text scaled to `size` units high with its origin (the first baseline's
// left end) at (x, y).
void text_at(double x, double y, double size, const Rgba& colour, const char* text, bool shadow);
// Right-aligned at x, or centred on x.
void text_right_at(double x, double y, double size, const Rgba& colour, const char* text, bool shadow);
void text_centred_at(double x, double y, double size, const Rgba& colour, const char* text, bool shadow);
