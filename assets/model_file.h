// The ".jm" model file: plain text, white space free.
//
//   JM1  v f, then v vertices (position x y z, normal x y z, texture u v),
//        then f faces of three vertex indices: one rigid part.
//   JM2  a bone count B and a word, then parts, each a header
//        "shininess a r g b v f", v vertices (as in JM1, followed by B
//        weights when B > 0) and f faces; parts go on until a header
//        cannot be read.
//
// Every count is bounded and every face index checked against the vertex
// count before the model is used, so a hostile file is refused with a
// message instead of costing memory or reading out of bounds.
#pragma once
#include <string>
#include <vector>

#include "assets/model.h"

// A file larger than this is no model (a detailed rider is some 400 KiB).
constexpr long kModelFileCap = 32L * 1024 * 1024;
constexpr int kModelMaxVertices = 1 << 20;
constexpr int kModelMaxFaces = 1 << 21;
// Coordinates, normals and texture coordinates beyond this are no model's.
constexpr float kModelMaxValue = 1e6f;

struct ModelParseResult {
  std::vector<ModelPart> parts;
  std::string error;        // why nothing usable was read
  bool refused = false;     // the file claims what no model may hold
  int discarded_parts = 0;  // damaged parts left out
};

// Parses a model's text; `name` names its parts and its messages. Shows
// "Warning: vertex with more than 4 bone influences in '<name>'" once per
// part that has such a vertex. Succeeds when at least one part was read.
bool model_parse(const std::string& text, const std::string& name, ModelParseResult& out);

// Reads and parses a model file through the data-file streams (".gz" and
// archive members included). False when it cannot be opened; after a
// message ("Refused '<name>': <why>" for a hostile file, "Error reading
// model '<name>': <why>" for a damaged one) when it cannot be used.
bool model_read(const std::string& name, std::vector<ModelPart>& parts);

// The tangents of a part from its positions and texture coordinates (the
// direction in which u grows across each face, summed at its corners).
void model_compute_tangents(ModelPart& part);
