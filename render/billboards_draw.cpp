/*
 * Sorts and draws billboards back to front. billboards_sorted keys each drawable billboard by its
 * depth along the camera's backward axis, keeps those in front of the eye, and orders them with
 * radix_sort_by_key. billboards_look_ahead then pulls billboards of one texture together where
 * nothing between them overlaps on screen. billboards_draw emits one GL_QUADS batch per run of a
 * texture.
 */
#include "render/billboards_draw.h"

#include <cmath>

#include "render/gl_api.h"
#include "render/render_stats.h"
#include "render/state_check.h"

namespace {

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The key has 1024 steps per foot, offset by 2^24 so that depths down to -16384 ft stay
// non-negative. For example, along = -1 gives 16777216 - 1024 = 16776192.
double key_of(double along) { return std::floor(along * 1024 + 16777216); }

uint32_t clamp_key(double k) {
  // Negative keys and NaN fail this test and become 0; keys past 32 bits saturate.
  if (!(k >= 0)) return 0;  // NaN too
  if (k > 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(k);
}

// The billboard's ends, relative to the eye, on the ground plane.
struct Ends {
  double left_x, left_z, right_x, right_z;
};
// The half width is height * aspect / 2, spread along right from the centre. Only x and z,
// relative to the eye, are kept.
Ends ends_of(const Billboard& b, const double eye[3], const double right[3]) {
  const double half = b.height * b.aspect / 2;
  const double x = b.x - eye[0], z = b.z - eye[2];
  return {x - right[0] * half, z - right[2] * half, x + right[0] * half, z + right[2] * half};
}

double cross(double ux, double uz, double vx, double vz) { return ux * vz - uz * vx; }

// The two spans seen from the eye overlap when each one's right end lies past the other's left end
// in the same turning sense, found by the sign of the ground-plane cross product.
bool overlap(const Ends& b, const Ends& c) {
  return cross(b.right_x, b.right_z, c.left_x, c.left_z) < 0 && cross(c.right_x, c.right_z, b.left_x, b.left_z) < 0;
}

}  // namespace

uint32_t billboard_depth_key(const double z[3], const double point[3], double extra) {
  return clamp_key(key_of(dot(z, point) + extra));
}

void radix_sort_by_key(std::vector<uint32_t>& order, const std::vector<Billboard>& billboards) {
  std::vector<uint32_t> scratch(order.size());
  std::vector<uint32_t>* from = &order;
  std::vector<uint32_t>* to = &scratch;
  for (int shift = 0; shift < 32; shift += 8) {
    // Counts go one slot up, so after the prefix sum start[b] is where byte value b begins. The
    // scatter walks the input in order, which keeps equal keys stable.
    size_t start[257] = {};
    for (uint32_t i : *from) ++start[((billboards[i].sort_key >> shift) & 255) + 1];
    for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
    for (uint32_t i : *from) (*to)[start[(billboards[i].sort_key >> shift) & 255]++] = i;
    // After four swaps, from points at order again, so the last pass wrote there.
    std::swap(from, to);
  }
  // Four passes: the order is back in the first vector.
}

std::vector<uint32_t> billboards_sorted(std::vector<Billboard>& billboards, int roost_count, const double eye[3],
                                        const double z[3]) {
  std::vector<uint32_t> order;
  // A larger key is farther backward, so k < eye_key keeps only billboards ahead of the eye.
  const double eye_key = key_of(dot(z, eye));
  const size_t roost = roost_count > 0 ? static_cast<size_t>(roost_count) : 0;
  for (size_t i = 0; i < billboards.size(); ++i) {
    Billboard& b = billboards[i];
    // Skipped billboards keep whatever sort_key they had.
    if (!b.texture || b.colour[3] == 0) continue;
    const double p[3] = {b.x, b.y, b.z};
    // A roost clump's key moves toward the viewer by its width. For example, height 2 and aspect
    // 1.5 add 3 ft (3072 key steps). The in-front test then uses the shifted key too.
    const double extra = i < roost ? static_cast<double>(b.height) * b.aspect : 0;
    const double k = key_of(dot(z, p) + extra);
    b.sort_key = clamp_key(k);
    if (k < eye_key) order.push_back(static_cast<uint32_t>(i));
  }
  radix_sort_by_key(order, billboards);
  return order;
}

bool billboard_right(const double z[3], double right[3]) {
  // right = (z2, 0, -z0) / len lies flat and at right angles to z's ground direction. len is near
  // zero when the view is straight up or down.
  const double len = std::hypot(z[2], z[0]);
  if (!(len > 1e-12) || !std::isfinite(len)) return false;
  right[0] = z[2] / len;
  right[1] = 0;
  right[2] = -z[0] / len;
  return true;
}

void billboards_look_ahead(std::vector<uint32_t>& order, const std::vector<Billboard>& billboards,
                           const double eye[3], const double right[3], int lookahead) {
  if (lookahead <= 1) return;
  const size_t n = order.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    const TextureId texture = billboards[order[i]].texture;
    size_t s = 1;
    while (s < static_cast<size_t>(lookahead) && i + s < n && billboards[order[i + s]].texture != texture) ++s;
    if (s >= static_cast<size_t>(lookahead) || i + s >= n || s == 1) continue;
    const Ends c = ends_of(billboards[order[i + s]], eye, right);
    bool clear = true;
    for (size_t k = i + 1; k < i + s && clear; ++k) clear = !overlap(ends_of(billboards[order[k]], eye, right), c);
    if (!clear) continue;
    const uint32_t moved = order[i + s];
    // Shifts the ones in between back by one. For example, with lookahead 4, A B C A becomes A A B
    // C when neither B nor C overlaps the second A.
    for (size_t k = i + s; k > i + 1; --k) order[k] = order[k - 1];
    order[i + 1] = moved;
  }
}

int billboards_draw(std::vector<Billboard>& billboards, int roost_count, const double eye[3], const double z[3],
                    int lookahead) {
  DrawingCheck check("billboards_draw");
  std::vector<uint32_t> order = billboards_sorted(billboards, roost_count, eye, z);
  double right[3];
  // Returns 0 before touching any GL state.
  if (order.empty() || !billboard_right(z, right)) return 0;
  billboards_look_ahead(order, billboards, eye, right, lookahead);

  // The quads may face either way, so culling is off. With depth writes off, the quads still test
  // against the world but not against each other; the back-to-front order handles that.
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDepthMask(GL_FALSE);
  TextureId bound = 0;
  bool open = false;
  for (uint32_t i : order) {
    const Billboard& b = billboards[i];
    // A batch is ended and begun again only when the texture changes. Drawn billboards always have
    // a texture, so the first one always binds.
    if (b.texture != bound || !open) {
      if (open) glEnd();
      if (b.texture != bound) {
        glBindTexture(GL_TEXTURE_2D, b.texture);
        render_stats_add(kTextureChanges, 1);
        bound = b.texture;
      }
      glBegin(GL_QUADS);
      open = true;
    }
    const double half = b.height * b.aspect / 2;
    const double hx = right[0] * half, hz = right[2] * half;
    const double top = b.y + b.height;
    glColor4ub(b.colour[0], b.colour[1], b.colour[2], b.colour[3]);
    // The texture's v runs downwards: t = 1 is at the foot (b.y) and t = 0 at the top.
    glTexCoord2d(0, 1);
    glVertex3d(b.x - hx, b.y, b.z - hz);
    glTexCoord2d(1, 1);
    glVertex3d(b.x + hx, b.y, b.z + hz);
    glTexCoord2d(1, 0);
    glVertex3d(b.x + hx, top, b.z + hz);
    glTexCoord2d(0, 0);
    glVertex3d(b.x - hx, top, b.z - hz);
  }
  if (open) glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  return static_cast<int>(order.size());
}
