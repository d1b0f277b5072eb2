// Meshes for ".jm" model files: parts built vertex by vertex (or from the
// shapes in mesh_shapes.h), written as JM2 text, and gzip for shipping them
// compressed. Used for the statues and, with bone weights, for the bikes
// and riders.
#pragma once
#include <array>
#include <string>
#include <vector>

struct JmVertex {
  std::array<float, 3> position{}, normal{0, 1, 0};
  std::array<float, 2> uv{};      // v up the picture, as the file stores it
  std::vector<float> weights;     // one per bone of a skinned model
};

// One material: shininess >= 0 is a specular exponent with that specular
// colour; -1 an environment-mapped part drawn at `alpha` of its colour; -2 a
// part lit by its own colour.
struct JmPart {
  float shininess = 32;
  float alpha = 1;
  std::array<float, 3> specular{1, 1, 1};
  std::vector<JmVertex> vertices;
  std::vector<std::array<int, 3>> faces;  // counter-clockwise seen from outside

  int add(const JmVertex& v) {
    vertices.push_back(v);
    return static_cast<int>(vertices.size()) - 1;
  }
  void triangle(int a, int b, int c) { faces.push_back({a, b, c}); }
  void quad(int a, int b, int c, int d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }
  // Appends another part's vertices and faces.
  void append(const JmPart& other);
  // The same faces again, wound the other way with the normals turned:
  // cloth and thin plates seen from both sides.
  void add_back_faces();
};

// A 3 x 4 placement: rows of rotation, then the translation column.
struct JmTransform {
  float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  static JmTransform translate(float x, float y, float z);
  static JmTransform rotate_x(float radians);
  static JmTransform rotate_y(float radians);
  static JmTransform rotate_z(float radians);
  static JmTransform scale(float x, float y, float z);
  JmTransform then(const JmTransform& next) const;  // this first, then next
};
// Moves a part's positions and turns its normals (renormalised).
void jm_transform(JmPart& part, const JmTransform& t);

// JM2 text of the parts; `bones` weights a vertex (0 for rigid models).
std::string jm_text(const std::vector<JmPart>& parts, int bones = 0, const char* skeleton = "rigid");

// The bytes gzip-compressed, the same for the same input (no time stamp,
// no name).
std::string gzip_bytes(const std::string& bytes);
