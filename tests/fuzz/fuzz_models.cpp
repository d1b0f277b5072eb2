// Model files: the input is a ".jm" file. A model that loads holds faces
// within its vertices, weights that sum to one on bones it has, and finite
// tangents; skinning it and mapping its reflections gives finite numbers.
#include <cmath>

#include "assets/model_file.h"
#include "assets/model_pose.h"
#include "tests/fuzz/fuzz_target.h"

namespace {
// Returns false at the first non-finite value; an empty vector counts as finite.
bool finite(const std::vector<float>& v) {
  for (float x : v)
    if (!std::isfinite(x)) return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModelParseResult r;
  if (!model_parse(std::string(reinterpret_cast<const char*>(data), size), "@fuzz.jm", r)) {
    // A refusal must leave no parts and must give a non-empty reason.
    fuzz_check(r.parts.empty() && !r.error.empty(), "a refused model says why and keeps nothing");
    return 0;
  }
  for (ModelPart& p : r.parts) {
    // The arrays are sized per vertex: three floats each for position, normal and tangent, two for
    // texcoords, and three indices per face.
    const size_t v = static_cast<size_t>(p.vertex_count);
    fuzz_check(p.positions.size() == v * 3 && p.normals.size() == v * 3 && p.tangents.size() == v * 3 &&
                   p.texcoords.size() == v * 2 && p.faces.size() == static_cast<size_t>(p.face_count) * 3,
               "a part holds its vertices and faces");
    for (int i : p.faces) fuzz_check(i >= 0 && i < p.vertex_count, "faces name the part's vertices");
    fuzz_check(finite(p.positions) && finite(p.normals) && finite(p.tangents) && finite(p.texcoords),
               "vertices are finite");
    fuzz_check(p.bone_count >= 0 && p.bone_count <= kMaxBones, "bones within the shaders' ten");
    // Unskinned parts skip the weight checks and CPU skinning.
    if (!p.skinned()) continue;
    // Each vertex has four bone slots, i * 4 to i * 4 + 3. Each slot must name a bone below
    // bone_count, and the four weights must sum to 1 within 1e-3.
    for (size_t i = 0; i < v; ++i) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) {
        fuzz_check(p.bones[i * 4 + k] >= 0 && p.bones[i * 4 + k] < p.bone_count, "weights name the part's bones");
        sum += p.weights[i * 4 + k];
      }
      fuzz_check(std::fabs(sum - 1) < 1e-3f, "weights sum to one");
    }
    // A pose for each bone: a centre at (b, 0, 0), a move of one along y, and an identity 3x3 turn
    // (ones at 0, 4 and 8). Sizing by kMaxBones fits any accepted count, and the finite inputs
    // mean non-finite output comes from the skinning itself.
    float centres[3 * kMaxBones] = {}, moves[3 * kMaxBones] = {}, turns[9 * kMaxBones] = {};
    for (int b = 0; b < p.bone_count; ++b) {
      centres[3 * b] = static_cast<float>(b);
      moves[3 * b + 1] = 1;
      turns[9 * b] = turns[9 * b + 4] = turns[9 * b + 8] = 1;
    }
    // The pose covers exactly the part's own bone count, so skinning must accept it.
    fuzz_check(model_skin_cpu(p, {p.bone_count, centres, moves, turns}), "a pose of the part's bones skins it");
    fuzz_check(finite(p.posed_positions) && finite(p.posed_normals), "skinned vertices are finite");
  }
  // An eye at (3, 4, 5) looks at the origin with an identity rotation, and the reflection map must
  // give only finite coordinates.
  const float eye[3] = {3, 4, 5}, at[3] = {0, 0, 0}, same[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::vector<float> tc;
  model_environment_texcoords(r.parts[0], eye, at, same, tc);
  fuzz_check(finite(tc), "reflections map to finite coordinates");
  return 0;
}

void fuzz_seeds(const std::string& name, const std::string& bytes, std::vector<std::string>& inputs) {
  // Both plain and gzipped model files from the data are seeded as they are.
  if (fuzz_ends_with(name, ".jm") || fuzz_ends_with(name, ".jm.gz")) inputs.push_back(bytes);
  if (!name.empty()) return;
  // These two hand-written seeds, one with a JM1 header and one with a JM2 header, each end with
  // the face 0 1 2.
  inputs.push_back("JM1 3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 2\n");
  inputs.push_back(
      "JM2 2 arm\n-1 0.5 1 1 1 3 1\n1 0 0 0 1 0 0 0 1 0\n0 2 0 1 0 0 1 0 0 1\n0 0 3 0 0 1 0 1 1 1\n0 1 2\n");
}
