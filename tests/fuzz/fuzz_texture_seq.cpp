// ".seq" animated textures through the texture cache: the input is the
// file; two PNG pictures it may name lie beside it. An animation that loads
// is played across its whole sequence, stopped and started again.
#include "assets/texture_cache.h"
#include "assets/texture_device.h"
#include "images/image.h"
#include "tests/fuzz/fuzz_target.h"

namespace {
unsigned g_next = 1;
unsigned create(const TextureUpload&, unsigned long* bytes) {
  *bytes += 1;
  return g_next++;
}
void replace(unsigned, const MipChain& chain) { fuzz_check(!chain.levels.empty(), "a frame has levels"); }
void destroy(unsigned) {}
const TextureDevice kCounting = {"counting", create, replace, destroy};

std::string png(int w, int h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 77);
  return png_encode_rgba(px.data(), w, h);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzz_write("f0.png", png(4, 4));
    fuzz_write("f1.png", png(4, 2));
    set_texture_device(&kCounting);
    return true;
  }();
  (void)ready;
  fuzz_write("anim.seq", std::string(reinterpret_cast<const char*>(data), size));
  texture_cache_clear();
  const unsigned id = texture_get("@anim.seq");
  if (!id) return 0;
  fuzz_check(texture_anim_shown(id) >= 0, "an animation shows a picture");
  texture_anim_start(id, 3);
  for (double t = 0; t < 200; t += 7) texture_anim_update(t);
  texture_anim_stop(id);
  texture_anim_update(1e12);
  return 0;
}

void fuzz_seeds(const std::string& name, const std::string& bytes, std::vector<std::string>& inputs) {
  if (fuzz_ends_with(name, ".seq")) inputs.push_back(bytes);
  if (!name.empty()) return;
  inputs.push_back("ANIM1 4 2 3 1\n0 1 1 0\nPNG\n@f0.png\nPNG\n@f0.png\n");
  inputs.push_back("ANIM1 2 2 3 0\n0 1\nPNG\n@f0.png\nPNG\n@f1.png\n");
  inputs.push_back("ANIM1 2 2 3 1\n1 0\nJ6 2 2\n" + std::string(12, 'a') + "PNG\n@f0.png\n");
}
