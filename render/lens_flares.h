// Lens flares: where a flare's source (the sun, or a bright point) shows
// bright sky on screen, its elements are added along the line through the
// centre of the view, fading out at the screen's edges.
#pragma once
#include <vector>

#include "render/camera_frame.h"
#include "render/projection.h"
#include "track/lighting.h"

// A depth-buffer value (0..1) as (z - near) / (far - near), z the eye
// distance. Planes that do not enclose a depth give 0.
double depth_to_linear(double depth, double near_plane, double far_plane);

// Where a flare's source lies on screen and how strongly it shows.
struct FlareSpot {
  bool in_view = false;
  double sx = 0, sy = 0;  // tangent units: -tx..tx, -ty..ty
  int px = 0, py = 0;     // window pixel, origin bottom left
  double eye_depth = 0;   // distance along the view of a point source
  double fade = 0;        // 0..1 by the distance from the screen's edges
};
FlareSpot flare_spot(const Flare& flare, const CameraFrame& camera, const ProjectionExtents& view);

// Whether a source whose pixel has this colour and linear depth shows: only
// bright sky (every channel above 223), and nothing nearer than the sky
// (a direction) or than the point itself (a point source).
bool flare_source_shows(const Flare& flare, const unsigned char rgb[3], double linear_depth, double eye_depth);

// Reads the frame at each source and adds the visible flares' elements.
// The modelview is left at identity; blending and texturing off.
void lens_flares_draw(const std::vector<Flare>& flares, const CameraFrame& camera);
