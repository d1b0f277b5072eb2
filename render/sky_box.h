// The sky: five textured faces of a cube centred on the eye (no floor),
// drawn first, without depth, so that everything else lies in front.
#pragma once
#include "track/lighting.h"

// Half the side of the cube: its corners lie 2886 * sqrt(3), about 4999
// feet, from the eye, inside the default far plane.
constexpr double kSkyBoxScale = 2886;

// The modelview holds the camera's rotation alone. The cube shrinks to stay
// inside a far plane nearer than the default. Leaves depth writes on,
// texturing off, the texture mode MODULATE and no texture bound. Counts
// one texture change per face bound.
void sky_box_draw(const Lighting& lighting, double far_plane);
// Half the side of the cube drawn inside a far plane.
double sky_box_half_side(double far_plane);
