// The display's modes as SDL reports them, listed once per process.
#pragma once
#include <string>
#include <vector>

#include "platform/display_modes.h"

// The display mode list (desktop first), built at the first call and kept;
// empty without a display.
const std::vector<DisplayMode>& sdl_display_mode_list();
// The desktop's mode now; false when it cannot be read.
bool sdl_desktop_mode(DisplayMode* mode);
// "WxH" for each listed mode of the first mode's depth.
std::vector<std::string> sdl_display_modes();
