/*
 * Turns a camera frame into GL's column-major view matrix.
 */
#include "render/camera_frame.h"

void camera_modelview(const CameraFrame& c, double m[16]) {
  for (int row = 0; row < 3; ++row) {
    double moved = 0;
    for (int col = 0; col < 3; ++col) {
      m[col * 4 + row] = c.axes[row][col];
      // Translation row r is minus axis r dotted with the eye, which carries the eye to the
      // origin.
      moved -= c.axes[row][col] * c.position[col];
    }
    m[12 + row] = moved;
    m[row * 4 + 3] = 0;
  }
  m[15] = 1;
}
