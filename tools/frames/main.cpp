// kr_frames: a frame of a recording made with the game's --record-video
// (binary PPM images one after another) as a PNG picture to look at.
//   kr_frames VIDEO.ppm              how many frames, and their size
//   kr_frames VIDEO.ppm N OUT.png    frame N (from 0) as OUT.png
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "images/image.h"

namespace {

const char kUsage[] =
    "usage: kr_frames VIDEO.ppm [FRAME OUTPUT.png]\n"
    "\n"
    "VIDEO.ppm is what the game writes with --record-video: binary PPM (P6)\n"
    "images one after another. Alone, it prints the number of frames and their\n"
    "size; with FRAME (counted from 0) and OUTPUT.png it writes that frame as a\n"
    "PNG picture.\n";

// Returns status 1 so that a bad command line can end main with `return usage();`.
int usage() {
  std::fputs(kUsage, stderr);
  return 1;
}

// One number of a PPM header: blanks and "#" comments before it.
bool header_number(FILE* f, long* out) {
  // Reads one byte ahead, then skips any run of blanks and whole "#" comment lines, in any mix,
  // until the first other byte. For example, " # note\n 640 " gives 640.
  int c = std::fgetc(f);
  for (;;) {
    while (c != EOF && std::isspace(c)) c = std::fgetc(f);
    if (c != '#') break;
    while (c != EOF && c != '\n') c = std::fgetc(f);
  }
  if (c == EOF || !std::isdigit(c)) return false;
  long v = 0;
  while (c != EOF && std::isdigit(c)) {
    v = v * 10 + (c - '0');
    // The value is capped as it grows, so multiplying by ten can never overflow a long.
    if (v > 1000000) return false;
    c = std::fgetc(f);
  }
  // The one white-space byte after the number is part of the header.
  if (c == EOF || !std::isspace(c)) return false;
  *out = v;
  return true;
}

// End means the file ended cleanly between frames. Bad means it did not.
enum class Read { Frame, End, Bad };

// Reads the next frame, else says why not.
Read next_frame(FILE* f, long* width, long* height, std::vector<uint8_t>* pixels, std::string* why) {
  // End is returned only when EOF falls exactly where a frame would begin. An EOF inside a header
  // or inside the pixels gives Bad.
  int p = std::fgetc(f);
  if (p == EOF) return Read::End;
  long maximum = 0;
  if (p != 'P' || std::fgetc(f) != '6') {
    *why = "not a binary PPM (P6) image";
    return Read::Bad;
  }
  if (!header_number(f, width) || !header_number(f, height) || !header_number(f, &maximum)) {
    *why = "a PPM header that cannot be read";
    return Read::Bad;
  }
  // Only a maximum of 255 is accepted, so each sample is one byte and a frame's pixels are exactly
  // width × height × 3 bytes.
  if (maximum != 255 || !image_size_acceptable(*width, *height)) {
    *why = "a frame of " + std::to_string(*width) + "x" + std::to_string(*height) + " with maximum " +
           std::to_string(maximum) + " (only 8-bit frames of a sensible size)";
    return Read::Bad;
  }
  // The size is cast before multiplying. A 640x480 frame, for example, takes 921600 bytes.
  const size_t size = static_cast<size_t>(*width) * *height * 3;
  // The buffer is reused for every frame, so after the loop it holds the last frame read.
  pixels->resize(size);
  if (std::fread(pixels->data(), 1, size, f) != size) {
    *why = "a frame cut short";
    return Read::Bad;
  }
  return Read::Frame;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    // Any argument starting with '-' is refused as an option, except a lone "-". A frame number
    // like "-1" therefore ends here, before strtol.
    if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::fprintf(stderr, "kr_frames: unknown option '%s'\n", argv[i]);
      return usage();
    }
  }
  // Two arguments count the frames. Four extract one frame.
  if (argc != 2 && argc != 4) return usage();
  long wanted = -1;
  if (argc == 4) {
    char* end = nullptr;
    wanted = std::strtol(argv[2], &end, 10);
    // Refuses empty text and trailing characters such as "3x".
    if (end == argv[2] || *end != '\0' || wanted < 0) {
      std::fprintf(stderr, "kr_frames: '%s' is no frame number\n", argv[2]);
      return 1;
    }
  }
  FILE* f = std::fopen(argv[1], "rb");
  if (!f) {
    std::fprintf(stderr, "kr_frames: can't open '%s'\n", argv[1]);
    return 1;
  }
  // The printed size is frame 0's, even if later frames differ.
  long count = 0, width = 0, height = 0, first_width = 0, first_height = 0;
  std::vector<uint8_t> pixels;
  std::string why;
  for (;;) {
    Read r = next_frame(f, &width, &height, &pixels, &why);
    if (r == Read::End) break;
    if (r == Read::Bad) {
      std::fprintf(stderr, "kr_frames: frame %ld of '%s': %s\n", count, argv[1], why.c_str());
      std::fclose(f);
      return 1;
    }
    if (count == 0) first_width = width, first_height = height;
    // Stops before the increment, so count equals wanted and pixels hold that frame. With three
    // frames and wanted 5, the loop ends with count 3 instead.
    if (count == wanted) break;
    ++count;
  }
  std::fclose(f);
  if (wanted < 0) {
    std::printf("%ld frames of %ldx%ld\n", count, first_width, first_height);
    return 0;
  }
  // An empty file with frame 0 requested leaves count equal to wanted, but pixels empty.
  if (count != wanted || pixels.empty()) {
    std::fprintf(stderr, "kr_frames: '%s' has %ld frames; there is no frame %ld\n", argv[1], count, wanted);
    return 1;
  }
  std::string png = png_encode_rgb(pixels.data(), static_cast<int>(width), static_cast<int>(height));
  FILE* out = std::fopen(argv[3], "wb");
  // An empty PNG string is treated as a failure to write, like a failed open or a short write.
  if (png.empty() || !out || std::fwrite(png.data(), 1, png.size(), out) != png.size()) {
    if (out) std::fclose(out);
    std::fprintf(stderr, "kr_frames: can't write '%s'\n", argv[3]);
    return 1;
  }
  std::fclose(out);
  return 0;
}
