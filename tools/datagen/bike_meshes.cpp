/*
 * Builds triangle meshes for bike parts: tubes swept along a path, lofted sections, flat plates
 * cut from a 2D outline, curved strips, ellipsoids and knobbly tyres, plus helpers that mirror,
 * edit or skin a finished part. Most generators first lay vertices out as a grid, one row per path
 * point or ring, then join neighbouring rows with quads, then call fix_winding so each face agrees
 * with its vertex normals. Sample counts pass through points_around, which reads a file-wide
 * divisor that a CoarseShapes object sets for its lifetime and restores on destruction, so these
 * objects must be destroyed in reverse order of creation.
 */
#include "tools/datagen/bike_meshes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr float kTau = 6.2831853f;

float dot3(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P3 cross3(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// Returns the fallback when the length is near zero, for example for the zero-length step between
// two repeated path points.
P3 unit3(P3 a, P3 fallback = {0, 1, 0}) {
  const float l = std::sqrt(dot3(a, a));
  return l > 1e-9f ? a * (1 / l) : fallback;
}

JmVertex vertex(P3 p, P3 n, float u, float v) {
  JmVertex out;
  out.position = {p.x, p.y, p.z};
  out.normal = {n.x, n.y, n.z};
  out.uv = {u, v};
  return out;
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Winds every face counter-clockwise about its vertices' mean normal.
void fix_winding(JmPart& part, size_t first_face) {
  for (size_t i = first_face; i < part.faces.size(); ++i) {
    auto& f = part.faces[i];
    const auto& a = part.vertices[f[0]], &b = part.vertices[f[1]], &c = part.vertices[f[2]];
    const P3 pa{a.position[0], a.position[1], a.position[2]}, pb{b.position[0], b.position[1], b.position[2]},
        pc{c.position[0], c.position[1], c.position[2]};
    const P3 n = cross3(pb - pa, pc - pa);
    const P3 m{a.normal[0] + b.normal[0] + c.normal[0], a.normal[1] + b.normal[1] + c.normal[1],
               a.normal[2] + b.normal[2] + c.normal[2]};
    if (dot3(n, m) < 0) std::swap(f[1], f[2]);
  }
}

// Ear clipping of a simple polygon given counter-clockwise.
std::vector<std::array<int, 3>> triangulate(const std::vector<std::array<float, 2>>& poly) {
  std::vector<int> idx(poly.size());
  for (size_t i = 0; i < poly.size(); ++i) idx[i] = static_cast<int>(i);
  auto area = [&](int a, int b, int c) {
    return (poly[b][0] - poly[a][0]) * (poly[c][1] - poly[a][1]) - (poly[c][0] - poly[a][0]) * (poly[b][1] - poly[a][1]);
  };
  float total = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const auto& p = poly[i];
    const auto& q = poly[(i + 1) % poly.size()];
    total += p[0] * q[1] - q[0] * p[1];
  }
  if (total < 0) std::reverse(idx.begin(), idx.end());
  std::vector<std::array<int, 3>> out;
  int guard = 0;
  // The guard bounds the outer loop; if no ear can be clipped, the loop stops with the triangles
  // found so far.
  while (idx.size() > 3 && guard++ < 10000) {
    bool clipped = false;
    for (size_t i = 0; i < idx.size(); ++i) {
      const int a = idx[(i + idx.size() - 1) % idx.size()], b = idx[i], c = idx[(i + 1) % idx.size()];
      // A corner with zero or negative area is reflex or collinear and cannot be an ear.
      if (area(a, b, c) <= 0) continue;
      bool inside = false;
      for (int j : idx) {
        if (j == a || j == b || j == c) continue;
        // The tests use >= 0, so a vertex lying on an ear's edge also blocks that ear.
        if (area(a, b, j) >= 0 && area(b, c, j) >= 0 && area(c, a, j) >= 0) {
          inside = true;
          break;
        }
      }
      if (inside) continue;
      out.push_back({a, b, c});
      // Removes the ear's middle vertex, then restarts the scan from the first index.
      idx.erase(idx.begin() + static_cast<long>(i));
      clipped = true;
      break;
    }
    if (!clipped) break;
  }
  if (idx.size() == 3) out.push_back({idx[0], idx[1], idx[2]});
  return out;
}

}  // namespace

namespace {
// Shared divisor for sample counts; 1 means full detail.
int g_divisor = 1;
}  // namespace

// Clamps the divisor to at least 1, so zero or a negative value cannot divide by zero in
// points_around.
CoarseShapes::CoarseShapes(int divisor) : previous_(g_divisor) { g_divisor = std::max(divisor, 1); }
CoarseShapes::~CoarseShapes() { g_divisor = previous_; }

bool shapes_coarse() { return g_divisor > 1; }

// The result is never above wanted and never below min(wanted, least). For example, wanted 24,
// least 3 and divisor 4 gives max(3, 6) = 6, while wanted 8 with the same values gives max(3, 2) =
// 3.
int points_around(int wanted, int least) { return std::max(std::min(wanted, least), wanted / g_divisor); }

JmPart tube(const std::vector<P3>& points, const std::vector<float>& radii, int sides_wanted, const UvRect& uv,
            bool caps) {
  JmPart part;
  const int sides = points_around(sides_wanted, 3);
  const size_t n = points.size();
  if (n < 2) return part;
  // One radius serves every point; otherwise each point takes its own radius, and the last radius
  // is repeated when there are fewer radii than points.
  auto radius = [&](size_t i) { return radii.size() == 1 ? radii[0] : radii[std::min(i, radii.size() - 1)]; };
  // Parallel transport of a frame along the path, so the tube does not twist.
  std::vector<P3> tangent(n);
  for (size_t i = 0; i < n; ++i) {
    // Central difference inside the path and one-sided differences at its two ends.
    const P3 a = points[i > 0 ? i - 1 : 0], b = points[std::min(i + 1, n - 1)];
    tangent[i] = unit3(b - a);
  }
  // The starting normal is perpendicular to the first tangent; the x axis replaces y when the
  // tangent is near vertical, where crossing with y would be degenerate.
  P3 normal = std::fabs(tangent[0].y) < 0.9f ? unit3(cross3(tangent[0], {0, 1, 0})) : unit3(cross3(tangent[0], {1, 0, 0}));
  float along = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) {
      // Projects the previous normal onto the plane across the new tangent; if that collapses, the
      // previous normal is kept.
      normal = unit3(normal - tangent[i] * dot3(normal, tangent[i]), normal);
      const P3 d = points[i] - points[i - 1];
      // The arc length drives v, which wraps every 2 units: at 3 units along, v sits halfway
      // between v0 and v1.
      along += std::sqrt(dot3(d, d));
    }
    const P3 binormal = cross3(tangent[i], normal);
    // Each ring has sides+1 vertices; the last sits at the same position as the first but with u =
    // u1, so the texture has a seam.
    for (int s = 0; s <= sides; ++s) {
      const float a = kTau * s / sides;
      const P3 out = normal * std::cos(a) + binormal * std::sin(a);
      part.add(vertex(points[i] + out * radius(i), out, lerp(uv.u0, uv.u1, float(s) / sides),
                      lerp(uv.v0, uv.v1, std::fmod(along, 2.0f) / 2)));
    }
  }
  for (size_t i = 0; i + 1 < n; ++i)
    for (int s = 0; s < sides; ++s) {
      const int a = static_cast<int>(i) * (sides + 1) + s;
      part.quad(a, a + 1, a + sides + 2, a + sides + 1);
    }
  if (caps) {
    for (int end = 0; end < 2; ++end) {
      const size_t i = end ? n - 1 : 0;
      const P3 t = tangent[i] * (end ? 1.0f : -1.0f);
      const int centre = part.add(vertex(points[i], t, (uv.u0 + uv.u1) / 2, (uv.v0 + uv.v1) / 2));
      // Each cap copies its end ring into new vertices, so the flat cap normals set below leave
      // the side normals untouched; ring is centre + 1.
      const int ring = part.add(part.vertices[i * (sides + 1)]);
      for (int s = 1; s <= sides; ++s) part.add(part.vertices[i * (sides + 1) + s]);
      for (int s = 0; s <= sides; ++s) part.vertices[ring + s].normal = {t.x, t.y, t.z};
      for (int s = 0; s < sides; ++s) part.triangle(centre, ring + s, ring + s + 1);
    }
  }
  fix_winding(part, 0);
  return part;
}

JmPart loft(const std::vector<LoftSection>& sections, int around_wanted, const UvRect& side, float z0, float z1,
            float y0, float y1) {
  JmPart part;
  // A multiple of four keeps the corners of the squarer sections.
  const int around = std::max(4, points_around(around_wanted, 8) / 4 * 4);
  const size_t n = sections.size();
  auto point = [&](const LoftSection& s, int k) {
    const float a = kTau * k / around, c = std::cos(a), si = std::sin(a);
    // Superellipse exponent: squareness 2 gives e = 1, a plain ellipse, and larger values push the
    // points toward the corners; copysign keeps each quadrant's sign.
    const float e = 2 / s.squareness;
    const float px = std::copysign(std::pow(std::fabs(c), e), c), py = std::copysign(std::pow(std::fabs(si), e), si);
    return P3{s.x + s.half_width * px, s.y + s.half_height * py, s.z};
  };
  auto project = [&](P3 p) {
    // Planar mapping from z and y onto the side rectangle, with x ignored; this needs z1 != z0 and
    // y1 != y0.
    return std::array<float, 2>{lerp(side.u0, side.u1, (p.z - z0) / (z1 - z0)), lerp(side.v0, side.v1, (p.y - y0) / (y1 - y0))};
  };
  for (size_t i = 0; i < n; ++i)
    for (int k = 0; k <= around; ++k) {
      // k % around puts the closing vertex at the same position as k = 0.
      const P3 p = point(sections[i], k % around);
      // The normal from the neighbours around and along.
      const P3 around_d = point(sections[i], (k + 1) % around) - point(sections[i], (k + around - 1) % around);
      const LoftSection& prev = sections[i > 0 ? i - 1 : 0];
      const LoftSection& next = sections[std::min(i + 1, n - 1)];
      const P3 along_d = point(next, k % around) - point(prev, k % around);
      P3 nrm = unit3(cross3(around_d, along_d));
      const P3 centre{sections[i].x, sections[i].y, sections[i].z};
      // Flips the normal to point away from the section centre.
      if (dot3(nrm, p - centre) < 0) nrm = nrm * -1;
      const auto t = project(p);
      part.add(vertex(p, nrm, t[0], t[1]));
    }
  for (size_t i = 0; i + 1 < n; ++i)
    for (int k = 0; k < around; ++k) {
      const int a = static_cast<int>(i) * (around + 1) + k;
      part.quad(a, a + 1, a + around + 2, a + around + 1);
    }
  // The two ends closed flat.
  for (int end = 0; end < 2; ++end) {
    // The caps read the first and last section, so at least one section is needed.
    const LoftSection& s = sections[end ? n - 1 : 0];
    const P3 t{0, 0, end ? 1.0f : -1.0f};
    const P3 c{s.x, s.y, s.z};
    const auto tc = project(c);
    // Each cap adds its centre and then around+1 rim vertices, so the fan indices start at centre
    // + 1.
    const int centre = part.add(vertex(c, t, tc[0], tc[1]));
    for (int k = 0; k <= around; ++k) {
      const P3 p = point(s, k % around);
      const auto tp = project(p);
      part.add(vertex(p, t, tp[0], tp[1]));
    }
    for (int k = 0; k < around; ++k) part.triangle(centre, centre + 1 + k, centre + 2 + k);
  }
  fix_winding(part, 0);
  return part;
}

JmPart plate(const std::vector<std::array<float, 2>>& outline, float x, float thickness, const UvRect& face, float z0,
             float z1, float y0, float y1, const UvRect& edge) {
  JmPart part;
  const auto tris = triangulate(outline);
  // The plate stands in the plane at x and its thickness extends toward x = 0: with x = 0.1 the
  // back face lies at 0.1 - thickness.
  const float inward = x >= 0 ? -1.0f : 1.0f;
  for (int side = 0; side < 2; ++side) {
    const float px = x + (side ? inward * thickness : 0);
    const float nx = side ? inward : -inward;
    const int base = static_cast<int>(part.vertices.size());
    // Each outline point is a (z, y) pair, placed as position (px, y, z).
    for (const auto& o : outline)
      part.add(vertex({px, o[1], o[0]}, {nx, 0, 0}, lerp(face.u0, face.u1, (o[0] - z0) / (z1 - z0)),
                      lerp(face.v0, face.v1, (o[1] - y0) / (y1 - y0))));
    // Both faces reuse one triangulation; fix_winding later turns the back face over to match its
    // normal.
    for (const auto& t : tris) part.triangle(base + t[0], base + t[1], base + t[2]);
  }
  // The edge all round.
  const size_t n = outline.size();
  float cz = 0, cy = 0;
  // The mean of the outline points, used to turn each edge normal outward.
  for (const auto& o : outline) cz += o[0] / n, cy += o[1] / n;
  for (size_t i = 0; i < n; ++i) {
    const auto& a = outline[i];
    const auto& b = outline[(i + 1) % n];
    const P3 pa{x, a[1], a[0]}, pb{x, b[1], b[0]};
    // The edge normal lies in the plate's plane, perpendicular to the edge.
    P3 out = unit3(cross3(pb - pa, {1, 0, 0}));
    if (out.y * ((a[1] + b[1]) / 2 - cy) + out.z * ((a[0] + b[0]) / 2 - cz) < 0) out = out * -1;
    const float inner_x = x + inward * thickness;
    // Each edge gets four vertices of its own, so the edge is shaded flat.
    const int v0 = part.add(vertex(pa, out, edge.u0, edge.v0));
    const int v1 = part.add(vertex(pb, out, edge.u1, edge.v0));
    const int v2 = part.add(vertex({inner_x, b[1], b[0]}, out, edge.u1, edge.v1));
    const int v3 = part.add(vertex({inner_x, a[1], a[0]}, out, edge.u0, edge.v1));
    part.quad(v0, v1, v2, v3);
  }
  fix_winding(part, 0);
  return part;
}

JmPart strip(const std::vector<std::array<float, 2>>& path, const std::vector<float>& half_widths, float thickness,
             const UvRect& uv) {
  JmPart part;
  const size_t n = path.size();
  if (n < 2) return part;
  auto hw = [&](size_t i) { return half_widths.size() == 1 ? half_widths[0] : half_widths[std::min(i, half_widths.size() - 1)]; };
  std::vector<P3> normal(n);
  for (size_t i = 0; i < n; ++i) {
    const auto& a = path[i > 0 ? i - 1 : 0];
    const auto& b = path[std::min(i + 1, n - 1)];
    const P3 t = unit3({0, b[1] - a[1], b[0] - a[0]});
    // Rotates the (z, y) tangent by a quarter turn, so the strip's outward direction lies in the x
    // = 0 plane.
    normal[i] = {0, t.z, -t.y};  // the left of the direction of travel in (z, y)
  }
  // Outer face, inner face, each a grid across x with a slight crown.
  for (int face = 0; face < 2; ++face) {
    const int base = static_cast<int>(part.vertices.size());
    constexpr int kAcross = 6;
    for (size_t i = 0; i < n; ++i)
      for (int k = 0; k <= kAcross; ++k) {
        // With kAcross 6, s runs from -1 to 1 in seven columns across the width.
        const float s = -1 + 2.0f * k / kAcross;
        // The crown bulges along the normal by hw/4 at the centre line and by zero at both edges;
        // for example, hw 0.02 gives 0.005.
        const float crown = (1 - s * s) * hw(i) * 0.25f;
        const P3 centre{0, path[i][1], path[i][0]};
        P3 p = centre + normal[i] * (crown - (face ? thickness : 0));
        p.x = s * hw(i);
        // Tilting the normal toward x by s rounds the shading across the strip; the inner face's
        // normals are then reversed.
        P3 nrm = unit3(normal[i] + P3{s * 0.6f, 0, 0});
        if (face) nrm = nrm * -1;
        // v is spaced by point index, not by distance; n >= 2 keeps n - 1 from being zero.
        part.add(vertex(p, nrm, lerp(uv.u0, uv.u1, float(k) / kAcross), lerp(uv.v0, uv.v1, float(i) / (n - 1))));
      }
    for (size_t i = 0; i + 1 < n; ++i)
      for (int k = 0; k < kAcross; ++k) {
        const int a = base + static_cast<int>(i) * (kAcross + 1) + k;
        part.quad(a, a + 1, a + kAcross + 2, a + kAcross + 1);
      }
  }
  fix_winding(part, 0);
  return part;
}

JmPart ellipsoid(float rx, float ry, float rz, int rings_wanted, int sides_wanted, const UvRect& uv) {
  JmPart part;
  const int rings = points_around(rings_wanted, 4), sides = points_around(sides_wanted, 6);
  for (int r = 0; r <= rings; ++r) {
    // t runs from 0 at the +y pole to pi at the -y pole, so the first and last rows each collapse
    // to a single point.
    const float t = 3.14159265f * r / rings, st = std::sin(t), ct = std::cos(t);
    for (int s = 0; s <= sides; ++s) {
      const float a = kTau * s / sides;
      const P3 unit{st * std::cos(a), ct, st * std::sin(a)};
      const P3 p{unit.x * rx, unit.y * ry, unit.z * rz};
      // The gradient of the ellipsoid surface is p/r², which equals unit/r, so this is the true
      // surface normal rather than the scaled sphere normal.
      const P3 n = unit3({unit.x / rx, unit.y / ry, unit.z / rz}, unit);
      // v runs from v1 to v0, so the +y pole gets v1.
      part.add(vertex(p, n, lerp(uv.u0, uv.u1, float(s) / sides), lerp(uv.v1, uv.v0, float(r) / rings)));
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < sides; ++s) {
      const int a = r * (sides + 1) + s;
      part.quad(a, a + 1, a + sides + 2, a + sides + 1);
    }
  fix_winding(part, 0);
  return part;
}

// The tyre spins about the x axis. Its counts come straight from around and section, clamped to at
// least 8 and 2, so CoarseShapes has no effect here, and fix_winding is not called.
JmPart knobbly_tyre(float outer, float bead, float width, int knobs, float knob, const UvRect& rubber, int around,
                    int section) {
  JmPart part;
  // The carcass: a rounded section swept round the axle.
  const int kAround = std::max(around, 8), kSection = std::max(section, 2);
  const float carcass = outer - knob;
  for (int i = 0; i <= kAround; ++i) {
    const float a = kTau * i / kAround, ca = std::cos(a), sa = std::sin(a);
    for (int k = 0; k <= kSection; ++k) {
      const float t = -1.5707963f + 3.1415926f * k / kSection;  // round the section from bead to bead
      // At t = ±pi/2, the beads, cos is 0 and rr equals bead; at t = 0, rr is the full carcass
      // radius. The 0.6 power flattens the tread, and the max guards against a small negative cos
      // from rounding.
      const float rr = bead + (carcass - bead) * std::pow(std::max(std::cos(t), 0.0f), 0.6f);
      const float x = width / 2 * std::sin(t);
      const P3 p{x, rr * ca, rr * sa};
      const P3 n = unit3(P3{std::sin(t), std::cos(t) * ca, std::cos(t) * sa});
      // v repeats every 8 steps around.
      part.add(vertex(p, n, lerp(rubber.u0, rubber.u1, float(k) / kSection), lerp(rubber.v0, rubber.v1, float(i % 8) / 8)));
    }
  }
  for (int i = 0; i < kAround; ++i)
    for (int k = 0; k < kSection; ++k) {
      const int a = i * (kSection + 1) + k;
      part.quad(a, a + 1, a + kSection + 2, a + kSection + 1);
    }
  // Tread blocks: a centre row and two staggered shoulder rows.
  const UvRect f6[6] = {rubber, rubber, rubber, rubber, rubber, rubber};
  for (int i = 0; i < knobs; ++i) {
    const float a = kTau * (i + 0.5f) / knobs;
    // Even knobs add one centre block; odd knobs add two shoulder blocks at ±0.34 of the width,
    // set 0.08 of the width lower and tilted by 0.5 radians in opposite directions.
    const int row = i % 2;
    const float xs[2][2] = {{0.0f, 0.0f}, {-width * 0.34f, width * 0.34f}};
    for (int j = 0; j < (row ? 2 : 1); ++j) {
      const float x = xs[row][j];
      const float base = carcass - (row ? width * 0.08f : 0.0f);
      // The third size is 45% of the outer circumference's share for each knob.
      JmPart block = rounded_box(row ? width * 0.26f : width * 0.34f, knob * 1.6f, kTau * outer / knobs * 0.45f, 0, 0, f6);
      const float tilt = row ? (x > 0 ? -0.5f : 0.5f) : 0.0f;
      jm_transform(block, JmTransform::rotate_z(tilt)
                              .then(JmTransform::translate(x, base + knob * 0.2f, 0))
                              .then(JmTransform::rotate_x(a - 1.5707963f)));
      part.append(block);
    }
  }
  return part;
}

void map_vertices(JmPart& part, const std::function<void(JmVertex&)>& f) {
  for (JmVertex& v : part.vertices) f(v);
}

JmPart with_mirror(const JmPart& part) {
  JmPart out = part;
  JmPart m = part;
  // The copy is reflected through x = 0; the reflection reverses winding, so two indices are
  // swapped to restore it, and the original plus the mirror are returned.
  for (JmVertex& v : m.vertices) {
    v.position[0] = -v.position[0];
    v.normal[0] = -v.normal[0];
  }
  for (auto& f : m.faces) std::swap(f[1], f[2]);
  out.append(m);
  return out;
}

void weigh_all(JmPart& part, int bones, int bone) {
  for (JmVertex& v : part.vertices) {
    // Weights are resized to bones entries, all zero, and the whole weight goes to bone, which
    // must be less than bones.
    v.weights.assign(bones, 0.0f);
    v.weights[bone] = 1;
  }
}
