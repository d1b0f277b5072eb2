/*
 * Draws one-row menu items at the pen (label buttons, striped list entries, choice, number-slider
 * and text-field items) and returns each item's pixel rectangle from row_pixel_rect. Colours come
 * from the three look functions. Items with a value split the width at w * c: the label goes on
 * the left, and the value part is drawn inside a pushed modelview matrix translated right. That
 * matrix is popped before returning, so the caller's pen matrix is unchanged.
 */
#include "render/menu_items.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "render/gl_api.h"
#include "render/state_check.h"
#include "render/text.h"

namespace {

// The label half of choice, number and text items.
void label_half(const char* label, double width) {
  // Labels use the label look whether or not the item is selected.
  const MenuLook l = menu_label_look();
  label_box(label, l.text, l.box, width, 0);
}

}  // namespace

// A faint black box under light grey text.
MenuLook menu_label_look() { return {{0, 0, 0, 0.25f}, {0.9f, 0.9f, 0.9f, 1}}; }

MenuLook menu_item_look(bool selected) {
  // Selection inverts the colours: a nearly opaque light box with black text.
  if (selected) return {{0.9f, 0.9f, 0.9f, 0.8f}, {0, 0, 0, 1}};
  return {{0.5f, 0.5f, 0.5f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
}

MenuLook menu_list_look(int position, bool selected) {
  if (selected) return menu_item_look(true);
  // Alternate rows take darker and lighter greys by the parity of their position. A negative odd
  // position gives -1 % 2, which takes the 0.2 branch like other odd positions.
  const float grey = position % 2 == 0 ? 0.3f : 0.2f;
  return {{grey, grey, grey, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
}

PixelRect action_item(const Pen& pen, const PixelScale& scale, const char* label, double w, double f, bool selected) {
  const MenuLook l = menu_item_look(selected);
  label_box(label, l.text, l.box, w, f);
  return row_pixel_rect(pen, scale, w);
}

PixelRect list_entry_item(const Pen& pen, const PixelScale& scale, const char* label, double w, double f,
                          bool selected, int position) {
  const MenuLook l = menu_list_look(position, selected);
  label_box(label, l.text, l.box, w, f);
  return row_pixel_rect(pen, scale, w);
}

PixelRect choice_item(const Pen& pen, const PixelScale& scale, const char* label, const char* chosen, double w,
                      double c, double f, bool selected) {
  // The label ends kBoxBorder before the split and the value starts kBoxBorder after it, leaving a
  // gap of two borders.
  label_half(label, w * c - kBoxBorder);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslated(w * c + kBoxBorder, 0, 0);
  const MenuLook l = menu_item_look(selected);
  label_box(chosen, l.text, l.box, w * (1 - c) - kBoxBorder, f);
  glPopMatrix();
  return row_pixel_rect(pen, scale, w);
}

PixelRect number_item(const Pen& pen, const PixelScale& scale, const char* label, double value, double minimum,
                      double maximum, double w, double c, bool selected, SliderExtent* slider) {
  const double b = kBoxBorder;
  char widest[64], shown[64];
  // The value box is sized to the wider of maximum and 1000 with two decimals. A maximum of 50
  // still reserves the width of "1000.00".
  std::snprintf(widest, sizeof widest, "%.2f", std::max(maximum, 1000.0));
  std::snprintf(shown, sizeof shown, "%.2f", value);
  const double m = text_width(widest);
  // Left to right: the label, a gap, the value box of width m ending b before the split, then the
  // slider from w * c + b to w. The label gets what remains, w * c - m - 3b.
  label_half(label, w * c - m - 3 * b);
  const MenuLook label_look = menu_label_look();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslated(w * c - m - b, 0, 0);
  // The value is right-aligned (f = 1) in the label colours.
  label_box(shown, label_look.text, label_look.box, m, 1);
  glPopMatrix();
  const double x = w * c + b;
  const MenuLook l = menu_item_look(selected);
  box_draw(l.box, x, 1, w, 0);
  const double span = maximum - minimum;
  // An empty or reversed range gives no fill, and values outside the range are clamped. Minimum 0,
  // maximum 10 and value 2.5 give a share of 0.25, which fills a quarter of the slider from x.
  const double share = span > 0 ? std::clamp((value - minimum) / span, 0.0, 1.0) : 0;
  rect_fill(l.text.r, l.text.g, l.text.b, l.text.a, x, 0, x + (w - x) * share, 1);
  if (slider) {
    // Converts item units to pixels by adding the pen's x and multiplying by scale.x, so clicks
    // can be matched to the slider's span.
    slider->start = (pen.x + x) * scale.x;
    slider->end = (pen.x + w) * scale.x;
  }
  return row_pixel_rect(pen, scale, w);
}

PixelRect text_item(const Pen& pen, const PixelScale& scale, const char* label, const char* text, int cursor,
                    double w, double c, bool selected) {
  const double b = kBoxBorder;
  label_half(label, w * c - b);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslated(w * c + b, 0, 0);
  const MenuLook l = menu_item_look(selected);
  box_draw(l.box, 0, 1, w * (1 - c) - b, 0);
  // A null text draws as empty.
  const std::string s = text ? text : "";
  if (selected) {
    // The cursor is held to 0..size. At the end, the block covers the width of a space.
    const int at = std::clamp(cursor, 0, static_cast<int>(s.size()));
    const double x0 = text_width(s.substr(0, at).c_str());
    const std::string under = at < static_cast<int>(s.size()) ? s.substr(at, 1) : " ";
    // Texturing and blending go off so the block is a flat grey quad. Culling is saved and put
    // back.
    DrawingCheck check("text_item cursor");
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    const GLboolean culling = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_CULL_FACE);
    glColor3f(0.5f, 0.5f, 0.5f);
    glBegin(GL_QUADS);
    glVertex2d(x0, 0);
    glVertex2d(x0 + text_width(under.c_str()), 0);
    glVertex2d(x0 + text_width(under.c_str()), 1);
    glVertex2d(x0, 1);
    glEnd();
    if (culling) glEnable(GL_CULL_FACE);
  }
  // The text is drawn after the block so that it stays on top of it.
  text_color(l.text.r, l.text.g, l.text.b, l.text.a, s.c_str());
  glPopMatrix();
  return row_pixel_rect(pen, scale, w);
}
