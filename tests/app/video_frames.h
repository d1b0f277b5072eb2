// The frames of a --record-video recording: P6 images one after another.
#pragma once
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/gl/gl_window.h"

// The P6 images of a recording, in order; stops at the first that is not
// whole, saying why in `problem`.
inline std::vector<RgbFrame> frames_of(const std::string& video, std::string* problem) {
  std::vector<RgbFrame> frames;
  size_t at = 0;
  while (at < video.size()) {
    int width = 0, height = 0, maximum = 0, used = 0;
    // Exactly one white-space byte ends the header: the first pixel's
    // bytes may look like white space too (a red of 32 is a blank).
    if (std::sscanf(video.c_str() + at, "P6\n%d %d\n%d%n", &width, &height, &maximum, &used) != 3 || used == 0 ||
        maximum != 255 || width <= 0 || height <= 0 || at + used >= video.size() ||
        !std::isspace(static_cast<unsigned char>(video[at + used]))) {
      *problem = "no P6 header at byte " + std::to_string(at);
      break;
    }
    at += used + 1;
    const size_t size = static_cast<size_t>(width) * height * 3;
    if (video.size() - at < size) {
      *problem = "a frame cut short";
      break;
    }
    RgbFrame f;
    f.width = width;
    f.height = height;
    f.rgb.assign(video.begin() + at, video.begin() + at + size);
    frames.push_back(std::move(f));
    at += size;
  }
  return frames;
}

// The same, for a recording the caller checks by its frame count.
inline std::vector<RgbFrame> frames_of(const std::string& video) {
  std::string problem;
  return frames_of(video, &problem);
}
