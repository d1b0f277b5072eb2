/*
 * Parses the LINK and ANIM1 texture files from text already in memory, using a Scanner that moves
 * a position through the string. anim_parse reads the header, the sequence and then the pictures
 * in that order, checking every bound before any picture is read, and anim_entry_at maps elapsed
 * ticks to a sequence entry.
 */
#include "assets/texture_files.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "files/data_limits.h"

namespace {

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Holds a reference to the text, which must outlive it. integer leaves pos unchanged when it
// fails.
struct Scanner {
  const std::string& s;
  size_t pos = 0;
  void skip_blanks() {
    while (pos < s.size() && blank(s[pos])) ++pos;
  }
  bool at_end() {
    skip_blanks();
    return pos >= s.size();
  }
  // One "%d": optional sign and digits, within int.
  bool integer(int& out) {
    skip_blanks();
    size_t p = pos;
    bool negative = false;
    if (p < s.size() && (s[p] == '-' || s[p] == '+')) negative = s[p++] == '-';
    if (p >= s.size() || !std::isdigit(static_cast<unsigned char>(s[p]))) return false;
    long long v = 0;
    while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) {
      v = v * 10 + (s[p++] - '0');
      // Stops once the magnitude passes 2147483648, the largest a negative int can take, so the
      // long long never overflows; "-2147483648" passes, and "2147483648" fails at the next check.
      if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) return false;
    out = static_cast<int>(v);
    pos = p;
    return true;
  }
  // At most 15 characters, so a longer run is split across calls.
  std::string word() {
    skip_blanks();
    size_t start = pos;
    while (pos < s.size() && !blank(s[pos]) && pos - start < 15) ++pos;
    return s.substr(start, pos - start);
  }
  // The rest of the current line after the word, and the next line.
  std::string next_line() {
    while (pos < s.size() && s[pos] != '\n') ++pos;
    if (pos < s.size()) ++pos;
    size_t start = pos;
    while (pos < s.size() && s[pos] != '\n' && s[pos] != '\r') ++pos;
    std::string line = s.substr(start, pos - start);
    while (!line.empty() && blank(line.back())) line.pop_back();
    size_t lead = 0;
    while (lead < line.size() && blank(line[lead])) ++lead;
    return line.substr(lead);
  }
};

// Formats into a 200-byte buffer, truncating longer text; every argument is passed as long to
// match %ld.
std::string text(const char* format, long a, long b = 0, long c = 0) {
  char buf[200];
  std::snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
}

}  // namespace

// The "LINK" prefix is optional; a file without it is taken whole as the target.
bool link_target(const std::string& file, std::string& target) {
  size_t p = file.compare(0, 4, "LINK") == 0 ? 4 : 0;
  while (p < file.size() && blank(file[p])) ++p;
  target = file.substr(p, 1023);
  while (!target.empty() && blank(target.back())) target.pop_back();
  return !target.empty();
}

bool anim_parse(const std::string& file, AnimFile& out, std::string& error, bool& refused) {
  out = AnimFile{};
  refused = false;
  Scanner in{file};
  if (in.word() != "ANIM1") {
    error = "Error reading .seq: no ANIM1 header";
    return false;
  }
  int length = 0, count = 0, ticks = 0, loop = 0;
  if (!in.integer(length) || !in.integer(count) || !in.integer(ticks) || !in.integer(loop)) {
    error = "Error reading .seq header";
    return false;
  }
  // No frames, no pictures or no ticks a frame leave nothing to show (and a
  // division or a wrap by zero); counts beyond the bounds are refused before
  // anything is allocated for them.
  if (length < 1 || count < 1 || ticks < 1 || length > kAnimMaxLength || count > kAnimMaxImages ||
      ticks > kAnimMaxTicks) {
    error = text("%ld frames of %ld pictures at %ld ticks each is no animation", length, count, ticks);
    // Only exceeded bounds count as refused; zero or negative counts are reported as damage.
    refused = length > kAnimMaxLength || count > kAnimMaxImages || ticks > kAnimMaxTicks;
    return false;
  }
  out.length = length;
  out.ticks = ticks;
  out.loop = loop != 0;
  for (int i = 0; i < length; ++i) {
    int index = -1;
    if (!in.integer(index) || index < 0 || index >= count) {
      error = text("Error reading .seq frame %ld", i);
      return false;
    }
    out.sequence.push_back(index);
  }
  for (int g = 0; g < count; ++g) {
    if (in.at_end()) {
      error = "EOF while reading .seq";
      return false;
    }
    // The position of the word is kept because jraw_decode_at parses from the "J6"/"J7" word
    // itself; the scanner then continues where decoding stopped.
    const size_t word_at = in.pos;
    const std::string word = in.word();
    Image img;
    if (word == "J6" || word == "J7") {
      size_t pos = word_at;
      if (!jraw_decode_at(file, pos, img)) {
        error = text("Error reading .seq frame %ld", g);
        return false;
      }
      in.pos = pos;
    } else if (word == "PNG") {
      // next_line skips the rest of the "PNG" line and returns the next line trimmed of blanks.
      const std::string name = in.next_line();
      if (!data_file_name_acceptable(name.c_str())) {
        refused = true;
        error = "Can't read " + name.substr(0, 900) + ": not a data file";
        return false;
      }
      if (!png_read(name.c_str(), img)) {
        error = "Can't read " + name.substr(0, 900);
        return false;
      }
    } else {
      error = text("Error reading .seq frame %ld", g);
      return false;
    }
    // The first picture is checked against the pixel cap divided by count, which avoids
    // multiplying; with 1024 pictures each may hold 65536 bytes, exactly 128 x 128 x 4. Later
    // pictures must match its size and depth, so the whole set stays within the cap.
    if (g == 0) {
      const long each = static_cast<long>(img.width) * img.height * img.channels;
      if (each > kAnimPixelCap / count) {
        refused = true;
        error = text("%ld pictures of %ld bytes each are more than an animation may hold", count, each);
        return false;
      }
    } else if (img.width != out.images[0].width || img.height != out.images[0].height) {
      error = "Width/height mismatch reading .seq";
      return false;
    } else if (img.channels != out.images[0].channels) {
      error = "Depth mismatch reading .seq";
      return false;
    }
    out.images.push_back(std::move(img));
  }
  return true;
}

// With ticks 10 and length 3, 25 ticks gives entry 2, and 35 gives 0 when looping or 2 when held.
// Negative and NaN elapsed count as 0, and an infinite step wraps to 0.
int anim_entry_at(const AnimFile& anim, double elapsed) {
  if (anim.length < 1 || anim.ticks < 1) return 0;
  if (!(elapsed > 0)) elapsed = 0;  // also NaN
  const double step = std::floor(elapsed / anim.ticks);
  if (anim.loop) return std::isfinite(step) ? static_cast<int>(std::fmod(step, anim.length)) : 0;
  return step >= anim.length - 1 ? anim.length - 1 : static_cast<int>(step);
}
