#include "config/configuration.h"

#include <atomic>

namespace {
std::atomic<Configuration*> g_in_use{nullptr};
std::atomic<unsigned> g_revision{0};
}  // namespace

namespace {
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

Configuration& configuration() {
  if (Configuration* c = g_in_use.load(std::memory_order_acquire)) return built(*c);
  static Configuration own;
  return built(own);
}

void use_configuration(Configuration* config) {
  g_in_use.store(config, std::memory_order_release);
  note_settings_changed();
}

unsigned settings_revision() { return g_revision.load(std::memory_order_acquire); }
void note_settings_changed() { g_revision.fetch_add(1, std::memory_order_acq_rel); }
