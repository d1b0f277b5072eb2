// ANIM1 files parsed from memory: whatever the counts and pictures, an
// animation that is read has a sequence that names its pictures, pictures
// of one size and depth, and a frame for every moment.
#include <cmath>

#include "assets/texture_files.h"
#include "tests/fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_data_folder();
  AnimFile anim;
  std::string error;
  bool refused = false;
  if (!anim_parse(std::string(reinterpret_cast<const char*>(data), size), anim, error, refused)) {
    fuzz_check(!error.empty(), "a refused animation says why");
    return 0;
  }
  fuzz_check(anim.length >= 1 && anim.ticks >= 1 && !anim.images.empty(), "frames, ticks and pictures");
  fuzz_check(static_cast<int>(anim.sequence.size()) == anim.length, "the sequence is whole");
  for (int i : anim.sequence) fuzz_check(i >= 0 && i < static_cast<int>(anim.images.size()), "frames name pictures");
  for (const Image& img : anim.images)
    fuzz_check(img.width == anim.images[0].width && img.height == anim.images[0].height &&
                   img.channels == anim.images[0].channels,
               "pictures of one size and depth");
  for (double t : {-5.0, 0.0, 1.0, 1e9, 1e300, static_cast<double>(NAN), static_cast<double>(INFINITY)}) {
    const int e = anim_entry_at(anim, t);
    fuzz_check(e >= 0 && e < anim.length, "every moment shows a frame");
  }
  return 0;
}

void fuzz_seeds(const std::string& name, const std::string& bytes, std::vector<std::string>& inputs) {
  if (fuzz_ends_with(name, ".seq")) inputs.push_back(bytes);
  if (!name.empty()) return;
  inputs.push_back("ANIM1 3 2 10 1\n0 1 0\nJ6 1 1\n\x01\x02\x03J6 1 1\n\x04\x05\x06");
  inputs.push_back("ANIM1 0 1 10 1\nJ6 1 1\n\x01\x02\x03");
  inputs.push_back("ANIM1 1 1 0 1\n0\nJ7 1 1\n\x01\x02\x03\x04");
}
