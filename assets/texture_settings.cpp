/*
 * Reads texture options by substring: repeat flags from the file name, mipmap and compression
 * switches from the info text, and whether to compress under the compression setting.
 */
#include "assets/texture_settings.h"

int texture_wrap_flags(const std::string& name) {
  int flags = 0;
  if (name.find("-hrepeat.") != std::string::npos) flags |= kTextureRepeatH;
  if (name.find("-vrepeat.") != std::string::npos) flags |= kTextureRepeatV;
  if (name.find("-repeat.") != std::string::npos) flags |= kTextureRepeatH | kTextureRepeatV;
  return flags;
}

TextureInfoSettings texture_info_settings(const std::string& info) {
  TextureInfoSettings s;
  s.mip_max_alpha = info.find("[mip_max_alpha]") != std::string::npos;
  s.mip_custom = info.find("[mip_custom]") != std::string::npos;
  s.compress = info.find("[compress]") != std::string::npos;
  return s;
}

bool texture_compressed(int setting, bool png, bool info_says) {
  if (setting <= 0) return false;
  // Setting 2 (or higher) compresses any PNG and any other texture whose info text asks; a non-PNG
  // without "[compress]" stays uncompressed.
  if (setting >= 2) return png || info_says;
  return info_says;
}
