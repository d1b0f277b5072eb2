// A bike texture's info text and name, as a data file or a demo's rider
// description gives them: the plate colours read from the text are whole
// bytes and only change where a tag is whole; a model variant named after
// the texture is the model's stem, the part between two dashes and ".jm".
#include <cstring>
#include <string>

#include "bike/bike_visuals.h"
#include "tests/fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  uint8_t background[3] = {1, 2, 3}, digits[3] = {4, 5, 6};
  plate_colours_from_info(text.c_str(), background, digits);
  if (!std::strstr(text.c_str(), "[numberbackground:"))
    fuzz_check(background[0] == 1 && background[1] == 2 && background[2] == 3, "no tag, no change");
  if (!std::strstr(text.c_str(), "[numberforeground:"))
    fuzz_check(digits[0] == 4 && digits[1] == 5 && digits[2] == 6, "no tag, no change");
  const std::string variant = model_variant("@crf450v2013_frame.jm", text);
  if (!variant.empty()) {
    fuzz_check(variant.rfind("@crf450v2013_frame-", 0) == 0, "the model's stem first");
    fuzz_check(variant.size() >= 3 && variant.compare(variant.size() - 3, 3, ".jm") == 0, "a model's name");
  }
  return 0;
}

void fuzz_seeds(const std::string& name, const std::string& bytes, std::vector<std::string>& inputs) {
  if (fuzz_ends_with(name, ".info")) inputs.push_back(bytes);
  if (!name.empty()) return;
  for (const char* s : {"[numberbackground:0.1,0.2,0.3]", "[numberforeground:2,0.5,-1]", "[numberforeground:nan,1,1]",
                        "@paint/crf450v2013-team-red.png", "@crf250-alt1.png", "a-b-"})
    inputs.push_back(s);
}
