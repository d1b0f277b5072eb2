#include "render/pictures.h"

#include <algorithm>
#include <map>
#include <string>

#include "platform/log.h"
#include "render/gl_api.h"

namespace {

FixedPictures g_fixed;
std::map<std::string, unsigned> g_by_name;

long next_power_of_two(long n) {
  long p = 1;
  while (p < n) p *= 2;
  return p;
}

Image resampled_to_powers_of_two(const Image& in) {
  const int w = static_cast<int>(next_power_of_two(in.width)), h = static_cast<int>(next_power_of_two(in.height));
  if (w == in.width && h == in.height) return in;
  Image out;
  out.width = w, out.height = h, out.channels = in.channels;
  out.pixels.resize(static_cast<size_t>(w) * h * in.channels);
  for (int y = 0; y < h; ++y) {
    const int sy = static_cast<int>(static_cast<long>(y) * in.height / h);
    for (int x = 0; x < w; ++x) {
      const int sx = static_cast<int>(static_cast<long>(x) * in.width / w);
      for (int k = 0; k < in.channels; ++k)
        out.pixels[(static_cast<size_t>(y) * w + x) * in.channels + k] =
            in.pixels[(static_cast<size_t>(sy) * in.width + sx) * in.channels + k];
    }
  }
  return out;
}

Image half_of(const Image& in) {
  Image out;
  out.width = std::max(in.width / 2, 1), out.height = std::max(in.height / 2, 1), out.channels = in.channels;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * in.channels);
  for (int y = 0; y < out.height; ++y) {
    const int y0 = std::min(2 * y, in.height - 1), y1 = std::min(2 * y + 1, in.height - 1);
    for (int x = 0; x < out.width; ++x) {
      const int x0 = std::min(2 * x, in.width - 1), x1 = std::min(2 * x + 1, in.width - 1);
      for (int k = 0; k < in.channels; ++k) {
        auto at = [&](int px, int py) { return in.pixels[(static_cast<size_t>(py) * in.width + px) * in.channels + k]; };
        out.pixels[(static_cast<size_t>(y) * out.width + x) * in.channels + k] =
            static_cast<uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
      }
    }
  }
  return out;
}

}  // namespace

std::vector<Image> picture_mip_chain(const Image& picture) {
  std::vector<Image> chain{picture};
  while (chain.back().width > 1 || chain.back().height > 1) chain.push_back(half_of(chain.back()));
  return chain;
}

namespace {
bool usable(const Image& p) {
  return (p.channels == 3 || p.channels == 4) && p.width > 0 && p.height > 0 &&
         p.pixels.size() == static_cast<size_t>(p.width) * p.height * p.channels;
}
}  // namespace

unsigned picture_texture_from_chain(const std::vector<Image>& chain, PictureFilter filter) {
  if (chain.empty()) return 0;
  for (const Image& level : chain)
    if (!usable(level) || level.channels != chain[0].channels) return 0;
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint id = 0;
  glGenTextures(1, &id);
  if (!id) return 0;
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const bool mipmaps = filter != kPictureNoMipmaps && chain.size() > 1;
  const GLint min_filter = !mipmaps                          ? GL_LINEAR
                           : filter == kPictureSmoothMipmaps ? GL_LINEAR_MIPMAP_LINEAR
                                                             : GL_LINEAR_MIPMAP_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const GLenum format = chain[0].channels == 4 ? GL_RGBA : GL_RGB;
  const size_t levels = mipmaps ? chain.size() : 1;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
  for (size_t k = 0; k < levels; ++k)
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(k), format, chain[k].width, chain[k].height, 0, format,
                 GL_UNSIGNED_BYTE, chain[k].pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &id);
    return 0;
  }
  return id;
}

unsigned picture_texture_from_pixels(const Image& picture, PictureFilter filter) {
  if (!usable(picture)) return 0;
  const Image base = resampled_to_powers_of_two(picture);
  if (filter == kPictureNoMipmaps) return picture_texture_from_chain({base}, filter);
  return picture_texture_from_chain(picture_mip_chain(base), filter);
}

unsigned picture_texture_load(const char* name) {
  std::string key = name ? name : "";
  if (!key.empty() && key[0] == '!') key.erase(0, 1);
  if (key.empty()) return 0;
  auto found = g_by_name.find(key);
  if (found != g_by_name.end()) return found->second;
  Image picture;
  unsigned id = 0;
  if (image_read_rgba(key.c_str(), picture)) {
    id = picture_texture_from_pixels(picture, kPictureMipmaps);
  } else {
    tarn_log("Can't open picture \"%.900s\"\n", key.c_str());
  }
  g_by_name[key] = id;
  return id;
}

void picture_texture_free(unsigned id) {
  if (!id) return;
  const GLuint t = id;
  glDeleteTextures(1, &t);
}

const FixedPictures& fixed_pictures() { return g_fixed; }

void fixed_pictures_load() {
  g_fixed.tach = picture_texture_load("!@tach.png");
  g_fixed.shifter = picture_texture_load("!@shifter.png");
  g_fixed.pitboard = picture_texture_load("!@pitboard.png");
  g_fixed.title = picture_texture_load("!@title.png");
}

void pictures_free() {
  for (auto& [name, id] : g_by_name) picture_texture_free(id);
  g_by_name.clear();
  g_fixed = FixedPictures();
}
