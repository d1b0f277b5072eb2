// The robots' lines drawn over the world (with "--super-debug"): every
// recorded line of every segment as a white strip through its points,
// fading with the distance from the eye so the near ones stand out.
#pragma once
#include "robot/lines.h"

// How opaque a line point `distance` feet from the eye is drawn: whole
// close by, down to 1/16 from about 31 ft on.
float debug_line_alpha(double distance);

// Draws the lines with the current modelview (the world's). Blending on,
// texturing, lighting and depth writes off while it draws; the state is
// as it was afterwards. Returns the number of strips drawn.
int robot_lines_draw(const LineTable& lines, const double eye[3]);
