// The menu items drawn on a menu screen (screen2d.h), each one row high
// (y 0..1) at the pen, each returning the pixel rectangle it covers so the
// menus can find the item under the pointer. w is the item's width, f the
// alignment of its text (0 left, 0.5 centred, 1 right), c the share of the
// width its label takes.
#pragma once
#include "render/screen2d.h"

struct MenuLook {
  Rgba box, text;
};
// Labels (and number values), items, and list entries at even and odd
// places.
MenuLook menu_label_look();
MenuLook menu_item_look(bool selected);
MenuLook menu_list_look(int position, bool selected);

PixelRect action_item(const Pen& pen, const PixelScale& scale, const char* label, double w, double f, bool selected);
PixelRect list_entry_item(const Pen& pen, const PixelScale& scale, const char* label, double w, double f,
                          bool selected, int position);
PixelRect choice_item(const Pen& pen, const PixelScale& scale, const char* label, const char* chosen, double w,
                      double c, double f, bool selected);

// The slider's ends in pixels, for clicks and drags on it.
struct SliderExtent {
  double start = 0, end = 0;
};
PixelRect number_item(const Pen& pen, const PixelScale& scale, const char* label, double value, double minimum,
                      double maximum, double w, double c, bool selected, SliderExtent* slider);
// A text being edited: with the item selected, a grey block marks the
// character at the cursor.
PixelRect text_item(const Pen& pen, const PixelScale& scale, const char* label, const char* text, int cursor,
                    double w, double c, bool selected);
