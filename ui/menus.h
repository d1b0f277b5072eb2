// The menus as the main loop sees them: a key press for the open menu,
// the item under the pointer, and drawing the open menu over the frame.
// The open menu's number (-1 for none) and its selected item belong to
// the loop; a key may change both (another menu opens, the menus close).
#pragma once

// Handles one key press (or the pointer's drag, kPointerDragKey) for the
// open menu. pointer_x/y: where the pointer is, in window pixels.
void menu_handle_key(int* menu, int* item, int code, int pointer_x, int pointer_y);
// Moves the selection to the item under the pointer (unchanged when there
// is none).
void menu_select_under_pointer(int menu, int pointer_x, int pointer_y, int* item);
// Opens a menu with its first item selected.
void open_menu(int* menu, int* item, int target);
// Draws the open menu over the frame and remembers where each item went.
void draw_menus(int menu, int item);
