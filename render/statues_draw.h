// The statues of the track (start gates, hay bales, tuff blocks, tents):
// a lit pass with their textures and maps, then an additive pass of the
// environment-mapped parts of those that reflect.
#pragma once
#include <vector>

#include "track/statues.h"

struct Lighting;

// Whether distance hides a statue: only at a Model Geometric Detail of 10
// or less, farther than 20 * detail^2 feet.
bool statue_hidden_by_distance(double model_detail, double distance_squared);

// Whether a statue that turns to the viewer does so at this eye distance:
// it has a face distance and, measured like the model's level of detail
// (bias and scale), the eye is beyond it.
bool statue_faces_viewer(float face_distance, double eye_distance, double lod_bias, double lod_scale);

// The rotation (row-major, its columns the model's axes) that turns a
// model's +z horizontally towards the eye; false (nothing written) when
// the eye is straight above or below the statue.
bool statue_facing_rotation(const float statue[3], const double eye[3], float rotation[9]);

// Both passes over every statue in order, from the eye. The modelview holds
// the camera; light 0 and the fog are set. Statues that turn to the viewer
// keep their turned rotation in the renderer (the track's statues, which
// the collisions read, are not changed). Leaves blending, lighting and
// texturing off and shader slot 0.
void statues_draw(const std::vector<Statue>& statues, const Lighting& lighting, const double eye[3]);
