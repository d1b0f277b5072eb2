// ".info" files: the first byte picks the picture beside them (sizes that
// do and do not suit custom mip levels, with and without alpha); the rest
// is the info text. Whatever it asks, a texture that is made has sides
// that are powers of two and its whole chain of levels.
#include "assets/asset_state.h"
#include "assets/texture_cache.h"
#include "images/image.h"
#include "tests/fuzz/fuzz_target.h"

namespace {
struct Picture {
  int width, height, channels;
};
const Picture kPictures[] = {{16, 24, 4}, {16, 16, 4}, {3, 5, 3}, {1, 3, 3}, {8, 12, 3}, {100, 150, 4}};

std::string picture(const Picture& p) {
  std::vector<uint8_t> px(static_cast<size_t>(p.width) * p.height * p.channels);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 7);
  return p.channels == 4 ? png_encode_rgba(px.data(), p.width, p.height) : png_encode_rgb(px.data(), p.width, p.height);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t choice = fuzz_choice(data, size, std::size(kPictures));
  fuzz_write("pic.png", picture(kPictures[choice]));
  fuzz_write("pic.png.info", std::string(reinterpret_cast<const char*>(data), size));
  texture_cache_clear();
  if (const TextureEntry* e = texture_get_entry("@pic.png")) {
    fuzz_check(is_power_of_two(e->width) && is_power_of_two(e->height), "texture sides are powers of two");
    int levels = 1;
    for (int w = e->width, h = e->height; w > 1 || h > 1; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) ++levels;
    fuzz_check(e->levels == levels, "every level down to 1 x 1");
  }
  return 0;
}

void fuzz_seeds(const std::string& name, const std::string& bytes, std::vector<std::string>& inputs) {
  if (fuzz_ends_with(name, ".info"))
    for (size_t c = 0; c < std::size(kPictures); ++c) inputs.push_back(fuzz_with_choice(c, bytes));
  if (!name.empty()) return;
  for (size_t c = 0; c < std::size(kPictures); ++c)
    for (const char* info : {"[mip_custom]", "[mip_max_alpha][compress]", "[mip_custom][mip_max_alpha]"})
      inputs.push_back(fuzz_with_choice(c, info));
}
