// The two texture files that are not pictures: "LINK", which names another
// texture to use instead, and "ANIM1" (".seq"), an animated texture: a
// sequence of frames drawn from a set of pictures of one size.
#pragma once
#include <string>
#include <vector>

#include "images/image.h"

// A LINK file's target: the rest of the file after the word "LINK", leading
// white space skipped, trailing white space removed, at most 1023
// characters. False when nothing is left.
bool link_target(const std::string& file, std::string& target);

// Bounds on an animation, well above any real one; a file beyond them is
// refused before its pictures are read.
constexpr int kAnimMaxLength = 65536;   // sequence entries
constexpr int kAnimMaxImages = 1024;    // pictures
constexpr int kAnimMaxTicks = 1 << 20;  // ticks a frame
constexpr long kAnimPixelCap = 64L * 1024 * 1024;  // bytes of all pictures

struct AnimFile {
  int length = 0;  // F: sequence entries
  int ticks = 1;   // k: ticks each entry shows
  bool loop = false;
  std::vector<int> sequence;  // F picture indices, each below images.size()
  std::vector<Image> images;  // G pictures, all of one size and depth
};

// Parses an "ANIM1" file: "F G k loop", the F indices, then G pictures, each
// the word "J6"/"J7" starting a raw picture or "PNG" and on the next line a
// PNG's data-file name. False with the reason in `error` (the console text).
// `refused` is set when the file claims more than the bounds allow (no file
// of its kind) rather than being damaged.
bool anim_parse(const std::string& file, AnimFile& out, std::string& error, bool& refused);

// Which sequence entry shows `elapsed` ticks after the start: entry
// floor(elapsed / ticks), wrapped with loop, else held at the last.
int anim_entry_at(const AnimFile& anim, double elapsed);
