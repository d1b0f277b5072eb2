/*
 * Holds the two process-wide values both caches read, the session generation and the debug level,
 * and folds names for case-blind lookups.
 */
#include "assets/asset_state.h"

#include <cctype>

namespace {
int g_generation = 0;
int g_debug_level = 0;
}  // namespace

int asset_generation() { return g_generation; }
void asset_generation_advance() { ++g_generation; }
void asset_generation_reset() { g_generation = 0; }
int asset_debug_level() { return g_debug_level; }
void asset_set_debug_level(int level) { g_debug_level = level; }

std::string asset_folded_name(const std::string& name) {
  std::string out = name;
  // Casting to unsigned char first keeps std::tolower defined for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
