#include "render/sky_box.h"

#include <cmath>

#include "render/gl_api.h"
#include "render/render_stats.h"
#include "render/state_check.h"

namespace {

struct SkyFaceCorners {
  SkyFace face;
  signed char corner[4][3];  // unit-cube corners, top left first, anticlockwise
};

// North is -z, east +x, south +z, west -x; each face seen from inside.
constexpr SkyFaceCorners kFaces[] = {
    {SkyNorth, {{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}}},
    {SkyEast, {{1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}}},
    {SkySouth, {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}}},
    {SkyWest, {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}}},
    {SkyUp, {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}}},
};

// The picture's outer texel row and column are left out, so that a face
// never samples its border (or the wrapped opposite edge) at the seams.
constexpr double kLo = 1.0 / 128, kHi = 127.0 / 128;
constexpr double kTexCoords[4][2] = {{kLo, kLo}, {kLo, kHi}, {kHi, kHi}, {kHi, kLo}};

}  // namespace

double sky_box_half_side(double far_plane) {
  // Its corners a little inside the plane.
  if (!(far_plane > 0) || kSkyBoxScale * std::sqrt(3.0) < far_plane) return kSkyBoxScale;
  return far_plane * 0.999 / std::sqrt(3.0);
}

void sky_box_draw(const Lighting& lighting, double far_plane) {
  const double half = sky_box_half_side(far_plane);
  DrawingCheck check("sky_box_draw");
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glColor4f(1, 1, 1, 1);
  for (const SkyFaceCorners& f : kFaces) {
    const TextureId texture = lighting.sky[f.face];
    glBindTexture(GL_TEXTURE_2D, texture);
    render_stats_add(kTextureChanges, 1);
    // A face without a picture would be drawn in the current colour over
    // the clear colour; leave the clear colour showing instead.
    if (!texture) continue;
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
      glTexCoord2d(kTexCoords[k][0], kTexCoords[k][1]);
      glVertex3d(f.corner[k][0] * half, f.corner[k][1] * half, f.corner[k][2] * half);
    }
    glEnd();
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
  glDepthMask(GL_TRUE);
}
