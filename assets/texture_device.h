// Where textures go once their pixels are ready: a table of operations. The
// renderer installs the GL one when a context exists; without it the null
// device uploads nothing and every texture id is 0.
#pragma once
#include "assets/texture_pixels.h"

struct TextureUpload {
  const MipChain* chain = nullptr;  // only level 0 with kTextureNoMipmaps
  int flags = 0;                    // kTexture* of texture_settings.h
  bool has_border = false;          // 3-channel pictures
  float border[4] = {0, 0, 0, 1};
};

struct TextureDevice {
  const char* name;
  // A new texture of the upload; 0 when none can be made. Adds the bytes
  // every uploaded level takes (the driver's size when compressed) to *bytes.
  unsigned (*create)(const TextureUpload& upload, unsigned long* bytes);
  // Replaces the levels of an existing texture by a chain of the same sizes
  // (the frames of an animation).
  void (*replace)(unsigned id, const MipChain& chain);
  void (*destroy)(unsigned id);
};

const TextureDevice& null_texture_device();
// Null restores the null device.
void set_texture_device(const TextureDevice* device);
const TextureDevice& texture_device();
