// Shapes for the bike and rider models: tubes swept along a path (frame
// rails, pipes, bars, limbs), lofts through cross-sections (tank, seat,
// torso), flat plates cut to an outline (side panels, shrouds), bent strips
// (fenders), ellipsoids (helmet) and the knobbly tyre. Each takes the
// rectangle of its picture that it is painted from.
#pragma once
#include <functional>
#include <vector>

#include "tools/datagen/mesh_shapes.h"

struct P3 {
  float x = 0, y = 0, z = 0;
};
inline P3 operator+(P3 a, P3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline P3 operator-(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline P3 operator*(P3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline P3 mirror_x(P3 a) { return {-a.x, a.y, a.z}; }

// The distant variants of the models are the same shapes with fewer points
// around: while one of these lives, tubes, lofts and ellipsoids have
// 1/divisor of the points around that their callers ask for (never fewer
// than a tube, a loft or a ball needs to keep its outline).
class CoarseShapes {
 public:
  explicit CoarseShapes(int divisor);
  ~CoarseShapes();
  CoarseShapes(const CoarseShapes&) = delete;
  CoarseShapes& operator=(const CoarseShapes&) = delete;

 private:
  int previous_;
};
// The number of points around for a shape that asks for `wanted`, at
// least `least`, under the current divisor.
int points_around(int wanted, int least);
// Whether a CoarseShapes lives: small details (rounded edges, tread
// blocks) are left out.
bool shapes_coarse();

// A tube through the points with a radius at each (one radius for all when
// the list has one), `sides` around, painted from `uv` (u around, v along);
// closed at both ends with `caps`.
JmPart tube(const std::vector<P3>& points, const std::vector<float>& radii, int sides, const UvRect& uv,
            bool caps = true);

// A cross-section of a loft, across x and y at one z: centre height, half
// width and half height, and how square it is (2 round, higher squarer).
struct LoftSection {
  float z, y, half_width, half_height, squareness = 3;
  float x = 0;
};
// A closed body through the sections (in z order), `around` points each;
// its sides are painted from `side` projected from the side (u along z, v
// up), its top and bottom from the same.
JmPart loft(const std::vector<LoftSection>& sections, int around, const UvRect& side, float z0, float z1, float y0,
            float y1);

// A flat plate in the plane x = `x`, cut to an outline of (z, y) points
// (counter-clockwise seen from +x), `thickness` thick toward the bike's
// middle, painted on both faces from `face` by a side projection of the
// box z0..z1, y0..y1, its edges from `edge`.
JmPart plate(const std::vector<std::array<float, 2>>& outline, float x, float thickness, const UvRect& face,
             float z0, float z1, float y0, float y1, const UvRect& edge);

// A strip of `half_width` each side of x = 0 bent along a path of (z, y)
// points, `thickness` thick (to the path's left going along it): fenders.
JmPart strip(const std::vector<std::array<float, 2>>& path, const std::vector<float>& half_widths, float thickness,
             const UvRect& uv);

// An ellipsoid of radii rx, ry, rz at the origin, `rings` x `sides`.
JmPart ellipsoid(float rx, float ry, float rz, int rings, int sides, const UvRect& uv);

// A tyre centred on the origin with its axle along x: the carcass of
// outer radius `outer` and width `width`, down to `bead` at the rim, with
// `knobs` rows of tread blocks around it standing `knob` proud.
// `around` x `section` segments for the carcass (fewer for a distant variant).
JmPart knobbly_tyre(float outer, float bead, float width, int knobs, float knob, const UvRect& rubber, int around = 48,
                    int section = 10);

// Every vertex through f (position and normal together).
void map_vertices(JmPart& part, const std::function<void(JmVertex&)>& f);
// The part and its mirror image across x = 0 (faces rewound).
JmPart with_mirror(const JmPart& part);
// All weights of a part set: one weight per bone of `bones`.
void weigh_all(JmPart& part, int bones, int bone);
