/*
 * Draws the robots' recorded lines as white strips whose alpha falls with distance from the eye.
 * Lighting and texturing are saved before the draw and turned back on afterwards.
 */
#include "render/debug_lines.h"

#include <algorithm>
#include <cmath>

#include "render/gl_api.h"
#include "render/state_check.h"

float debug_line_alpha(double distance) {
  // The falloff is quadratic: 10 ft gives 1 - 0.1 = 0.9, and from about 30.6 ft (the square root
  // of 937.5) the clamp holds it at 1/16.
  return static_cast<float>(std::clamp(1 - 0.001 * distance * distance, 1.0 / 16, 1.0));
}

int robot_lines_draw(const LineTable& lines, const double eye[3]) {
  DrawingCheck check("robot_lines_draw");
  const GLboolean lit = glIsEnabled(GL_LIGHTING), textured = glIsEnabled(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  int strips = 0;
  for (const LineSlots& segment : lines.segments)
    for (const Line& line : segment) {
      // A line with fewer than two points draws nothing and is not counted.
      if (line.points.size() < 2) continue;
      glBegin(GL_LINE_STRIP);
      for (const LinePoint& p : line.points) {
        const double dx = p.position[0] - eye[0], dy = p.position[1] - eye[1], dz = p.position[2] - eye[2];
        glColor4f(1, 1, 1, debug_line_alpha(std::sqrt(dx * dx + dy * dy + dz * dz)));
        glVertex3fv(p.position);
      }
      glEnd();
      ++strips;
    }
  // Depth writes and blending are set to on and off as they stand, not restored from saved state.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
  if (textured) glEnable(GL_TEXTURE_2D);
  if (lit) glEnable(GL_LIGHTING);
  return strips;
}
