/*
 * Hands out the configuration record in use, building its tables on first access, and keeps the
 * revision counter that readers compare to notice possible setting changes.
 */
#include "config/configuration.h"

#include <atomic>

#include "platform/record_in_use.h"

namespace {
std::atomic<unsigned> g_revision{0};
}  // namespace

namespace {
// The built flag makes this run once per record; each appearance list starts with only "default",
// which has no texture.
Configuration& built(Configuration& c) {
  if (c.built) return c;
  c.settings = fresh_settings_table();
  c.setup = fresh_setup_table();
  for (AppearanceList& l : c.appearance) {
    l.texts = {"default"};
    l.textures = {""};
  }
  c.built = true;
  return c;
}
}  // namespace

Configuration& configuration() { return built(RecordInUse<Configuration>::get()); }

void use_configuration(Configuration* config) {
  RecordInUse<Configuration>::use(config);
  note_settings_changed();
}

unsigned settings_revision() { return g_revision.load(std::memory_order_acquire); }
void note_settings_changed() { g_revision.fetch_add(1, std::memory_order_acq_rel); }
