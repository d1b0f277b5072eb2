// The tile information: the input's first byte chooses "tileinfo" or
// "texturelist", the rest is the file. Every tile type read keeps its
// tables in order and within their bounds.
#include <cmath>

#include "files/file_stream.h"
#include "track/terrain.h"
#include "tests/fuzz/fuzz_target.h"

namespace {
// Checks every tile type the readers filled in. A NaN value fails the `p.value >= 0` test, because
// any comparison with NaN is false. A friction key passes if it is zero, at least kMinTableKey, or
// NaN. Both roll-resistance terms must be non-negative too.
void check(const Terrain& t) {
  fuzz_check(t.tile_count >= 0 && t.tile_count <= kMaxTileTypes, "at most 256 tile types");
  for (int k = 0; k < t.tile_count; ++k) {
    const TileType& tile = t.tile_types[k];
    for (const FrictionPoint& p : tile.friction) {
      fuzz_check(p.value >= 0, "friction is a number and never negative");
      fuzz_check(p.key == 0 || p.key >= kMinTableKey || std::isnan(p.key), "friction keys are never below 2^-20");
    }
    for (const RollResistPoint& p : tile.roll_resist) fuzz_check(p.a >= 0 && p.b >= 0, "resistance is a number and never negative");
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_data_folder();
  // Picks one of two readers from the input. The whole input is then written as the file "tiles".
  const size_t choice = fuzz_choice(data, size, 2);
  const std::string path = fuzz_write("tiles", std::string(reinterpret_cast<const char*>(data), size));
  Terrain t;
  t.method = MethodHardwareCopy;  // textures by name
  t.exponent = 1;
  // Opens the file back through the data-file layer, so the readers see it the way they would see
  // a real data file.
  DataFilePtr f(open_data_file(path.c_str(), "r"));
  fuzz_check(f != nullptr, "the file just written opens");
  if (choice == 0) {
    tileinfo_read(t, f.get());
  } else {
    texturelist_read(t, f.get());
  }
  // Runs the bounds checks before tilemap_read, so any breach is reported against what the reader
  // alone left behind.
  check(t);
  // Runs tilemap_read with a null second argument on the tables just read, whether or not the
  // checks above passed.
  tilemap_read(t, nullptr);
  return 0;
}

// Corpus files ending in "/tileinfo" or "/texturelist" get the matching choice prefixed. Only the
// empty name adds a built-in texturelist seed: two lines, one plain texture name and one starting
// with '@'.
void fuzz_seeds(const std::string& name, const std::string& bytes, std::vector<std::string>& inputs) {
  if (fuzz_ends_with(name, "/tileinfo")) inputs.push_back(fuzz_with_choice(0, bytes));
  if (fuzz_ends_with(name, "/texturelist")) inputs.push_back(fuzz_with_choice(1, bytes));
  if (name.empty()) inputs.push_back(fuzz_with_choice(1, "1.2 5 15 ground/dirt.png\n0.8 3 9 @ground/sand.png\n"));
}
