// The display's modes and the choices made from them: which modes the game
// lists, which one a full-screen window gets, and how many bits each colour
// channel asks for. Pure functions, so every rule is checked without a
// display; the SDL layer feeds them what the display reports.
#pragma once
#include <string>
#include <vector>

struct DisplayMode {
  int width = 0, height = 0;
  int bits = 0;     // bits per pixel
  int refresh = 0;  // Hz, 0 when unknown
};

// Depths a window can be drawn at: 8, 15, 16, 24 and 32 bits.
bool usable_display_depth(int bits);

// The list of modes: the desktop mode first when its depth is usable
// (desktop null: it could not be read), then every other usable mode the
// display reports, each size and depth once, in the display's order. Logs
// "Registry mode is ..." and a "Found mode ..." line for each reported mode.
std::vector<DisplayMode> build_display_mode_list(const DisplayMode* desktop, const std::vector<DisplayMode>& reported);

// The "WxH" names of the listed modes that have the first mode's depth,
// each size once: the entries of the video mode menu.
std::vector<std::string> display_mode_names(const std::vector<DisplayMode>& modes);

// The size a full-screen window of the requested size gets: among the
// listed modes at least that wide and high, the one with the smallest
// width + height (the first listed on a tie); the desktop when none covers
// it or when either side requested is 0. desktop null: it could not be
// read, and 640 x 480 stands in.
void choose_fullscreen_size(const std::vector<DisplayMode>& modes, const DisplayMode* desktop, int width,
                            int height, int* out_width, int* out_height);

// Bits per colour channel for a colour-bits request: 32 and 24 ask for
// 8/8/8 (the alpha byte of 32 is not a colour), 16 for 5/6/5, 15 for
// 5/5/5; anything else (0 included) leaves the display's own.
struct ChannelBits {
  int red = 0, green = 0, blue = 0;  // 0: the display's own
};
ChannelBits colour_channel_bits(int colour_bits);
