// The SDL half of the platform layer: what needs a display. Installing it
// gives the message box, the window and input drivers and the sound card
// starter.
#pragma once

void install_sdl_platform();
