/*
 * Implements the GL texture device for the texture cache through the kGl table. create uploads a
 * mip chain into a new texture, sets wrap, filter and border from the upload's flags, and adds
 * each level's bytes to the caller's count. replace overwrites the levels of an existing texture
 * in place, and destroy deletes it. create, once it has bound its texture, and replace both finish
 * by binding texture 0.
 */
#include "render/texture_gl.h"

#include "assets/texture_settings.h"
#include "render/gl_api.h"
#include "render/gl_extensions.h"

namespace {

GLenum format_of(int channels) {
  switch (channels) {
    case 1:
      // Channel counts other than 1 and 4 upload as RGB.
      return GL_LUMINANCE;
    case 4:
      return GL_RGBA;
    default:
      return GL_RGB;
  }
}

GLint internal_format(int channels, bool compress) {
  // Compression is asked for only above GL version 1; single-channel textures then compress as
  // RGB.
  if (compress && gl_extensions().major > 1) return channels == 4 ? GL_COMPRESSED_RGBA : GL_COMPRESSED_RGB;
  return channels == 4 ? GL_RGBA : channels == 1 ? GL_LUMINANCE : GL_RGB;
}

// The bytes level `level` of the bound texture takes.
unsigned long level_bytes(int level, const MipLevel& l, int channels) {
  GLint compressed = GL_FALSE;
  // The driver's compressed size is used when the level was stored compressed; otherwise, or if it
  // reports none, width × height × channels, e.g. 256 × 256 × 3 = 196608.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED, &compressed);
  if (compressed) {
    GLint size = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
    if (size > 0) return static_cast<unsigned long>(size);
  }
  return static_cast<unsigned long>(l.width) * l.height * channels;
}

unsigned create(const TextureUpload& up, unsigned long* bytes) {
  if (!up.chain || up.chain->levels.empty()) return 0;
  // Errors left by earlier calls are drained so the checks below see only this upload's.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint id = 0;
  glGenTextures(1, &id);
  if (!id) return 0;
  glBindTexture(GL_TEXTURE_2D, id);
  const bool mipmaps = !(up.flags & kTextureNoMipmaps);
  // Repeat where the name asks; elsewhere clamp, and clamp to the edge
  // where the driver has it (so the border colour does not bleed in).
  const GLint s_wrap = (up.flags & kTextureRepeatH) ? GL_REPEAT : GL_CLAMP;
  const GLint t_wrap = (up.flags & kTextureRepeatV) ? GL_REPEAT : GL_CLAMP;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, s_wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t_wrap);
  bool edge_clamp = true;
  // Clamp-to-edge replaces plain clamp where the driver accepts it; an error means it is
  // unsupported and the plain clamp is set again.
  if (s_wrap == GL_CLAMP) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  if (t_wrap == GL_CLAMP) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (glGetError() != GL_NO_ERROR) {
    edge_clamp = false;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, s_wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t_wrap);
  }
  GLint min_filter;
  if (edge_clamp) {
    min_filter = mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
  } else {
    // Without edge clamping, nearest sampling keeps linear filtering from blending the border
    // colour in at clamped edges.
    min_filter = mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (up.has_border) glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, up.border);
  const MipChain& chain = *up.chain;
  const int levels = mipmaps ? static_cast<int>(chain.levels.size()) : 1;
  // With one level uploaded, a maximum level of 0 keeps the texture complete; replace reads this
  // maximum back.
  if (!mipmaps) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  const GLint internal = internal_format(chain.channels, up.flags & kTextureCompress);
  for (int k = 0; k < levels; ++k) {
    const MipLevel& l = chain.levels[k];
    glTexImage2D(GL_TEXTURE_2D, k, internal, l.width, l.height, 0, format_of(chain.channels), GL_UNSIGNED_BYTE,
                 l.pixels.data());
    *bytes += level_bytes(k, l, chain.channels);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  // Any error during setup or upload deletes the texture and returns 0, the same result as an
  // empty chain.
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &id);
    return 0;
  }
  return id;
}

void replace(unsigned id, const MipChain& chain) {
  glBindTexture(GL_TEXTURE_2D, id);
  GLint max_level = 1000;
  // The 1000 stays if the query writes nothing; a texture made without mipmaps reports 0, so only
  // level 0 is replaced. Each level must fit within the texture's size at that level.
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &max_level);
  for (int k = 0; k < static_cast<int>(chain.levels.size()) && k <= max_level; ++k) {
    const MipLevel& l = chain.levels[k];
    glTexSubImage2D(GL_TEXTURE_2D, k, 0, 0, l.width, l.height, format_of(chain.channels), GL_UNSIGNED_BYTE,
                    l.pixels.data());
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

void destroy(unsigned id) {
  const GLuint t = id;
  glDeleteTextures(1, &t);
}

const TextureDevice kGl = {"gl", create, replace, destroy};

}  // namespace

const TextureDevice& gl_texture_device() { return kGl; }
