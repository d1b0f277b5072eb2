// Shapes for the generated models, each a JmPart in its own coordinates
// with texture coordinates in a given rectangle of its picture.
#pragma once
#include "tools/datagen/jm_writer.h"

// A rectangle of a picture in texture coordinates (v up the picture).
struct UvRect {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  // From pixel corners of a w x h picture whose rows are counted from the top.
  static UvRect pixels(int w, int h, int x0, int y0, int x1, int y1);
};

// A box of size sx x sy x sz centred on the origin whose edges are rounded
// by `radius` (0 for sharp edges) in `steps` segments. Faces in the order
// +x, -x, +y, -y, +z, -z; each face's picture runs with u along the first
// of its other axes as seen from outside and v up (or towards -z on +y).
JmPart rounded_box(float sx, float sy, float sz, float radius, int steps, const UvRect faces[6]);

// A tube of `radius` along y from 0 to `length` in `segments` sides, the
// picture wrapped once around; with `caps`, closed at both ends.
JmPart cylinder(float radius, float length, int segments, const UvRect& side, bool caps = false,
                const UvRect& cap = {});
