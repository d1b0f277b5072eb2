// The menus' table of operations as the running game fills it: races set
// up from the settings, the mechanic, the window's modes, the quit flag.
#pragma once

// Installs the game's menu host and hands the track and demo lists to the
// choosers.
void install_game_menu_host();
