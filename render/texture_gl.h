// The texture device that makes GL textures for the texture cache
// (assets/texture_cache.h): wrap and filter modes, the border colour of
// clamped edges, every level uploaded (compressed where asked and the GL
// version allows), and the bytes each level takes.
//
// The cache builds every mip level on the CPU rather than asking the driver
// to generate them (GL_SGIS_generate_mipmap): it must anyway for
// "[mip_max_alpha]" and "[mip_custom]", and on Mesa's software rasteriser
// generating them costs several times the upload
// (bench/texture_upload_bench).
#pragma once
#include "assets/texture_device.h"

const TextureDevice& gl_texture_device();
