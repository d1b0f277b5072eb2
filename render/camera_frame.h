// Where a view is seen from: the eye, the camera's axes in world
// coordinates (right, up and backward: it looks along -backward) and the
// field of view. Every view of the world is drawn from one.
#pragma once

struct CameraFrame {
  double position[3] = {0, 0, 0};
  // axes[0] right, axes[1] up, axes[2] backward.
  double axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double fov = 90;    // degrees, horizontal up to 4:3
  int own_slot = -1;  // the bike the camera rides on, or -1
};

// The GL modelview of the camera (column-major 4 x 4): the axes as the
// rotation's rows, then a translation by -position.
void camera_modelview(const CameraFrame& camera, double m[16]);
