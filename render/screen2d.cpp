/*
 * Sets up the modelview for flat overlay screens and draws quads, boxes, pictures and text in the
 * units that matrix gives. Each begin pushes the modelview and needs one matching screen_end.
 * menu_screen_begin also fills a Pen and PixelScale, pen_translate keeps the two in step with the
 * matrix, and row_pixel_rect turns a row into window pixels for pointer tests.
 */
#include "render/screen2d.h"

#include <algorithm>

#include "render/gl_api.h"
#include "render/projection.h"
#include "render/state_check.h"
#include "render/text.h"

void text_screen_begin(int rows) {
  const ProjectionExtents& e = projection_extents();
  // One row's height: the full height 2 * ty shared among the rows, with fewer than one row
  // counted as one. ty = 0.75 and 30 rows give s = 0.05.
  const double s = 2 * e.ty / std::max(rows, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // Puts the origin at the left edge, one row below the top, at depth 1, so that after scaling the
  // top row spans y 0..1.
  glTranslated(-e.tx, e.ty - s, -1);
  glScaled(s, s, s);
}

double text_screen_width(int rows) {
  const ProjectionExtents& e = projection_extents();
  // The height 2 * ty is `rows` units, so the width 2 * tx is rows * tx / ty: 30 rows with tx = 1
  // and ty = 0.75 give 40.
  return e.ty > 0 ? std::max(rows, 1) * e.tx / e.ty : 0;
}

void menu_screen_layout(double tx, double ty, int width, int height, double u, double x, double y, Pen* pen,
                        PixelScale* scale) {
  // Wider than 4:3: the area takes the full height, and the side margin (tx - ty * 4 / 3), turned
  // into units at u / (2 * ty), moves the pen right. tx = 1, ty = 0.5, u = 30 give 10 units on
  // each side of a 40-unit area.
  if (tx / ty > 4.0 / 3) {
    pen->x = x + (tx - ty * 4 / 3) * u / (2 * ty);
    pen->y = y;
    scale->x = height / u;
    scale->y = -height / u;
  } else {
    pen->x = x;
    pen->y = y - (ty - 0.75 * tx) * (4 * u / 3) / (2 * tx);
    scale->x = width / (4 * u / 3);
    scale->y = -width / (4 * u / 3);
  }
}

void menu_screen_begin(double u, double x, double y, Pen* pen, PixelScale* scale) {
  const ProjectionExtents& e = projection_extents();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // The same choice as in menu_screen_layout, whose arithmetic has to match the transform built
  // here.
  if (e.tx / e.ty > 4.0 / 3) {
    glTranslated(-e.ty * 4 / 3, e.ty, -1);
    const double s = 2 * e.ty / u;
    glScaled(s, s, s);
  } else {
    glTranslated(-e.tx, 0.75 * e.tx, -1);
    const double s = 0.75 * 2 * e.tx / u;
    glScaled(s, s, s);
  }
  // Applied after the scaling, so x and y are menu units, as the pen takes them.
  glTranslated(x, y, 0);
  menu_screen_layout(e.tx, e.ty, e.width, e.height, u, x, y, pen, scale);
}

// Moving only the matrix would leave the pen, and every pixel rectangle taken from it, behind.
void pen_translate(Pen* pen, double dx, double dy) {
  glTranslated(dx, dy, 0);
  pen->x += dx;
  pen->y += dy;
}

// Selects the modelview first, since drawing in between may have left another matrix mode current.
void screen_end() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

bool pixel_rect_contains(const PixelRect& r, int x, int y) {
  return r.left < x && x < r.right && r.top < y && y < r.bottom;
}

// The row spans pen.y..pen.y + 1 upwards, and scale.y is negative, so its upper edge gives the
// smaller pixel y. Pen (10, -3), scale (12, -12) and w = 5 give left 120, top 24, right 180,
// bottom 36.
PixelRect row_pixel_rect(const Pen& pen, const PixelScale& scale, double w) {
  PixelRect r;
  r.left = static_cast<int>(pen.x * scale.x);
  r.top = static_cast<int>((pen.y + 1) * scale.y);
  r.right = static_cast<int>((pen.x + w) * scale.x);
  r.bottom = static_cast<int>(pen.y * scale.y);
  return r;
}

void rect_fill(float r, float g, float b, float a, double x0, double y0, double x1, double y1) {
  DrawingCheck check("rect_fill");
  // Culling is off for the quad whatever its winding and comes back only if it was on; blending
  // and texturing are left off afterwards.
  const GLboolean culling = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(r, g, b, a);
  glBegin(GL_QUADS);
  glVertex2d(x0, y0);
  glVertex2d(x0, y1);
  glVertex2d(x1, y1);
  glVertex2d(x1, y0);
  glEnd();
  glDisable(GL_BLEND);
  if (culling) glEnable(GL_CULL_FACE);
}

void box_draw(const Rgba& c, double x0, double y0, double x1, double y1) {
  const double b = kBoxBorder;
  rect_fill(c.r, c.g, c.b, c.a, x0 - b, y0, x1 + b, y0 + b);  // top
  rect_fill(c.r, c.g, c.b, c.a, x0 - b, y1 - b, x1 + b, y1);  // bottom
  rect_fill(c.r, c.g, c.b, c.a, x0 - b, y1, x0, y0);          // left
  rect_fill(c.r, c.g, c.b, c.a, x1, y1, x1 + b, y0);          // right
  rect_fill(c.r, c.g, c.b, c.a, x0 - b, y1 - b, x1 + b, y0 + b);
}

void label_box(const char* text, const Rgba& text_colour, const Rgba& box_colour, double w, double f) {
  const double width = text_width(text);
  const double l = std::max(w, width);
  // One row high, y 1 at the top and 0 at the bottom, l units wide.
  box_draw(box_colour, 0, 1, l, 0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // The text moves by its share f of the spare width: w = 10, a text 6 wide and f = 0.5 shift it
  // by 2.
  glTranslated((l - width) * f, 0, 0);
  text_color(text_colour.r, text_colour.g, text_colour.b, text_colour.a, text);
  glPopMatrix();
}

void picture_quad(unsigned texture, double x0, double y0, double x1, double y1, double s0, double t0, double s1,
                  double t1, const Rgba& c, bool blend) {
  // Texture 0 draws nothing.
  if (!texture) return;
  DrawingCheck check("picture_quad");
  const GLboolean culling = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_CULL_FACE);
  if (blend) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBindTexture(GL_TEXTURE_2D, texture);
  glColor4f(c.r, c.g, c.b, c.a);
  glBegin(GL_QUADS);
  glTexCoord2d(s0, t0);
  // The corners go anticlockwise from the top-left with y up.
  glVertex2d(x0, y1);
  glTexCoord2d(s0, t1);
  glVertex2d(x0, y0);
  glTexCoord2d(s1, t1);
  glVertex2d(x1, y0);
  glTexCoord2d(s1, t0);
  glVertex2d(x1, y1);
  glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  if (culling) glEnable(GL_CULL_FACE);
}

void text_at(double x, double y, double size, const Rgba& c, const char* text, bool shadow) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslated(x, y, 0);
  // Only x and y are scaled, so depth is untouched.
  glScaled(size, size, 1);
  if (shadow)
    text_shadowed(c.r, c.g, c.b, c.a, text);
  else
    text_color(c.r, c.g, c.b, c.a, text);
  glPopMatrix();
}

void text_right_at(double x, double y, double size, const Rgba& c, const char* text, bool shadow) {
  // text_width is in unscaled text units, hence times size. A width of 4, size 0.5 and x = 10
  // start the text at 8, and text_centred_at at 9.
  text_at(x - text_width(text) * size, y, size, c, text, shadow);
}

void text_centred_at(double x, double y, double size, const Rgba& c, const char* text, bool shadow) {
  text_at(x - text_width(text) * size / 2, y, size, c, text, shadow);
}
