// One frame of the world from a camera: the sky box, the ground, the
// statues, the billboards and the lens flares, in that order, under the
// track's sun and fog. Bikes and riders join as their drawing comes.
#pragma once
#include "render/camera_frame.h"

struct Lighting;

struct SceneOptions {
  // "--fugly": the clear colour for a sky, no sky box.
  bool fugly = false;
};
SceneOptions& scene_options();

// Leaves the modelview at identity, the depth test function ALWAYS, fog off
// and shader slot 0, so that overlays can follow.
void scene_render(const CameraFrame& camera);

// The clip planes a frame uses from a track's lighting: its own when they
// enclose a depth range (near above 0, far beyond near), else 0.25 and
// 5000.
void scene_clip_planes(const Lighting& lighting, double* near_plane, double* far_plane);

// Sun, ambient and fog from the lighting. The fog density is always set
// (0 for clear air): the model programs fog by it whether or not GL's fog
// is on.
void scene_lighting(const Lighting& lighting);

// How much of a demo ghost shows at a distance from the rider with a
// Ghost Fade Distance f: nothing within f/2, fully from f on. A fade
// distance of 0 or less fades nothing.
double ghost_alpha(double distance, double fade_distance);
