// The perspective projection of a view: the field of view is horizontal
// for screens up to 4:3; wider screens keep the vertical extent of 4:3
// and see more at the sides. The extents are kept for what draws in
// screen terms afterwards (lens flares, the title, 2D text).
#pragma once

struct ProjectionExtents {
  double tx = 0.75 * 4 / 3, ty = 0.75;  // half extents of the view at distance 1
  int width = 0, height = 0;             // viewport, pixels
  double near_plane = 0.25, far_plane = 5000;
};

// The extents for a viewport and a field of view in degrees, without GL.
// A viewport with no height is taken as 4:3.
ProjectionExtents projection_for(int width, int height, double fov_degrees, double near_plane, double far_plane);

// Sets the viewport and the projection matrix, the modelview to identity,
// and keeps the extents. The clip planes are the track lighting's (0.25
// and 5000 until a track sets others).
void scene_projection(int width, int height, double fov_degrees);
void set_clip_planes(double near_plane, double far_plane);
const ProjectionExtents& projection_extents();
