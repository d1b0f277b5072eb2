#include "ui/menus.h"

// Until the flat screens and text are drawn the menus draw nothing.
void draw_menus(int, int) {}
