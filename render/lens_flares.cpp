/*
 * Projects each flare's source into the view, reads the finished frame's colour and depth at that
 * pixel to decide whether the source shows, and then adds the flare's textured elements as quads.
 * flare_spot turns a world point or a direction into tangent and pixel coordinates, with a fade
 * near the screen's edges. flare_source_shows judges the read-back pixel. lens_flares_draw runs
 * both for every flare before it draws anything. It changes GL state only when at least one flare
 * has a positive fade. The read-back needs the scene already in the frame.
 */
#include "render/lens_flares.h"

#include <algorithm>
#include <cmath>

#include "render/gl_api.h"
#include "render/render_stats.h"
#include "render/state_check.h"

namespace {
double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// How far within the edge band of width n a coordinate lies (1 outside it).
double edge_fade(double s, double t, double n) {
  // A zero, negative or NaN band width turns the fade off.
  if (!(n > 0)) return 1;
  // Near the low edge the fade rises from 0 at s = -t to 1 at s = n - t. For example, t = 1, n =
  // 0.03125 and s = -0.984375 give 0.015625 / 0.03125 = 0.5.
  if (s < n - t) return std::clamp((s + t) / n, 0.0, 1.0);
  // This is the mirror case: 1 at s = t - n, falling to 0 at s = t.
  if (s > t - n) return std::clamp((t - s) / n, 0.0, 1.0);
  return 1;
}
}  // namespace

double depth_to_linear(double d, double n, double f) {
  // Rejects planes not ordered 0 < n < f. The negated tests also catch NaN.
  if (!(f > n) || !(n > 0)) return 0;
  // Inverts the perspective depth mapping, so d = 0 gives z = n and d = 1 gives z = f. With n = 1,
  // f = 100 and d = 0.5, z = 100 / 50.5 ≈ 1.98, and the linear result is 0.98 / 99 ≈ 0.0099.
  const double z = n * f / (f - d * (f - n));
  return (z - n) / (f - n);
}

FlareSpot flare_spot(const Flare& flare, const CameraFrame& camera, const ProjectionExtents& view) {
  FlareSpot s;
  double v[3];
  // A source at infinity holds a direction, so the camera's position is not subtracted from it. A
  // point source is made relative to the camera.
  for (int i = 0; i < 3; ++i) v[i] = flare.at_infinity ? flare.where[i] : flare.where[i] - camera.position[i];
  const double ex = dot(camera.axes[0], v), ey = dot(camera.axes[1], v), ez = dot(camera.axes[2], v);
  const double tx = view.tx, ty = view.ty;
  // Rejects sources level with or behind the camera (the view looks along the negative third axis)
  // and sources outside the tangent extents. The negated comparisons also reject NaN.
  if (!(ez < 0) || !(std::fabs(ex) <= -ez * tx) || !(std::fabs(ey) <= -ez * ty)) return s;
  if (!(tx > 0) || !(ty > 0) || view.width <= 0 || view.height <= 0) return s;
  // Divides by the distance along the view. For example, ex = 1 and ez = -2 give sx = 0.5.
  s.sx = -ex / ez;
  s.sy = -ey / ez;
  // Maps -tx..tx to 0..width. sx equal to tx yields px == width, which the next test rejects.
  s.px = static_cast<int>(std::clamp((s.sx + tx) / (2 * tx), 0.0, 1.0) * view.width);
  s.py = static_cast<int>(std::clamp((s.sy + ty) / (2 * ty), 0.0, 1.0) * view.height);
  if (s.px < 0 || s.px >= view.width || s.py < 0 || s.py >= view.height) return s;
  s.in_view = true;
  s.eye_depth = -ez;
  // The fade band is 1/32 of the smaller extent. For tx = 1 and ty = 0.75, n is about 0.0234.
  const double n = std::min(tx, ty) / 32;
  // Whichever edge the source is nearest decides the fade.
  s.fade = std::min(edge_fade(s.sx, tx, n), edge_fade(s.sy, ty, n));
  return s;
}

bool flare_source_shows(const Flare& flare, const unsigned char rgb[3], double linear_depth, double eye_depth) {
  // Any channel at or below 223 means the pixel is not bright sky.
  if (rgb[0] <= 223 || rgb[1] <= 223 || rgb[2] <= 223) return false;
  // A direction shows only where whatever covers the pixel lies at least 0.4 of the way from the
  // near plane to the far plane.
  if (flare.at_infinity) return linear_depth >= 0.4;
  // A point's own depth on a fixed scale, as the sky box's far side.
  return linear_depth >= std::clamp((eye_depth - 0.25) * 0.00020001, 0.0, 1.0);
}

void lens_flares_draw(const std::vector<Flare>& flares, const CameraFrame& camera) {
  if (flares.empty()) return;
  DrawingCheck check("lens_flares_draw");
  const ProjectionExtents& view = projection_extents();
  std::vector<FlareSpot> spots(flares.size());
  bool any = false;
  // The first pass only reads the frame. Every source pixel is sampled before any element is
  // drawn, so one flare's quads cannot hide another's source.
  for (size_t k = 0; k < flares.size(); ++k) {
    FlareSpot s = flare_spot(flares[k], camera, view);
    if (s.in_view) {
      unsigned char rgb[3] = {0, 0, 0};
      // Reads in window coordinates with the origin at the bottom left, which matches px and py.
      glReadPixels(s.px, s.py, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
      float depth = 0;
      // Depth is read only for bright pixels. Dim pixels fail flare_source_shows on colour alone,
      // and depth stays 0 for them.
      if (rgb[0] > 223 && rgb[1] > 223 && rgb[2] > 223)
        glReadPixels(s.px, s.py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
      const double linear = depth_to_linear(depth, view.near_plane, view.far_plane);
      if (!flare_source_shows(flares[k], rgb, linear, s.eye_depth)) s.fade = 0;
    } else {
      s.fade = 0;
    }
    any = any || s.fade > 0;
    spots[k] = s;
  }
  // Returns before touching any GL state when no flare shows.
  if (!any) return;
  glMatrixMode(GL_MODELVIEW);
  // With an identity modelview, a vertex at depth -1 has x and y in the same tangent units as sx
  // and sy.
  glLoadIdentity();
  // Depth writes go off so the flares do not hide later drawing. The depth test itself is left as
  // it was.
  glDepthMask(GL_FALSE);
  glDisable(GL_LIGHTING);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Culling is the only setting saved and restored. The others are set to fixed values at the end.
  const GLboolean culling = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_CULL_FACE);
  for (size_t k = 0; k < flares.size(); ++k) {
    const FlareSpot& s = spots[k];
    if (!(s.fade > 0)) continue;
    const Flare& f = flares[k];
    // The clamp to 0..kMaxFlareElements keeps negative or oversized counts from indexing past the
    // elements.
    for (int e = 0; e < std::clamp(f.element_count, 0, kMaxFlareElements); ++e) {
      const FlareElement& el = f.elements[e];
      glBindTexture(GL_TEXTURE_2D, el.texture);
      render_stats_add(kTextureChanges, 1);
      const double a = el.position[0], b = el.position[1];
      // Places the element on the line through the screen centre: b runs along (sx, sy) and a
      // across it along (sy, -sx). With a = 0, b = 1 puts the element on the source, and b = -1
      // mirrors it through the centre.
      const double cx = b * s.sx + a * s.sy, cy = b * s.sy - a * s.sx;
      const double h = el.scale;
      // The fade scales the colour, not the alpha. Under SRC_ALPHA, ONE blending with alpha 1,
      // this dims the added light.
      glColor4d(el.colour[0] * s.fade, el.colour[1] * s.fade, el.colour[2] * s.fade, 1);
      glBegin(GL_QUADS);
      glTexCoord2d(0, 1);
      glVertex3d(cx - h, cy + h, -1);
      glTexCoord2d(0, 0);
      glVertex3d(cx - h, cy - h, -1);
      glTexCoord2d(1, 0);
      glVertex3d(cx + h, cy - h, -1);
      glTexCoord2d(1, 1);
      glVertex3d(cx + h, cy + h, -1);
      glEnd();
    }
  }
  if (culling) glEnable(GL_CULL_FACE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  // Leaves the over-blending function that model_draw's blending guard also restores.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_TRUE);
}
