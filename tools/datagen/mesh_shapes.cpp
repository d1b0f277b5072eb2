/*
 * Builds the rounded box and the cylinder of mesh_shapes.h as JmParts, mapping each face's texture
 * rectangle over it. rounded_box lays a grid of points over each flat face, pushes each point onto
 * the rounded surface and triangulates the grid, then fixes every triangle's winding against its
 * vertex normals. cylinder rings its side with bottom and top vertex pairs and can close each end
 * with a fan.
 */
#include "tools/datagen/mesh_shapes.h"

#include <algorithm>
#include <cmath>

UvRect UvRect::pixels(int w, int h, int x0, int y0, int x1, int y1) {
  // Rows count from the top while v runs up, so y1 gives v0: pixels (0, 0)-(32, 16) of a 64 x 32
  // picture give u 0..0.5 and v 0.5..1.
  return {static_cast<float>(x0) / w, 1 - static_cast<float>(y1) / h, static_cast<float>(x1) / w,
          1 - static_cast<float>(y0) / h};
}

namespace {

// Sample positions along one side of half-length h: the flat middle as one
// span, each rounded end in `steps` spans spaced evenly along the arc.
std::vector<float> side_samples(float h, float r, int steps) {
  std::vector<float> s;
  const float inner = h - r;
  if (r <= 0 || steps < 1) return {-h, h};
  // With h = 1, r = 0.25 and steps = 2, this yields -1, -0.927, -0.75, 0.75, 0.927 and 1: 2·steps
  // + 2 samples, each end offset by r times the sine of evenly stepped angles.
  for (int k = steps; k >= 1; --k) s.push_back(-(inner + r * std::sin(k * 1.5707963f / steps)));
  s.push_back(-inner);
  s.push_back(inner);
  for (int k = 1; k <= steps; ++k) s.push_back(inner + r * std::sin(k * 1.5707963f / steps));
  return s;
}

}  // namespace

JmPart rounded_box(float sx, float sy, float sz, float radius, int steps, const UvRect faces[6]) {
  const float h[3] = {sx / 2, sy / 2, sz / 2};
  radius = std::min({radius, h[0], h[1], h[2]});
  // Per face: the axis it faces along, its sign, and the axes of u and v.
  struct Face {
    int axis, sign, u, v, u_sign, v_sign;
  } const kFaces[6] = {
      {0, 1, 2, 1, -1, 1}, {0, -1, 2, 1, 1, 1}, {1, 1, 0, 2, 1, -1},
      {1, -1, 0, 2, 1, 1}, {2, 1, 0, 1, 1, 1},  {2, -1, 0, 1, -1, 1},
  };
  JmPart part;
  for (int f = 0; f < 6; ++f) {
    const Face& F = kFaces[f];
    const std::vector<float> us = side_samples(h[F.u], radius, steps), vs = side_samples(h[F.v], radius, steps);
    const int nu = static_cast<int>(us.size()), nv = static_cast<int>(vs.size());
    const int base = static_cast<int>(part.vertices.size());
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i) {
        float q[3];
        q[F.axis] = F.sign * h[F.axis];
        q[F.u] = F.u_sign * us[i];
        q[F.v] = F.v_sign * vs[j];
        // Onto the rounded box: the nearest point of the inner box plus the
        // radius along the way out to q.
        float c[3], d[3], l = 0;
        // On a face's flat middle the offset d is just radius along the face axis, so the point
        // stays put; near an edge d also leans sideways, and the point moves onto the rounding.
        for (int k = 0; k < 3; ++k) {
          const float inner = h[k] - radius;
          c[k] = std::clamp(q[k], -inner, inner);
          d[k] = q[k] - c[k];
          l += d[k] * d[k];
        }
        l = std::sqrt(l);
        JmVertex v;
        for (int k = 0; k < 3; ++k) {
          // l is zero only when radius is 0: the sharp box then keeps q and takes the face's own
          // axis as the normal.
          v.normal[k] = l > 0 ? d[k] / l : (k == F.axis ? static_cast<float>(F.sign) : 0.0f);
          v.position[k] = radius > 0 && l > 0 ? c[k] + radius * d[k] / l : q[k];
        }
        // a and b give the sample's place across the unprojected face, from 0 to 1, so each
        // rounded strip takes the outer r / (2h) of the face's picture.
        const float a = (us[i] + h[F.u]) / (2 * h[F.u]), b = (vs[j] + h[F.v]) / (2 * h[F.v]);
        v.uv = {faces[f].u0 + (faces[f].u1 - faces[f].u0) * a, faces[f].v0 + (faces[f].v1 - faces[f].v0) * b};
        part.add(v);
      }
    for (int j = 0; j + 1 < nv; ++j)
      for (int i = 0; i + 1 < nu; ++i) {
        const int a = base + j * nu + i;
        part.quad(a, a + 1, a + nu + 1, a + nu);
      }
  }
  // Some faces' (u, v) run clockwise seen from outside: wind every face
  // so its corners turn counter-clockwise about the outward normal.
  for (auto& tri : part.faces) {
    const auto& p0 = part.vertices[tri[0]].position;
    const auto& p1 = part.vertices[tri[1]].position;
    const auto& p2 = part.vertices[tri[2]].position;
    const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    float out[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) out[k] = part.vertices[tri[0]].normal[k] + part.vertices[tri[1]].normal[k] + part.vertices[tri[2]].normal[k];
    // The cross product of two edges gives the triangle's facing; when it opposes the sum of the
    // vertex normals, swapping two corners turns the triangle round.
    if (n[0] * out[0] + n[1] * out[1] + n[2] * out[2] < 0) std::swap(tri[1], tri[2]);
  }
  return part;
}

JmPart cylinder(float radius, float length, int segments, const UvRect& side, bool caps, const UvRect& cap) {
  JmPart part;
  // There are segments + 1 columns: the first and last share a position but carry u0 and u1, so
  // the picture never wraps back across one strip.
  for (int i = 0; i <= segments; ++i) {
    const float a = 6.2831853f * i / segments, c = std::cos(a), s = std::sin(a);
    const float u = side.u0 + (side.u1 - side.u0) * i / segments;
    JmVertex bottom, top;
    bottom.position = {radius * c, 0, radius * s};
    top.position = {radius * c, length, radius * s};
    bottom.normal = top.normal = {c, 0, s};
    bottom.uv = {u, side.v0};
    top.uv = {u, side.v1};
    part.add(bottom);
    part.add(top);
  }
  // Bottom vertices sit at even indices and top ones at odd, so this order runs counter-clockwise
  // seen from outside.
  for (int i = 0; i < segments; ++i) part.quad(2 * i, 2 * i + 1, 2 * i + 3, 2 * i + 2);
  if (caps) {
    for (int end = 0; end < 2; ++end) {
      JmVertex centre;
      centre.position = {0, end ? length : 0, 0};
      centre.normal = {0, end ? 1.0f : -1.0f, 0};
      centre.uv = {(cap.u0 + cap.u1) / 2, (cap.v0 + cap.v1) / 2};
      const int c0 = part.add(centre);
      for (int i = 0; i <= segments; ++i) {
        const float a = 6.2831853f * i / segments;
        JmVertex v = centre;
        v.position[0] = radius * std::cos(a);
        v.position[2] = radius * std::sin(a);
        v.uv = {centre.uv[0] + (cap.u1 - cap.u0) / 2 * std::cos(a), centre.uv[1] + (cap.v1 - cap.v0) / 2 * std::sin(a)};
        part.add(v);
      }
      for (int i = 0; i < segments; ++i) {
        // The top fan runs opposite to the bottom's, so each cap faces out: +y on top and -y
        // below.
        if (end) {
          part.triangle(c0, c0 + i + 2, c0 + i + 1);
        } else {
          part.triangle(c0, c0 + i + 1, c0 + i + 2);
        }
      }
    }
  }
  return part;
}
