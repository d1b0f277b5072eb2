// A small double-precision 3-vector for the contact geometry, with the
// conversions to and from the physics library's vectors and rotation
// matrices (plain doubles: the library is built for double precision).
#pragma once
#include <cmath>

struct Vec3 {
  double x = 0, y = 0, z = 0;
  double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(double s, Vec3 a) { return a * s; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length_squared(Vec3 a) { return dot(a, a); }
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline bool is_finite(Vec3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// The physics library's vectors are 4 wide (the last entry unused); its 3 x 3 rotations are
// stored row by row, 4 entries a row.
inline Vec3 vec3_of(const double* v) { return {v[0], v[1], v[2]}; }
inline Vec3 vec3_of(const float* v) { return {v[0], v[1], v[2]}; }
inline void store(Vec3 a, double* out) {
  out[0] = a.x;
  out[1] = a.y;
  out[2] = a.z;
}
// R v and R^T v.
inline Vec3 rotate(const double* r, Vec3 v) {
  return {r[0] * v.x + r[1] * v.y + r[2] * v.z, r[4] * v.x + r[5] * v.y + r[6] * v.z,
          r[8] * v.x + r[9] * v.y + r[10] * v.z};
}
inline Vec3 unrotate(const double* r, Vec3 v) {
  return {r[0] * v.x + r[4] * v.y + r[8] * v.z, r[1] * v.x + r[5] * v.y + r[9] * v.z,
          r[2] * v.x + r[6] * v.y + r[10] * v.z};
}
// Column k of R: the body's axis k in world coordinates.
inline Vec3 body_axis(const double* r, int k) { return {r[k], r[4 + k], r[8 + k]}; }

// A body's place and turn (three rows of four) hold only numbers: a NaN or
// an infinity from one bike must not reach the contacts of another.
inline bool finite_pose(const double* position, const double* rotation) {
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(position[k])) return false;
  for (int k = 0; k < 12; ++k)
    if (!std::isfinite(rotation[k])) return false;
  return true;
}
