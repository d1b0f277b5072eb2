/*
 * Turns what the display reports into the game's mode list and the choices made from it.
 * build_display_mode_list filters out unusable depths and repeated sizes; display_mode_names and
 * choose_fullscreen_size then read only that list, where the desktop mode comes first when its
 * depth was usable.
 */
#include "platform/display_modes.h"

#include <cstdio>

#include "platform/log.h"

bool usable_display_depth(int bits) { return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32; }

std::vector<DisplayMode> build_display_mode_list(const DisplayMode* desktop, const std::vector<DisplayMode>& reported) {
  std::vector<DisplayMode> modes;
  if (desktop) {
    const DisplayMode& d = *desktop;
    bool usable = usable_display_depth(d.bits);
    tarn_log("Registry mode is %dx%dx%d@%dhz%s\n", d.width, d.height, d.bits, d.refresh, usable ? "" : " (ignored)");
    if (usable) modes.push_back(d);
  }
  for (const DisplayMode& m : reported) {
    if (!usable_display_depth(m.bits)) {
      tarn_log("Found mode %dx%dx%d@%dhz (ignored)\n", m.width, m.height, m.bits, m.refresh);
      continue;
    }
    bool listed = false;
    // Duplicates are judged by size and depth alone, so another refresh rate of a listed mode is
    // dropped and the first one met (or the desktop's) is kept.
    for (const DisplayMode& l : modes) listed |= l.width == m.width && l.height == m.height && l.bits == m.bits;
    if (listed) continue;
    modes.push_back(m);
    tarn_log("Found mode %dx%dx%d@%dhz\n", m.width, m.height, m.bits, m.refresh);
  }
  return modes;
}

std::vector<std::string> display_mode_names(const std::vector<DisplayMode>& modes) {
  std::vector<std::string> names;
  if (modes.empty()) return names;
  for (const DisplayMode& m : modes) {
    // The menu lists sizes at the first mode's depth, which is the desktop's when it was usable.
    if (m.bits != modes[0].bits) continue;
    char name[32];
    std::snprintf(name, sizeof name, "%dx%d", m.width, m.height);
    bool named = false;
    for (const std::string& n : names) named |= n == name;
    if (!named) names.push_back(name);
  }
  return names;
}

void choose_fullscreen_size(const std::vector<DisplayMode>& modes, const DisplayMode* desktop, int width,
                            int height, int* out_width, int* out_height) {
  *out_width = desktop ? desktop->width : 640;
  *out_height = desktop ? desktop->height : 480;
  if (width <= 0 || height <= 0) return;
  const DisplayMode* best = nullptr;
  for (const DisplayMode& m : modes) {
    if (m.width < width || m.height < height) continue;
    // Strict less-than keeps the first listed on a tie; asking 800x600 from 1024x768 and 800x600
    // picks 800x600, sum 1400 against 1792.
    if (!best || m.width + m.height < best->width + best->height) best = &m;
  }
  if (!best) return;
  *out_width = best->width;
  *out_height = best->height;
}

ChannelBits colour_channel_bits(int colour_bits) {
  switch (colour_bits) {
    case 32:
    case 24: return {8, 8, 8};
    case 16: return {5, 6, 5};
    case 15: return {5, 5, 5};
    default: return {};
  }
}
