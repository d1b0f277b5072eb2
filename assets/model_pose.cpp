/*
 * Does on the CPU what skinning and environment shaders would otherwise do. model_skin_cpu
 * rewrites a skinned part's posed copies from its bind pose, its four kept bone weights and a
 * BonePose. model_environment_texcoords reads drawn_positions and drawn_normals, so for a skinned
 * part it reflects whatever pose model_skin_cpu last wrote.
 */
#include "assets/model_pose.h"

#include <cmath>

namespace {

// Row-major 3 x 3 matrix times vector: out[i] is row i dotted with v.
void rotate(const float* r, const float* v, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = r[3 * i] * v[0] + r[3 * i + 1] * v[1] + r[3 * i + 2] * v[2];
}

}  // namespace

bool model_skin_cpu(ModelPart& part, const BonePose& pose) {
  // A missing array or a bone count other than the part's changes nothing.
  if (!part.skinned() || pose.count != part.bone_count || !pose.centres || !pose.translations || !pose.rotations)
    return false;
  // Tangents are posed only when the posed copy has the bind pose's size.
  const bool tangents = part.posed_tangents.size() == part.tangents.size() && !part.tangents.empty();
  for (int i = 0; i < part.vertex_count; ++i) {
    const float* p = &part.positions[i * 3];
    const float* n = &part.normals[i * 3];
    float sp[3] = {0, 0, 0}, sn[3] = {0, 0, 0}, st[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      const float w = part.weights[i * 4 + k];
      // Slots left empty by keep_weights, or given zero weight, add nothing. Each bone index is
      // below bone_count, which equals pose.count here.
      if (!(w > 0)) continue;
      const int b = part.bones[i * 4 + k];
      const float* r = pose.rotations + 9 * b;
      const float* c = pose.centres + 3 * b;
      const float* t = pose.translations + 3 * b;
      const float d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
      float v[3];
      rotate(r, d, v);
      for (int j = 0; j < 3; ++j) sp[j] += w * (v[j] + t[j]);
      // Normals and tangents turn without the centre or translation; their blended sum is not
      // renormalised.
      rotate(r, n, v);
      for (int j = 0; j < 3; ++j) sn[j] += w * v[j];
      if (tangents) {
        rotate(r, &part.tangents[i * 3], v);
        for (int j = 0; j < 3; ++j) st[j] += w * v[j];
      }
    }
    for (int j = 0; j < 3; ++j) {
      part.posed_positions[i * 3 + j] = sp[j];
      part.posed_normals[i * 3 + j] = sn[j];
      if (tangents) part.posed_tangents[i * 3 + j] = st[j];
    }
  }
  return true;
}

void model_environment_texcoords(const ModelPart& part, const float eye[3], const float position[3],
                                 const float rotation[9], std::vector<float>& out) {
  // Each vertex starts at the map's centre, which a vertex skipped below keeps.
  out.assign(static_cast<size_t>(part.vertex_count) * 2, 0.5f);
  const std::vector<float>& pos = part.drawn_positions();
  const std::vector<float>& nor = part.drawn_normals();
  // The eye in the model's frame: the inverse (transpose) of the rotation.
  const float rel[3] = {eye[0] - position[0], eye[1] - position[1], eye[2] - position[2]};
  float e[3];
  for (int j = 0; j < 3; ++j) e[j] = rotation[j] * rel[0] + rotation[3 + j] * rel[1] + rotation[6 + j] * rel[2];
  constexpr double kTwoPi = 6.283185307179586;
  for (int i = 0; i < part.vertex_count; ++i) {
    const float* p = &pos[i * 3];
    const float* nv = &nor[i * 3];
    // The ray from the eye to the vertex, both in the model's frame.
    double d[3] = {p[0] - e[0], p[1] - e[1], p[2] - e[2]};
    double n[3] = {nv[0], nv[1], nv[2]};
    const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A zero normal stays zero, so that vertex's reflection is the ray itself.
    if (nl > 0)
      for (double& x : n) x /= nl;
    const double dn = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
    // r = d - 2 (d . n) n mirrors the ray about the unit normal.
    const float rm[3] = {static_cast<float>(d[0] - 2 * dn * n[0]), static_cast<float>(d[1] - 2 * dn * n[1]),
                         static_cast<float>(d[2] - 2 * dn * n[2])};
    float r[3];
    // Applying the rotation takes the reflection from the model's frame to world axes.
    rotate(rotation, rm, r);
    const double rl = std::sqrt(static_cast<double>(r[0]) * r[0] + static_cast<double>(r[1]) * r[1] +
                                static_cast<double>(r[2]) * r[2]);
    if (!(rl > 0)) continue;  // the eye on the vertex: the map's centre
    // Clamping keeps rounding from putting acos outside its domain.
    const double ry = std::fmax(-1.0, std::fmin(1.0, r[1] / rl));
    // The angle from straight up over 2 pi: up gives 0, the horizon 0.25 and straight down 0.5.
    const double rho = std::acos(ry) / kTwoPi;
    // A reflection straight up or down has no horizontal direction: the
    // centre and the rim are the same whichever one is taken.
    const double h = std::hypot(static_cast<double>(r[0]), static_cast<double>(r[2]));
    const double u = h > 0 ? r[0] / h : 1.0, w = h > 0 ? r[2] / h : 0.0;
    // For example, a reflection along (1, 0, 0) has ry 0, rho 0.25, u 1 and w 0, giving (0.75,
    // 0.5).
    out[i * 2] = static_cast<float>(rho * u + 0.5);
    out[i * 2 + 1] = static_cast<float>(rho * w + 0.5);
  }
}
