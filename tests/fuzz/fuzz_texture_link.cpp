// LINK files: the first byte picks which of three texture files the input
// replaces ("a.ppm", "b.ppm", "c.ppm", which start out as links to each
// other in a ring and a picture); every one is then asked for. Links that
// loop or lead out of the data folders are refused; nothing hangs.
#include "assets/texture_cache.h"
#include "tests/fuzz/fuzz_target.h"

namespace {
const char* const kNames[] = {"a.ppm", "b.ppm", "c.ppm"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t choice = fuzz_choice(data, size, 3);
  fuzz_write("a.ppm", "LINK @b.ppm\n");
  fuzz_write("b.ppm", "LINK @c.ppm\n");
  fuzz_write("c.ppm", "P6 2 1 255\n\x10\x20\x30\x40\x50\x60");
  fuzz_write(kNames[choice], std::string(reinterpret_cast<const char*>(data), size));
  texture_cache_clear();
  for (const char* n : {"@a.ppm", "@b.ppm", "@c.ppm", "!@a.ppm"}) {
    const TextureEntry* e = texture_get_entry(n);
    fuzz_check(!e || (e->width > 0 && e->height > 0), "a linked texture is a picture");
  }
  return 0;
}

void fuzz_seeds(const std::string& name, const std::string&, std::vector<std::string>& inputs) {
  if (!name.empty()) return;
  inputs.push_back(fuzz_with_choice(2, "LINK @a.ppm"));
  inputs.push_back(fuzz_with_choice(0, "LINK    @c.ppm   \n\n"));
  inputs.push_back(fuzz_with_choice(1, "LINK /dev/zero"));
  inputs.push_back(fuzz_with_choice(1, "LINK"));
}
