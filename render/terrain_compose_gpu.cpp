/*
 * Composes a block's ground textures by drawing with GL. compose_block_gpu sets an orthographic
 * projection in tile units and an R x R viewport, then, through draw_pass, draws tiles, decals and
 * low-detail shading or normals into each target: colour only, or colour, normal and specular when
 * r.shaders is set. With update_type 3 each pass renders into its target through a framebuffer
 * object; otherwise it draws into the current buffer and copies the lower-left R x R into the
 * target. terrain_gpu_setup must run first: it creates that framebuffer and one low-detail texture
 * per square, filled with shading or normal samples, and a square's dirty rectangle is re-uploaded
 * when it is drawn or refreshed.
 */
#include "render/terrain_compose_gpu.h"

#include <algorithm>
#include <vector>

#include "platform/log.h"
#include "platform/messages.h"
#include "render/gl_api.h"
#include "render/gl_extensions.h"
#include "render/projection.h"
#include "render/shaders.h"
#include "render/terrain_renderer.h"
#include "track/terrain.h"
#include "track/track_assets.h"

namespace {

// The inner window of a tile texture: the outer sixteenth is margin.
constexpr float kTileMargin = 0.0625f, kTileEnd = 0.9375f;

// Framebuffer rendering needs both the extension and its loaded entry point.
bool framebuffers() { return gl_extensions().framebuffer_object && gl_entry().GenFramebuffersEXT; }

// The texels of a low-detail square: one per sample, the border repeated
// outside the field; the shading, or the normal map with terrain shaders.
void fill_low_detail(const Terrain& t, const LowDetailSquare& s, bool normals, int x0, int y0, int x1, int y1,
                     std::vector<uint8_t>& out) {
  // With terrain shaders the normal map is used when present, otherwise the shading; indices clamp
  // to the field so texels past its edge repeat the border sample, and a sample beyond the end of
  // the source array is written as mid grey.
  const std::vector<uint8_t>& src = normals && !t.normal_map.empty() ? t.normal_map : t.shading;
  const int w = x1 - x0 + 1;
  out.resize(static_cast<size_t>(w) * (y1 - y0 + 1) * 3);
  for (int y = y0; y <= y1; ++y) {
    const int j = std::clamp(s.first_j + y, 0, t.size - 1);
    for (int x = x0; x <= x1; ++x) {
      const int i = std::clamp(s.first_i + x, 0, t.size - 1);
      const size_t from = (static_cast<size_t>(j) * t.size + i) * 3;
      uint8_t* to = &out[(static_cast<size_t>(y - y0) * w + (x - x0)) * 3];
      if (from + 2 < src.size()) {
        to[0] = src[from], to[1] = src[from + 1], to[2] = src[from + 2];
      } else {
        to[0] = to[1] = to[2] = 128;
      }
    }
  }
}

// The dirty rectangle is inclusive and empty while dirty_x0 > dirty_x1; after the upload it is
// reset to 0..-1, empty again. r.shaders picks the same source as setup, so a partial update
// matches the texels around it.
void upload_low_detail(TerrainRenderer& r, const Terrain& t, int k) {
  LowDetailSquare& s = r.low[k];
  if (s.dirty_x0 > s.dirty_x1) return;
  std::vector<uint8_t> texels;
  fill_low_detail(t, s, r.shaders, s.dirty_x0, s.dirty_y0, s.dirty_x1, s.dirty_y1, texels);
  glBindTexture(GL_TEXTURE_2D, r.low_textures[k]);
  glTexSubImage2D(GL_TEXTURE_2D, 0, s.dirty_x0, s.dirty_y0, s.dirty_x1 - s.dirty_x0 + 1, s.dirty_y1 - s.dirty_y0 + 1,
                  GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  s.dirty_x0 = 0, s.dirty_y0 = 0, s.dirty_x1 = -1, s.dirty_y1 = -1;
}

// Emits one quad's four corners, each with its texture coordinate, inside the caller's
// glBegin(GL_QUADS); winding does not matter because compose_block_gpu turns face culling off.
void textured_quad(float x0, float z0, float x1, float z1, float s0, float t0, float s1, float t1) {
  glTexCoord2f(s0, t0);
  glVertex2f(x0, z0);
  glTexCoord2f(s1, t0);
  glVertex2f(x1, z0);
  glTexCoord2f(s1, t1);
  glVertex2f(x1, z1);
  glTexCoord2f(s0, t1);
  glVertex2f(x0, z1);
}

// Each tile of the area as its square with its type's texture (`normals`:
// the "_tnorm" map beside it), batched by texture.
void draw_tiles(const Terrain& t, BlockArea a, bool normals) {
  // Scans the area once per tile type and opens a GL_QUADS batch only at the type's first tile, so
  // each texture is bound at most once and types absent from the area make no GL calls. In the
  // normal pass a type without a normal map is skipped, leaving the base normals drawn before it.
  const int N = 1 << t.exponent;
  for (int type = 0; type < t.tile_count; ++type) {
    const TileType& tile = t.tile_types[type];
    const unsigned texture = normals ? tile.normal_map : tile.texture;
    if (!texture && normals) continue;
    bool begun = false;
    for (int z = a.z0; z < a.z0 + a.tiles; ++z) {
      for (int x = a.x0; x < a.x0 + a.tiles; ++x) {
        if (t.tilemap[static_cast<size_t>(z) * N + x] != type) continue;
        if (!begun) {
          glBindTexture(GL_TEXTURE_2D, texture);
          // Ground with no picture: plain mid grey, as the CPU draws it.
          if (!texture) {
            // glDisable is not allowed between glBegin and glEnd, so the grey state is set before
            // the batch and undone after glEnd for the next type.
            glDisable(GL_TEXTURE_2D);
            glColor3ub(128, 128, 128);
          }
          glBegin(GL_QUADS);
          begun = true;
        }
        // The window kTileMargin..kTileEnd matches the CPU's margin plus span, 0.0625 + 0.875.
        textured_quad(static_cast<float>(x), static_cast<float>(z), static_cast<float>(x + 1),
                      static_cast<float>(z + 1), kTileMargin, kTileMargin, kTileEnd, kTileEnd);
      }
    }
    if (begun) {
      glEnd();
      if (!texture) {
        glEnable(GL_TEXTURE_2D);
        glColor3ub(255, 255, 255);
      }
    }
  }
}

// Every decal touching the area, in index order, as its turned rectangle
// (`kind` 0 colour, 1 normal map, 2 specular map).
void draw_decals(TerrainRenderer& r, const Terrain& t, BlockArea a, int kind) {
  // Fills r.decal_scratch with the decals touching the area; the caller sets blending, and each
  // decal gets its own batch because it binds its own texture.
  decals_for_area(r.regions, a.x0, a.z0, a.tiles, r.decal_scratch);
  // Decals are placed in feet while the projection is in tiles.
  const float to_tiles = 1.0f / t.tile_size;
  for (int k : r.decal_scratch) {
    if (k >= static_cast<int>(t.decals.size())) continue;
    const Decal& d = t.decals[k];
    const unsigned texture = kind == 0 ? d.texture : kind == 1 ? d.normal_map : d.specular_map;
    if (!texture || !decal_drawable(d)) continue;
    const float length = d.size * d.aspect;
    // A corner at (across, along) in -0.5..0.5 of the decal's width and length.
    auto corner = [&](float across, float along, float s, float tc) {
      // This is the forward rotation whose inverse the CPU path uses; texture corner (0, 0) sits
      // at across and along -0.5, so both methods lay the picture the same way round.
      const float wx = across * d.size * d.cos_angle + along * length * d.sin_angle;
      const float wz = -across * d.size * d.sin_angle + along * length * d.cos_angle;
      glTexCoord2f(s, tc);
      glVertex2f((d.x + wx) * to_tiles, (d.z + wz) * to_tiles);
    };
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    corner(-0.5f, -0.5f, 0, 0);
    corner(0.5f, -0.5f, 1, 0);
    corner(0.5f, 0.5f, 1, 1);
    corner(-0.5f, 0.5f, 0, 1);
    glEnd();
  }
}

// The covering low-detail texture over the area: texel centres on the
// samples, as the CPU interpolates the shading.
void draw_low_detail(TerrainRenderer& r, const Terrain& t, BlockArea a) {
  // Pending changes to the square's texture are uploaded before it is drawn.
  const int k = low_detail_for_block(t.exponent, a.x0, a.z0);
  if (k >= static_cast<int>(r.low.size())) return;
  upload_low_detail(r, t, k);
  const LowDetailSquare& s = r.low[k];
  // Sample 2 * tile of the field is texel 2 * tile - first_i of the square, and adding 0.5 aims at
  // its centre; e.g. first_i 4 and tile 3 give (6 - 4 + 0.5) / width.
  auto u = [&](int tile) { return (2.0f * tile - s.first_i + 0.5f) / s.width; };
  auto v = [&](int tile) { return (2.0f * tile - s.first_j + 0.5f) / s.height; };
  glBindTexture(GL_TEXTURE_2D, r.low_textures[k]);
  glBegin(GL_QUADS);
  textured_quad(static_cast<float>(a.x0), static_cast<float>(a.z0), static_cast<float>(a.x0 + a.tiles),
                static_cast<float>(a.z0 + a.tiles), u(a.x0), v(a.z0), u(a.x0 + a.tiles), v(a.z0 + a.tiles));
  glEnd();
}

// Draws one flat colour over the whole area without a texture, then puts back texturing and a
// white colour for the passes that follow.
void fill(float red, float green, float blue, BlockArea a) {
  glDisable(GL_TEXTURE_2D);
  glColor3f(red, green, blue);
  glBegin(GL_QUADS);
  textured_quad(static_cast<float>(a.x0), static_cast<float>(a.z0), static_cast<float>(a.x0 + a.tiles),
                static_cast<float>(a.z0 + a.tiles), 0, 0, 1, 1);
  glEnd();
  glColor3f(1, 1, 1);
  glEnable(GL_TEXTURE_2D);
}

// Draws one texture's picture of the block (`kind` as for decals) into
// the bound target, R x R at the lower left.
void draw_pass(TerrainRenderer& r, const Terrain& t, BlockArea a, int kind) {
  // Each pass starts opaque: tiles, base normals or the flat fill overwrite the target before
  // anything is blended over them.
  glDisable(GL_BLEND);
  if (kind == 0) {
    draw_tiles(t, a, false);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    draw_decals(r, t, a, 0);
    // With shaders the colour target gets no shading in this pass.
    if (!r.shaders) {
      // Twice the half-scale shading: source x destination, twice.
      glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
      draw_low_detail(r, t, a);
    }
  } else if (kind == 1) {
    // The base normals of the ground, then the tiles' and decals' own
    // turned onto them by the program, which reads the base on unit 1
    // through the texture matrix (tiles to its texels).
    const int k = low_detail_for_block(t.exponent, a.x0, a.z0);
    draw_low_detail(r, t, a);
    // Without a matching square or built shaders the target holds only the base normals; blending
    // is still off, so the early return leaves no blend state behind.
    if (k >= static_cast<int>(r.low.size()) || !shaders_built()) return;
    const LowDetailSquare& s = r.low[k];
    const GlEntryPoints& gl = gl_entry();
    gl.ActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, r.low_textures[k]);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // The texture matrix on unit 1 maps a tile coordinate to the same texel centres as
    // draw_low_detail: scale, then translate, gives 2 * tile / width + (0.5 - first_i) / width.
    // The matrix belongs to the active unit, so unit 1 must be active while it is set.
    glTranslatef((0.5f - s.first_i) / s.width, (0.5f - s.first_j) / s.height, 0);
    glScalef(2.0f / s.width, 2.0f / s.height, 1);
    glMatrixMode(GL_MODELVIEW);
    gl.ActiveTextureARB(GL_TEXTURE0_ARB);
    shader_use(kShaderTerrainNormals);
    draw_tiles(t, a, true);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    draw_decals(r, t, a, 1);
    shader_use(kFixedFunction);
    // Unit 1 is left with an identity matrix and no texture, and unit 0 is made active again.
    gl.ActiveTextureARB(GL_TEXTURE1_ARB);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl.ActiveTextureARB(GL_TEXTURE0_ARB);
  } else {
    // No shine anywhere (and the largest exponent) but where a decal has it.
    fill(0, 1, 1, a);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    draw_decals(r, t, a, 2);
  }
  // Blending is left off for the next pass and for the caller.
  glDisable(GL_BLEND);
}

void mipmaps_of(const TerrainRenderer& r, unsigned texture) {
  // Mipmaps are regenerated from the level just drawn, only when they are wanted and the extension
  // and its entry point are present.
  if (!r.mipmaps || !gl_entry().GenerateMipmapEXT || !gl_extensions().framebuffer_object) return;
  glBindTexture(GL_TEXTURE_2D, texture);
  gl_entry().GenerateMipmapEXT(GL_TEXTURE_2D);
}

}  // namespace

// Tries a full render-to-texture setup on a 16 x 16 RGB8 texture and deletes everything it made.
// The linear minification filter makes the one-level texture complete, since the default filter
// expects mipmaps.
bool terrain_gpu_probe_framebuffer() {
  if (!framebuffers()) return false;
  GLuint fb = 0, tex = 0;
  gl_entry().GenFramebuffersEXT(1, &fb);
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 16, 16, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl_entry().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb);
  gl_entry().FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, tex, 0);
  const GLenum status = gl_entry().CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
  gl_entry().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  gl_entry().DeleteFramebuffersEXT(1, &fb);
  glDeleteTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, 0);
  // A zero framebuffer name counts as failure even if the status check passed.
  return fb != 0 && status == GL_FRAMEBUFFER_COMPLETE_EXT;
}

// With update_type 3, rendering needs a framebuffer, and failing to get one stops setup with a
// message. Each low-detail square then gets a texture filled with all its samples; clamp-to-edge
// keeps linear filtering at the border from blending in the opposite edge.
bool terrain_gpu_setup(TerrainRenderer& r, const Terrain& t) {
  if (r.update_type == 3) {
    if (framebuffers()) gl_entry().GenFramebuffersEXT(1, &r.framebuffer);
    if (!r.framebuffer) {
      show_message("Error creating a framebuffer for the ground textures");
      return false;
    }
  }
  r.low = low_detail_squares(t.exponent);
  const int V = low_detail_count(t.exponent);
  if (terrain_options().debug_level >= 1)
    tarn_log("%dx%d low detail textures needed for %dx%d field\n", V, V, t.size, t.size);
  r.low_textures.assign(r.low.size(), 0);
  std::vector<uint8_t> texels;
  for (size_t k = 0; k < r.low.size(); ++k) {
    const LowDetailSquare& s = r.low[k];
    GLuint id = 0;
    glGenTextures(1, &id);
    if (!id) {
      show_message("Error creating low LOD textures");
      return false;
    }
    r.low_textures[k] = id;
    fill_low_detail(t, s, r.shaders, 0, 0, s.width - 1, s.height - 1, texels);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, s.width, s.height, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    // The texture memory count adds 4 bytes per texel for each square.
    r.stats.texture_bytes += 4ul * s.width * s.height;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  tarn_log("%lu bytes texture memory used after low detail ground textures\n",
           asset_ops().texture_memory_used() + r.stats.texture_bytes);
  return true;
}

void terrain_gpu_release(TerrainRenderer& r) {
  // Only the framebuffer is freed here; the handle is zeroed so a repeated call does nothing.
  if (r.framebuffer && gl_entry().DeleteFramebuffersEXT) {
    GLuint fb = r.framebuffer;
    gl_entry().DeleteFramebuffersEXT(1, &fb);
  }
  r.framebuffer = 0;
}

// Targets are colour, normal and specular in that order; without shaders only colour is drawn. The
// viewport and both matrices are saved and restored, and the orthographic projection maps the
// area's tiles onto the R x R viewport at the lower left, so texel u starts at tile x0 + u * tiles
// / R, as on the CPU.
bool compose_block_gpu(TerrainRenderer& r, const Terrain& t, BlockArea area, int R, BlockTextures& tex) {
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(area.x0, area.x0 + area.tiles, area.z0, area.z0 + area.tiles, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glViewport(0, 0, R, R);
  const bool culling = glIsEnabled(GL_CULL_FACE);
  const bool depth_test = glIsEnabled(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_TEXTURE_2D);
  // GL_REPLACE draws texture colours unchanged by the vertex colour.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glColor3f(1, 1, 1);
  bool done = true;
  const unsigned targets[3] = {tex.colour, tex.normal, tex.specular};
  const int kinds = r.shaders ? 3 : 1;
  // A framebuffer error stops the remaining passes and makes the call return false.
  for (int kind = 0; kind < kinds && done; ++kind) {
    if (r.update_type == 3) {
      gl_entry().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, r.framebuffer);
      gl_entry().FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, targets[kind],
                                         0);
      const GLenum status = gl_entry().CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
      if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        show_message("Framebuffer error %x", static_cast<unsigned>(status));
        done = false;
      } else {
        draw_pass(r, t, area, kind);
      }
      gl_entry().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
      // Mipmaps are built only for a pass that was drawn.
      if (done) mipmaps_of(r, targets[kind]);
    } else {
      // Without a framebuffer the pass draws into the current buffer, whose lower-left R x R is
      // then copied into level 0 of the target.
      draw_pass(r, t, area, kind);
      glBindTexture(GL_TEXTURE_2D, targets[kind]);
      glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, R, R);
      mipmaps_of(r, targets[kind]);
    }
  }
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  // Culling and the depth test come back only if they were on; the depth mask is set to true
  // whatever it was, and texturing is left off with the modulate mode back in place.
  if (culling) glEnable(GL_CULL_FACE);
  if (depth_test) glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  return done;
}

// Uploads at most one dirty square per call, the lowest-numbered, and leaves any others for later
// calls.
void terrain_gpu_refresh_low_detail(TerrainRenderer& r, const Terrain& t) {
  for (size_t k = 0; k < r.low.size(); ++k) {
    if (r.low[k].dirty_x0 <= r.low[k].dirty_x1) {
      upload_low_detail(r, t, static_cast<int>(k));
      glBindTexture(GL_TEXTURE_2D, 0);
      return;
    }
  }
}
