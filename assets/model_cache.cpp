/*
 * Keeps each model in a vector slot whose index plus one is its id, with two name maps (exact and
 * case-folded) that lead to that id. model_get reads a model through model_read on first request
 * and, for a name starting with '@', also reads the "_lod<k>" variants beside it, which the base
 * model owns. Each request restamps the model with the current generation. model_release_stale and
 * model_cache_clear pass every part of a dropped model and its variants to the renderer's release
 * hook before the Model objects go.
 */
#include "assets/model_cache.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "assets/asset_state.h"
#include "assets/model_file.h"
#include "files/data_files.h"
#include "platform/messages.h"

bool Model::has_environment_part() const {
  for (const ModelPart& p : parts)
    if (p.environment) return true;
  return false;
}

namespace {

struct Cache {
  std::vector<std::unique_ptr<Model>> models;  // id - 1 -> model (null once released)
  std::map<std::string, unsigned> by_name;
  // Folded name to id; a later model whose name folds the same overwrites the earlier entry.
  std::map<std::string, unsigned> folded;
  void (*release_hook)(ModelPart&) = nullptr;
};

Cache& cache() {
  static Cache c;
  return c;
}

bool ends_with_folded(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && asset_folded_name(s.substr(s.size() - tail.size())) == asset_folded_name(tail);
}

// The k of a data-file name "<base>_lod<k><ext>" (".gz" dropped), or -1.
int lod_number(std::string listed, const std::string& base, const std::string& ext) {
  // Dropping ".gz" first makes "bike_lod3.jm.gz" count like "bike_lod3.jm": with base "bike" and
  // ext ".jm", head is "bike_lod", digits "3", k 3.
  if (ends_with_folded(listed, ".gz")) listed.resize(listed.size() - 3);
  const std::string head = base + "_lod";
  if (listed.size() <= head.size() + ext.size() || !ends_with_folded(listed, ext)) return -1;
  if (asset_folded_name(listed.substr(0, head.size())) != asset_folded_name(head)) return -1;
  const std::string digits = listed.substr(head.size(), listed.size() - head.size() - ext.size());
  // At most two digits, and k no more than 30, so that 1 << k in load_variants fits in an int.
  if (digits.empty() || digits.size() > 2) return -1;
  for (char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  const int k = std::atoi(digits.c_str());
  return k <= 30 ? k : -1;
}

void load_variants(Model& m) {
  // Drops the leading '@', which model_get checks before calling this.
  const std::string file = m.name.substr(1);
  const size_t dot = file.find_last_of('.');
  const size_t slash = file.find_last_of('/');
  // A name with no dot after its last slash has no extension, so it has no variants.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return;
  const std::string base = file.substr(0, dot), ext = file.substr(dot);
  std::vector<std::pair<int, std::string>> found;
  for (const std::string& listed : data_file_names()) {
    const int k = lod_number(listed, base, ext);
    if (k < 0) continue;
    // Variant names take the same '@' prefix, with ".gz" dropped, as the names callers ask for.
    std::string name = "@" + listed;
    if (ends_with_folded(name, ".gz")) name.resize(name.size() - 3);
    found.emplace_back(k, name);
  }
  // Sorting the (k, name) pairs orders the variants by increasing k, which model_choose_lod's
  // early stop depends on.
  std::sort(found.begin(), found.end());
  for (const auto& [k, name] : found) {
    auto variant = std::make_unique<Model>();
    // A variant that cannot be read is left out; the later ones are still tried.
    if (!model_read(name, variant->parts)) continue;
    variant->name = name;
    // For example, k 3 gives an LOD distance of 8.
    variant->lod_distance = static_cast<float>(1 << k);
    m.lods.push_back(std::move(variant));
  }
}

void release(Model& m) {
  // Without a hook, only the Model objects themselves are freed.
  if (void (*hook)(ModelPart&) = cache().release_hook) {
    for (ModelPart& p : m.parts) hook(p);
    for (auto& v : m.lods)
      for (ModelPart& p : v->parts) hook(p);
  }
}

}  // namespace

Model* model_get(const char* name) {
  // Null and empty names give null without a lookup.
  if (!name || !*name) return nullptr;
  Cache& c = cache();
  auto it = c.by_name.find(name);
  if (it == c.by_name.end()) {
    auto f = c.folded.find(asset_folded_name(name));
    if (f != c.folded.end()) {
      show_message("Warning: case mismatch on '%.900s'\n", name);
      // A folded hit is resolved through the cached model's own name, so the exact map supplies
      // the id.
      it = c.by_name.find(c.models[f->second - 1]->name);
    }
  }
  if (it != c.by_name.end()) {
    Model* m = c.models[it->second - 1].get();
    // Restamping keeps the model out of the next model_release_stale.
    m->stamp = asset_generation();
    return m;
  }
  auto m = std::make_unique<Model>();
  // A file that cannot be read is not cached, so each later request tries it again.
  if (!model_read(name, m->parts)) return nullptr;
  m->name = name;
  m->stamp = asset_generation();
  if (name[0] == '@') load_variants(*m);
  c.models.push_back(std::move(m));
  // The id is the new slot's index plus one, so ids start at 1 and 0 can mean none.
  const unsigned id = static_cast<unsigned>(c.models.size());
  c.models.back()->id = id;
  c.by_name[name] = id;
  c.folded[asset_folded_name(name)] = id;
  return c.models.back().get();
}

Model* model_by_id(unsigned id) {
  Cache& c = cache();
  return id == 0 || id > c.models.size() ? nullptr : c.models[id - 1].get();
}

const Model& model_choose_lod(const Model& base, double distance, double bias, double scale) {
  const Model* chosen = &base;
  for (const auto& v : base.lods) {
    const double d = v->lod_distance - bias;
    // Comparing squares avoids a square root. With variants at 2, 4 and 8, bias 0, scale 1 and
    // distance 5: 4 <= 25 and 16 <= 25 qualify, 64 > 25 stops, giving the variant at 4.
    if (d <= 0 || d * d <= scale * scale * distance * distance) {
      chosen = v.get();
    } else {
      break;
    }
  }
  return *chosen;
}

void model_release_stale() {
  Cache& c = cache();
  const int now = asset_generation();
  for (auto& slot : c.models) {
    // Null slots are already released; stamp 0 marks entries made before the first session.
    if (!slot || slot->stamp == 0 || slot->stamp == now) continue;
    if (asset_debug_level() >= 1) show_message("deleting model %.900s\n", slot->name.c_str());
    release(*slot);
    c.by_name.erase(slot->name);
    c.folded.erase(asset_folded_name(slot->name));
    // The slot is emptied, not erased, so the ids of the other models stay valid.
    slot.reset();
  }
}

void model_cache_clear() {
  Cache& c = cache();
  for (auto& slot : c.models)
    if (slot) release(*slot);
  void (*hook)(ModelPart&) = c.release_hook;
  // Replacing the whole Cache drops both maps and every slot, so ids start again from 1; the hook
  // is saved and restored so the renderer keeps it.
  c = Cache{};
  c.release_hook = hook;
}

void set_model_release_hook(void (*hook)(ModelPart& part)) { cache().release_hook = hook; }
