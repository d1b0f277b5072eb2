// What a texture's name and its info text (the PNG's text chunks and its
// ".info" file) ask of it.
#pragma once
#include <string>

// Creation flags.
enum : int {
  kTextureRepeatH = 1,   // repeat across (else clamp)
  kTextureRepeatV = 2,   // repeat down (else clamp)
  kTextureCompress = 4,  // a compressed internal format
  kTextureNoMipmaps = 8,
};

// "-hrepeat." in the name repeats across, "-vrepeat." down, "-repeat." both.
int texture_wrap_flags(const std::string& name);

struct TextureInfoSettings {
  bool mip_max_alpha = false;  // "[mip_max_alpha]"
  bool mip_custom = false;     // "[mip_custom]"
  bool compress = false;       // "[compress]"
};
TextureInfoSettings texture_info_settings(const std::string& info);

// Whether a texture is compressed: the texture compression setting 0 never,
// 2 every PNG, 1 as its info text says.
bool texture_compressed(int setting, bool png, bool info_says);
