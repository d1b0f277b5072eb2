// A texture device for tests: ids count up from 1, each texture's bytes are
// its levels' pixels, and every call is recorded.
#pragma once
#include <map>
#include <vector>

#include "assets/texture_device.h"

// Stands in for the texture device. create records each upload's size, channels, flags and border
// under ids counting up from 1, and adds the bytes of its uploaded levels to *bytes. replace
// counts replacements per id, and destroy forgets the texture. table() hands these three functions
// out as a TextureDevice. alive() and next() are function statics, so their contents persist
// across every test in one run.
struct FakeTextureDevice {
  struct Texture {
    int width = 0, height = 0, channels = 0, levels = 0, flags = 0;
    float border[4] = {};
    bool has_border = false;
    int replaced = 0;
  };
  static std::map<unsigned, Texture>& alive() {
    static std::map<unsigned, Texture> a;
    return a;
  }
  static unsigned& next() {
    static unsigned n = 1;
    return n;
  }
  static unsigned create(const TextureUpload& up, unsigned long* bytes) {
    Texture t;
    t.width = up.chain->levels[0].width;
    t.height = up.chain->levels[0].height;
    t.channels = up.chain->channels;
    t.flags = up.flags;
    // With flag bit 8 set, only level 0 is kept, both in levels and in the bytes added below.
    t.levels = (up.flags & 8) ? 1 : static_cast<int>(up.chain->levels.size());
    t.has_border = up.has_border;
    for (int k = 0; k < 4; ++k) t.border[k] = up.border[k];
    for (int k = 0; k < t.levels; ++k) *bytes += up.chain->levels[k].pixels.size();
    const unsigned id = next()++;
    alive()[id] = t;
    return id;
  }
  static void replace(unsigned id, const MipChain&) { ++alive()[id].replaced; }
  static void destroy(unsigned id) { alive().erase(id); }
  static const TextureDevice& table() {
    static const TextureDevice d = {"fake", create, replace, destroy};
    return d;
  }
};
