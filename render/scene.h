// One frame of the world from a camera. What the world holds (sky, ground,
// statues, bikes, billboards, flares) is drawn here in that order as each
// part comes; today the frame is the sky's clear colour.
#pragma once
#include "render/camera_frame.h"

// Leaves the modelview at identity, the depth test function ALWAYS, fog off
// and shader slot 0, so that overlays can follow.
void scene_render(const CameraFrame& camera);
