// A model part as a POV-Ray "mesh2", for the track editor's scene export.
#pragma once
#include "assets/model.h"

struct DataFile;

// Writes the part's vertices, normals, texture coordinates (as stored) and
// faces.
void model_write_pov(const ModelPart& part, DataFile* out);
