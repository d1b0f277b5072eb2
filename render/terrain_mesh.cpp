// Drawing the ground's mesh: the quadtree walked from the root, the
// children of a split node farthest first, each unsplit node a fan of
// triangles around its centre through its corners and the middles of the
// edges it shares with split neighbours (so it meets their finer nodes
// without cracks). Emitted back to front, the nearest triangle is the last
// drawn at a pixel: the scene draws the ground with the depth function
// ALWAYS while writing depth.
#include <algorithm>
#include <cmath>

#include "render/gl_api.h"
#include "render/shaders.h"
#include "render/state_check.h"
#include "render/terrain_renderer.h"
#include "track/terrain.h"

namespace {

// The four children of a split node, farthest from the camera first, by
// the camera's side of the node's centre in x and in z (0 low, 1 high).
constexpr int kChildOrder[2][2][4][2] = {
    // camera x low
    {{{1, 1}, {0, 1}, {1, 0}, {0, 0}},   // z low
     {{1, 0}, {1, 1}, {0, 0}, {0, 1}}},  // z high
    // camera x high
    {{{0, 1}, {0, 0}, {1, 1}, {1, 0}},   // z low
     {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},  // z high
};

constexpr int kFloatsPerVertex = 5;  // x, y, z, s, t

struct Walk {
  TerrainRenderer& r;
  const Terrain& t;
  const double* eye;
  const double* view;
  int n = 0;
  int cam_i = 0, cam_j = 0;
  unsigned texture = 0;
  BlockArea area;
  float inv_tiles = 1;
};

void flush(Walk& w) {
  std::vector<float>& v = w.r.vertices;
  const int count = static_cast<int>(v.size()) / kFloatsPerVertex;
  if (count == 0) return;
  if (w.r.vertex_arrays) {
    glVertexPointer(3, GL_FLOAT, kFloatsPerVertex * sizeof(float), v.data());
    glTexCoordPointer(2, GL_FLOAT, kFloatsPerVertex * sizeof(float), v.data() + 3);
    glDrawArrays(GL_TRIANGLES, 0, count);
  } else {
    glBegin(GL_TRIANGLES);
    for (int k = 0; k < count; ++k) {
      const float* p = &v[static_cast<size_t>(k) * kFloatsPerVertex];
      glTexCoord2f(p[3], p[4]);
      glVertex3f(p[0], p[1], p[2]);
    }
    glEnd();
  }
  w.r.stats.triangles += count / 3;
  v.clear();
}

BlockTextures& textures_of(TerrainRenderer& r, BlockRef ref) {
  return ref.level == kWholeFieldLevel ? r.whole[ref.slot] : r.window[ref.level][ref.slot];
}

void use_block(Walk& w, BlockRef ref) {
  if (ref.none()) return;
  const BlockTextures& tex = textures_of(w.r, ref);
  if (tex.colour == w.texture) {
    w.area = blocks_area(w.r.blocks, ref);
    w.inv_tiles = 1.0f / static_cast<float>(w.area.tiles);
    return;
  }
  flush(w);
  w.texture = tex.colour;
  glBindTexture(GL_TEXTURE_2D, tex.colour);
  if (w.r.shaders) {
    gl_entry().ActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, tex.normal);
    gl_entry().ActiveTextureARB(GL_TEXTURE2_ARB);
    glBindTexture(GL_TEXTURE_2D, tex.specular);
    gl_entry().ActiveTextureARB(GL_TEXTURE0_ARB);
  }
  w.area = blocks_area(w.r.blocks, ref);
  w.inv_tiles = 1.0f / static_cast<float>(w.area.tiles);
}

void vertex(Walk& w, int i, int j) {
  const Terrain& t = w.t;
  std::vector<float>& v = w.r.vertices;
  v.push_back(static_cast<float>(i) * t.spacing);
  v.push_back(t.heights[static_cast<size_t>(j) * t.size + i]);
  v.push_back(static_cast<float>(j) * t.spacing);
  v.push_back((0.5f * static_cast<float>(i) - static_cast<float>(w.area.x0)) * w.inv_tiles);
  v.push_back((0.5f * static_cast<float>(j) - static_cast<float>(w.area.z0)) * w.inv_tiles);
}

// Whether even the node's corner farthest along the view lies behind the
// camera.
bool behind(const Walk& w, int i0, int j0, int i1, int j1) {
  const Terrain& t = w.t;
  const double x = (w.view[0] > 0 ? i1 : i0) * static_cast<double>(t.spacing);
  const double y = w.view[1] > 0 ? t.hmax : t.hmin;
  const double z = (w.view[2] > 0 ? j1 : j0) * static_cast<double>(t.spacing);
  return (x - w.eye[0]) * w.view[0] + (y - w.eye[1]) * w.view[1] + (z - w.eye[2]) * w.view[2] < 0;
}

void draw_fan(Walk& w, int level, int x, int z) {
  const TerrainLod& lod = w.r.lod;
  const int S = 2 << (w.n - level), half = S / 2;
  const int i0 = x * S, j0 = z * S, i1 = i0 + S, j1 = j0 + S, ci = i0 + half, cj = j0 + half;
  // Round the centre so that each triangle faces up: x low side, z high
  // side, x high side, z low side, each with its middle where the
  // neighbour there is split.
  int ring[9][2];
  int k = 0;
  auto add = [&](int i, int j) { ring[k][0] = i, ring[k][1] = j, ++k; };
  add(i0, j0);
  if (lod_neighbour_split(lod, level, x - 1, z)) add(i0, cj);
  add(i0, j1);
  if (lod_neighbour_split(lod, level, x, z + 1)) add(ci, j1);
  add(i1, j1);
  if (lod_neighbour_split(lod, level, x + 1, z)) add(i1, cj);
  add(i1, j0);
  if (lod_neighbour_split(lod, level, x, z - 1)) add(ci, j0);
  add(i0, j0);
  for (int e = 0; e + 1 < k; ++e) {
    vertex(w, ci, cj);
    vertex(w, ring[e][0], ring[e][1]);
    vertex(w, ring[e + 1][0], ring[e + 1][1]);
  }
  ++w.r.stats.nodes_drawn;
}

void visit(Walk& w, int level, int x, int z) {
  const int S = 2 << (w.n - level);
  const int i0 = x * S, j0 = z * S;
  if (behind(w, i0, j0, i0 + S, j0 + S)) return;
  if (level < w.n && lod_is_split(w.r.lod, level, x, z)) {
    const int hx = w.cam_i >= i0 + S / 2, hz = w.cam_j >= j0 + S / 2;
    for (const auto& c : kChildOrder[hx][hz]) visit(w, level + 1, 2 * x + c[0], 2 * z + c[1]);
    return;
  }
  use_block(w, blocks_for_node(w.r.blocks, level, x, z));
  draw_fan(w, level, x, z);
}

int sample_of(double world, float spacing) {
  double s = spacing > 0 ? world / spacing : 0;
  if (!(s > -16777216.0)) s = -16777216.0;
  if (s > 16777216.0) s = 16777216.0;
  return static_cast<int>(std::floor(s));
}

}  // namespace

void terrain_draw(Terrain& t, const double eye[3], const double view[3]) {
  TerrainRenderer* r = terrain_renderer(t);
  if (!r || t.heights.empty()) return;
  DrawingCheck check("terrain_draw");
  for (int k = 0; k < 3; ++k) r->eye[k] = eye[k], r->view[k] = view[k];
  r->stats.triangles = 0;
  r->stats.nodes_drawn = 0;
  lod_mark_splits(r->lod, static_cast<float>(eye[0]), static_cast<float>(eye[2]), t.spacing);
  // The debug aid: a drawn node beside a finer split one would leave a
  // crack ("Found a crack!" in the log, once).
  if (terrain_options().debug_level >= 1 && !r->lod.crack_reported) lod_check_cracks(r->lod);

  float fog_density = -1;
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glColor4f(1, 1, 1, 1);
  glEnable(GL_TEXTURE_2D);
  if (r->shaders) {
    // The sun as the program lights the ground, in the camera's frame.
    const TerrainLight& L = t.light;
    const float sun[4] = {L.sun[0], L.sun[1], L.sun[2], 0};
    const float colour[4] = {L.sun_color[0], L.sun_color[1], L.sun_color[2], 1};
    const float ambient[4] = {L.ambient[0], L.ambient[1], L.ambient[2], 1};
    const float white[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, colour);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
    // The program always fogs by the fog's density: none unless fog is on.
    if (!glIsEnabled(GL_FOG)) {
      glGetFloatv(GL_FOG_DENSITY, &fog_density);
      glFogf(GL_FOG_DENSITY, 0);
    }
    shader_use(kShaderTerrain);
  } else {
    // The block already holds the shading.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  }
  if (r->vertex_arrays) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  r->vertices.clear();
  Walk w{*r, t, eye, view, 0, 0, 0, 0, BlockArea{}, 1.0f};
  w.n = t.exponent;
  w.cam_i = sample_of(eye[0], t.spacing);
  w.cam_j = sample_of(eye[2], t.spacing);
  visit(w, 0, 0, 0);
  flush(w);
  if (r->vertex_arrays) {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  if (r->shaders) {
    gl_entry().ActiveTextureARB(GL_TEXTURE2_ARB);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl_entry().ActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl_entry().ActiveTextureARB(GL_TEXTURE0_ARB);
    shader_use(kFixedFunction);
    if (fog_density >= 0) glFogf(GL_FOG_DENSITY, fog_density);
  }
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
}
