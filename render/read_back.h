// Reading the drawn frame back from GL: for screenshots, the recorded video
// and tests. Read before the buffers are swapped: after a swap the back
// buffer's contents are undefined.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

// The colour buffer's pixels as RGB bytes, rows bottom first (as GL gives
// them); empty for a size of 0 or less.
std::vector<uint8_t> read_frame_rgb(int width, int height);

// Reverses the order of the rows (bottom first <-> top first).
std::vector<uint8_t> flip_rows(const std::vector<uint8_t>& rgb, int width, int height);

// Writes the frame as one binary PPM image ("P6\n%d %d\n255\n", then the
// rows from the top down); false when the stream refused the bytes.
bool write_ppm_frame(FILE* out, int width, int height);

// Saves the frame as an 8-bit RGB PNG (top row first) under a data-file
// name ("@name" is the home folder); false when it cannot be written.
bool save_frame_png(const char* name, int width, int height);
