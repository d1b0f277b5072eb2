// What the CPU does for a model when shader programs do not: skinning a
// part into its posed copy, and the texture coordinates of the
// environment map for each vertex.
#pragma once
#include <vector>

#include "assets/model.h"

// Moves every vertex of a skinned part by its bone weights: position
// = sum w (R_b (p - c_b) + t_b), normal = sum w R_b n, tangent = sum w R_b t,
// into the posed copies. False, doing nothing, when the pose does not have
// the part's bone count.
bool model_skin_cpu(ModelPart& part, const BonePose& pose);

// The angular environment map's coordinates of each vertex (2 per vertex):
// the view ray from `eye` (world) to the vertex, reflected about its
// normal, turned into world axes; straight up maps to the centre (0.5,
// 0.5), the horizon to radius 0.25, straight down to the rim. `position`
// and `rotation` (row-major, columns the model's axes) place the model.
void model_environment_texcoords(const ModelPart& part, const float eye[3], const float position[3],
                                 const float rotation[9], std::vector<float>& out);
