/*
 * Turns a viewport size and a field of view into perspective extents and loads them into GL,
 * keeping the last extents and the clip planes in file-level state. set_clip_planes only changes
 * the planes that the next scene_projection uses. projection_extents returns what the last
 * scene_projection computed, or the struct's defaults before any call.
 */
#include "render/projection.h"

#include <cmath>

#include "render/gl_api.h"

namespace {
ProjectionExtents g_extents;
double g_near = 0.25, g_far = 5000;
}  // namespace

ProjectionExtents projection_for(int width, int height, double fov_degrees, double near_plane, double far_plane) {
  ProjectionExtents e;
  e.width = width > 0 ? width : 0;
  e.height = height > 0 ? height : 0;
  e.near_plane = near_plane;
  e.far_plane = far_plane;
  // A viewport with either side at 0 or less is given the 4:3 aspect.
  double aspect = e.height > 0 && e.width > 0 ? static_cast<double>(e.width) / e.height : 4.0 / 3;
  // A field of view read from a file could be anything; tan() must stay finite.
  if (!(fov_degrees >= 1)) fov_degrees = fov_degrees < 1 ? 1 : 90;
  if (fov_degrees > 179) fov_degrees = 179;
  // After the clamps, a NaN field of view has become 90 and any other lies in 1..179, so t =
  // tan(fov/2) is finite and positive; 90 degrees gives t = 1.
  double t = std::tan(fov_degrees * M_PI / 360);
  // At exactly 4:3 both branches agree. With t = 1 and 16:9, ty = 0.75 and tx = 0.75 * 16/9, about
  // 1.33; at 1:1, tx = 1 and ty = 1.
  if (aspect > 4.0 / 3) {
    e.ty = 0.75 * t;
    e.tx = e.ty * aspect;
  } else {
    e.tx = t;
    e.ty = e.tx / aspect;
  }
  return e;
}

void scene_projection(int width, int height, double fov_degrees) {
  g_extents = projection_for(width, height, fov_degrees, g_near, g_far);
  const ProjectionExtents& e = g_extents;
  glViewport(0, 0, e.width, e.height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The frustum's edges at the near plane are the unit-distance extents scaled by the near
  // distance.
  glFrustum(-e.near_plane * e.tx, e.near_plane * e.tx, -e.near_plane * e.ty, e.near_plane * e.ty, e.near_plane,
            e.far_plane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void set_clip_planes(double near_plane, double far_plane) {
  // A plane pair GL would refuse keeps the one before.
  if (!(near_plane > 0) || !(far_plane > near_plane)) return;
  g_near = near_plane;
  g_far = far_plane;
}

const ProjectionExtents& projection_extents() { return g_extents; }
