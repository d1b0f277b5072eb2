// Models: triangle meshes read from ".jm" files, one or more parts that
// each share one material, optionally skinned to up to kMaxBones bones.
#pragma once
#include <memory>
#include <string>
#include <vector>

// The skinning shaders hold ten bones; a model may not use more.
constexpr int kMaxBones = 10;

// Shininess values with a meaning of their own.
constexpr float kShininessEnvironment = -1;  // drawn in the environment pass
constexpr float kShininessSelfLit = -2;      // lit by its own colour

struct ModelPart {
  std::string name;  // the file it was read from
  bool environment = false;  // shininess -1
  unsigned display_list = 0;  // the renderer's; 0 = none yet
  int vertex_count = 0;
  int face_count = 0;
  int bone_count = 0;  // bones the file declares; 0 = rigid
  float colour[4] = {1, 1, 1, 1};  // specular colour and alpha
  float shininess = 32;
  // v x 3 each: the bind pose as read, and the tangents worked out from it.
  std::vector<float> positions, normals, tangents;
  // Skinned parts: the posed copies that CPU skinning writes (v x 3 each).
  std::vector<float> posed_positions, posed_normals, posed_tangents;
  std::vector<float> texcoords;  // v x 2; v stored as 1 - the file's
  std::vector<float> weights;    // v x 4 (skinned parts), summing to 1
  std::vector<int> bones;        // v x 4 bone indices, below bone_count
  std::vector<int> faces;        // f x 3 vertex indices, below vertex_count

  bool skinned() const { return bone_count > 0; }
  // What to draw from: the posed copy of a skinned part, else the bind pose.
  const std::vector<float>& drawn_positions() const { return skinned() ? posed_positions : positions; }
  const std::vector<float>& drawn_normals() const { return skinned() ? posed_normals : normals; }
  const std::vector<float>& drawn_tangents() const { return skinned() ? posed_tangents : tangents; }
};

struct Model {
  std::string name;  // as asked for
  unsigned id = 0;   // the cache's handle, from 1
  int stamp = 0;     // generation of the last request
  std::vector<ModelPart> parts;
  float lod_distance = 0;  // 2^k for a "_lod" variant, 0 for the base
  // The base model's variants, in increasing LOD distance.
  std::vector<std::unique_ptr<Model>> lods;

  bool has_environment_part() const;
};

// Bone transforms for one drawing: bone b moves a point p of the bind pose
// to R_b (p - c_b) + t_b. Rotations are row-major 3 x 3: rotations[9b + 3i + j]
// is row i, column j (the columns are the images of the model's axes).
struct BonePose {
  int count = 0;
  const float* centres = nullptr;       // 3 per bone
  const float* translations = nullptr;  // 3 per bone
  const float* rotations = nullptr;     // 9 per bone
};
