/*
 * Holds the installed TextureDevice behind a pointer that is never null; the null device makes
 * nothing, returning 0 and leaving *bytes as it was.
 */
#include "assets/texture_device.h"

namespace {
unsigned create_nothing(const TextureUpload&, unsigned long*) { return 0; }
void replace_nothing(unsigned, const MipChain&) {}
void destroy_nothing(unsigned) {}
const TextureDevice kNull = {"null", create_nothing, replace_nothing, destroy_nothing};
const TextureDevice* g_device = &kNull;
}  // namespace

const TextureDevice& null_texture_device() { return kNull; }
void set_texture_device(const TextureDevice* device) { g_device = device ? device : &kNull; }
const TextureDevice& texture_device() { return *g_device; }
