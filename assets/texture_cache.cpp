/*
 * Keeps one shared Cache of textures keyed by file name and reached through get, which follows
 * recorded LINK names, tries an exact and then a case-folded match, and otherwise reads the file's
 * first word to choose a loader. Loaders turn pixels into a MipChain through prepare, upload it
 * through the installed device, and insert the entry with its stamp, memory and id indexes.
 * Animated entries keep one chain per picture, and texture_anim_update swaps the one to show into
 * the existing device texture. texture_release_stale drops entries and pictures stamped neither 0
 * nor the current generation. Textures from texture_create live outside by_name and leave only
 * through texture_destroy or texture_cache_clear.
 */
#include "assets/texture_cache.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "assets/asset_state.h"
#include "assets/texture_device.h"
#include "assets/texture_files.h"
#include "config/graphics_params.h"
#include "files/data_limits.h"
#include "files/file_stream.h"
#include "platform/messages.h"

namespace {

// A LINK file holds one name; an ANIM1 file its pictures.
constexpr long kLinkFileCap = 4 * kKiB;
// Bound on the bytes read for one ANIM1 file: the whole pixel budget of its pictures plus one MiB
// for the header, the indices and the picture headers.
constexpr long kAnimFileCap = kAnimPixelCap + 1 * kMiB;
// Links followed for one request; more means they loop.
constexpr int kMaxLinkDepth = 8;

// The parsed file keeps the sequence and timing, but its images lose their pixels once copied into
// chains. shown is the picture index now on the device texture, start is the tick the sequence
// counts from, and stopped freezes it in texture_anim_update.
struct Animation {
  AnimFile file;
  std::vector<MipChain> chains;  // one per picture
  int shown = -1;
  double start = 0;
  bool stopped = false;
};

// Callers hold pointers to pub; std::map nodes never move, so those pointers stay valid until the
// entry is erased.
struct Entry {
  TextureEntry pub;
  std::unique_ptr<Animation> anim;
};

struct Picture {
  Image image;
  int stamp = 0;
};

// Every index maps to a by_name key, so an entry is found by exact name, folded name or device id.
// memory sums pub.memory of the entries and the bytes of created textures.
struct Cache {
  std::map<std::string, Entry> by_name;        // name without '!'
  std::map<std::string, std::string> folded;   // lower case -> by_name key
  std::map<unsigned, std::string> by_id;       // device id -> by_name key
  std::map<std::string, std::string> links;    // LINK name -> target
  std::set<std::string> unreadable;            // refused or damaged: not read again
  std::map<unsigned, unsigned long> created;   // texture_create ids -> bytes
  std::map<std::string, Picture> pictures;
  unsigned long memory = 0;
};

// A function-local static, built on first use and shared by every call.
Cache& cache() {
  static Cache c;
  return c;
}

// texture_info returns by reference, so a miss needs a string that outlives the call.
const std::string kEmpty;

// What a file's first word says it is.
enum class Kind { Missing, J7, J6, Ppm, Anim, Link, Png };

// Reads at most 15 bytes and takes the word up to the first blank. Anything unrecognised, an empty
// file included, counts as Png and is left for png_read to accept or reject.
Kind file_kind(const std::string& name) {
  DataFilePtr f(open_data_file(name.c_str(), "rb"));
  if (!f) return Kind::Missing;
  char head[16] = {};
  const size_t n = read_block(f.get(), head, 15);
  size_t end = 0;
  while (end < n && head[end] != ' ' && head[end] != '\t' && head[end] != '\r' && head[end] != '\n') ++end;
  const std::string word(head, end);
  // Only the first two characters are compared, so "J7" followed by other letters is still J7; a
  // one-letter word never matches.
  if (word.compare(0, 2, "J7") == 0) return Kind::J7;
  if (word.compare(0, 2, "J6") == 0) return Kind::J6;
  if (word.compare(0, 2, "P6") == 0 || word.compare(0, 2, "P3") == 0) return Kind::Ppm;
  if (word == "ANIM1") return Kind::Anim;
  if (word == "LINK") return Kind::Link;
  return Kind::Png;
}

// Resampled to powers of two (with the warning), mipmapped and cut to the
// detail; false after a message when the picture's own levels do not fit.
bool prepare(Image& img, const std::string& name, const TextureInfoSettings& s, int detail, MipChain& chain) {
  // Custom levels come from the picture itself, with no resampling; a picture whose layout does
  // not fit is refused.
  if (s.mip_custom) {
    if (!split_custom_mip_chain(img, chain)) {
      show_message("Warning: Invalid height for custom MIP map in '%.950s'\n", name.c_str());
      return false;
    }
  } else {
    if (!is_power_of_two(img.width) || !is_power_of_two(img.height)) {
      show_message("Warning: Non power of 2 texture '%.950s'\n", name.c_str());
      resample_to_power_of_two(img);
    }
    chain = build_mip_chain(img, s.mip_max_alpha);
  }
  // The detail drop comes last, so the chain keeps every smaller level.
  drop_mip_levels(chain, detail);
  return true;
}

// Only 3-channel pictures get a border colour, taken from level 0. The device adds its byte count
// to *bytes and may return 0, which the null device always does.
unsigned upload(const MipChain& chain, int flags, unsigned long* bytes) {
  TextureUpload up;
  up.chain = &chain;
  up.flags = flags;
  if (chain.channels == 3) {
    up.has_border = true;
    border_colour(chain.levels[0], chain.channels, up.border);
  }
  return texture_device().create(up, bytes);
}

// A '!' request drops no levels; otherwise the detail setting is clamped to 0..10.
int detail_setting(bool full) { return full ? 0 : std::clamp(graphics_params().texture_detail, 0, 10); }

void fill_size(TextureEntry& e, const MipChain& chain) {
  e.width = chain.levels[0].width;
  e.height = chain.levels[0].height;
  e.channels = chain.channels;
  e.levels = static_cast<int>(chain.levels.size());
}

// Stamps the entry with the current generation, adds its memory and takes ownership. by_id is
// filled only for a nonzero id, so entries the device did not make are never found by id.
Entry* insert(const std::string& key, Entry&& entry) {
  Cache& c = cache();
  entry.pub.stamp = asset_generation();
  c.memory += entry.pub.memory;
  Entry& stored = c.by_name[key] = std::move(entry);
  c.folded[asset_folded_name(key)] = key;
  if (stored.pub.id) c.by_id[stored.pub.id] = key;
  return &stored;
}

void unreadable(const std::string& key) { cache().unreadable.insert(key); }

// The whole file is read up to kAnimFileCap. On any read or parse failure the key is marked
// unreadable, so later requests return null without reading again; refused files are reported
// through refuse_data_file, damaged ones through the console.
Entry* load_animation(const std::string& key, const std::string& requested, bool full) {
  std::string file;
  if (!read_whole_data_file(key.c_str(), file, kAnimFileCap)) return unreadable(key), nullptr;
  auto anim = std::make_unique<Animation>();
  std::string error;
  bool refused = false;
  if (!anim_parse(file, anim->file, error, refused)) {
    if (refused) {
      refuse_data_file(key.c_str(), error.c_str());
    } else {
      show_message("%s\n", error.c_str());
    }
    return unreadable(key), nullptr;
  }
  // Every picture of an animation is prepared with default settings: no custom levels and no
  // max-alpha.
  const int detail = detail_setting(full);
  for (Image& img : anim->file.images) {
    MipChain chain;
    prepare(img, key, {}, detail, chain);
    // The chain now holds copies of the pixels, so the source buffers are freed to avoid keeping
    // two copies of every picture.
    img.pixels.clear();  // the chain holds them now
    img.pixels.shrink_to_fit();
    anim->chains.push_back(std::move(chain));
  }
  Entry e;
  e.pub.name = requested;
  e.pub.flags = texture_wrap_flags(key);
  e.pub.animated = true;
  // anim_parse guarantees at least one entry and every index below the picture count, so
  // sequence[0] and the chain lookup are in range.
  anim->shown = anim->file.sequence[0];
  const MipChain& first = anim->chains[anim->shown];
  fill_size(e.pub, first);
  // Later pictures replace this texture's levels in place, so only this first upload's bytes are
  // counted.
  e.pub.id = upload(first, e.pub.flags, &e.pub.memory);
  e.anim = std::move(anim);
  return insert(key, std::move(e));
}

// J6 and J7 go to the raw reader and PPM to its own; everything else is read as PNG, which also
// fills info, and the settings derived from info choose custom levels, max alpha and compression.
Entry* load_picture(const std::string& key, const std::string& requested, Kind kind, bool full) {
  Image img;
  std::string info;
  bool ok = false;
  bool png = false;
  switch (kind) {
    case Kind::J7:
    case Kind::J6:
      ok = jraw_read(key.c_str(), img);
      break;
    case Kind::Ppm:
      ok = ppm_read(key.c_str(), img);
      break;
    default:
      png = true;
      ok = png_read(key.c_str(), img, &info);
      break;
  }
  if (!ok) return unreadable(key), nullptr;
  const TextureInfoSettings s = texture_info_settings(info);
  Entry e;
  e.pub.name = requested;
  e.pub.info = std::move(info);
  e.pub.flags = texture_wrap_flags(key);
  // Compression depends on the global setting, on whether the file is a PNG and on the picture's
  // own setting.
  if (texture_compressed(graphics_params().texture_compress, png, s.compress)) e.pub.flags |= kTextureCompress;
  MipChain chain;
  if (!prepare(img, key, s, detail_setting(full), chain)) return unreadable(key), nullptr;
  fill_size(e.pub, chain);
  e.pub.id = upload(chain, e.pub.flags, &e.pub.memory);
  return insert(key, std::move(e));
}

// A leading '!' is stripped from the key but kept in the entry's name; for example "!road" is
// looked up as "road" with no detail drop. Null, empty and "null" ask for no texture.
Entry* get(const char* requested_name, int depth) {
  if (!requested_name || !*requested_name || std::strcmp(requested_name, "null") == 0) return nullptr;
  Cache& c = cache();
  const bool full = requested_name[0] == '!';
  std::string key = requested_name + (full ? 1 : 0);
  // Names recorded by LINK files lead on to their targets.
  for (int hops = 0; c.links.count(key); ++hops) {
    if (hops >= kMaxLinkDepth) {
      refuse_data_file(requested_name, "its LINK files lead round in a loop");
      return nullptr;
    }
    key = c.links[key];
  }
  auto hit = c.by_name.find(key);
  if (hit == c.by_name.end()) {
    auto f = c.folded.find(asset_folded_name(key));
    if (f != c.folded.end()) {
      show_message("Warning: case mismatch on '%.900s'\n", key.c_str());
      hit = c.by_name.find(f->second);
    }
  }
  // A hit refreshes the stamp, so texture_release_stale keeps textures the current session asked
  // for.
  if (hit != c.by_name.end()) {
    hit->second.pub.stamp = asset_generation();
    return &hit->second;
  }
  // Names already found unreadable are checked only after the cache, so they are never read twice.
  if (c.unreadable.count(key)) return nullptr;
  const Kind kind = file_kind(key);
  switch (kind) {
    case Kind::Missing:
      if (asset_debug_level() >= 1) show_message("Can't open texture \"%.900s\"\n", key.c_str());
      return nullptr;
    case Kind::Link: {
      std::string file, target;
      if (!read_whole_data_file(key.c_str(), file, kLinkFileCap) || !link_target(file, target)) {
        unreadable(key);
        return nullptr;
      }
      // depth counts link files read through the recursive call to get, separately from the
      // recorded hops above.
      if (depth >= kMaxLinkDepth) {
        refuse_data_file(key.c_str(), "its LINK files lead round in a loop or too deep");
        return nullptr;
      }
      if (!data_file_name_acceptable(target.c_str())) {
        refuse_data_file(target.c_str(), "not a data file");
        return nullptr;
      }
      // The link is recorded before recursing. For A linking to B and B linking to A: get(A)
      // records A->B, get(B) records B->A, and get(A) at depth 2 walks the recorded pair until the
      // hop count hits 8 and is refused; both records are then erased on the way back.
      c.links[key] = target;
      Entry* e = get(target.c_str(), depth + 1);
      // A link whose target does not load is forgotten, so a loop of links
      // leaves no record to walk round.
      if (!e) c.links.erase(key);
      return e;
    }
    case Kind::Anim:
      // Loaders store under the resolved key but keep the requested name, '!' included.
      return load_animation(key, requested_name, full);
    default:
      return load_picture(key, requested_name, kind, full);
  }
}

// Id 0 is never indexed, so it returns null at once.
Entry* entry_of(unsigned id) {
  if (id == 0) return nullptr;
  Cache& c = cache();
  auto it = c.by_id.find(id);
  if (it == c.by_id.end()) return nullptr;
  auto e = c.by_name.find(it->second);
  return e == c.by_name.end() ? nullptr : &e->second;
}

// Stamp 0 is never stale; any other stamp is stale once the generation moves on.
bool stale(int stamp) { return stamp != 0 && stamp != asset_generation(); }

}  // namespace

unsigned texture_get(const char* name) {
  const TextureEntry* e = texture_get_entry(name);
  return e ? e->id : 0;
}

const TextureEntry* texture_get_entry(const char* name) {
  Entry* e = get(name, 0);
  return e ? &e->pub : nullptr;
}

const char* texture_name(unsigned id) {
  const Entry* e = entry_of(id);
  return e ? e->pub.name.c_str() : "";
}

const std::string& texture_info(unsigned id) {
  const Entry* e = entry_of(id);
  return e ? e->pub.info : kEmpty;
}

// Rejects sizes image_size_acceptable refuses, channel counts outside 1..4 and buffers of the
// wrong size; for example 3 x 2 RGB needs exactly 18 bytes. It works on a copy and records the
// bytes in created, so texture_memory_used includes them.
unsigned texture_create(const Image& img, int flags, int detail) {
  if (!image_size_acceptable(img.width, img.height) || img.channels < 1 || img.channels > 4 ||
      img.pixels.size() != static_cast<size_t>(img.width) * img.height * img.channels)
    return 0;
  Image copy = img;
  resample_to_power_of_two(copy);
  MipChain chain = build_mip_chain(copy, false);
  drop_mip_levels(chain, detail);
  unsigned long bytes = 0;
  const unsigned id = upload(chain, flags, &bytes);
  if (id) {
    cache().created[id] = bytes;
    cache().memory += bytes;
  }
  return id;
}

// Each level after 0 must be half the one before with a minimum of 1, and every side a power of
// two; for example 8 x 2, 4 x 1, 2 x 1, 1 x 1.
unsigned texture_create_chain(const MipChain& chain, int flags) {
  if (chain.levels.empty() || chain.channels < 1 || chain.channels > 4) return 0;
  for (size_t k = 0; k < chain.levels.size(); ++k) {
    const MipLevel& l = chain.levels[k];
    const int w = k ? std::max(chain.levels[k - 1].width / 2, 1) : l.width;
    const int h = k ? std::max(chain.levels[k - 1].height / 2, 1) : l.height;
    if (l.width != w || l.height != h || !is_power_of_two(w) || !is_power_of_two(h) ||
        l.pixels.size() != static_cast<size_t>(w) * h * chain.channels)
      return 0;
  }
  const MipLevel& last = chain.levels.back();
  // Without kTextureNoMipmaps the chain must end at 1 x 1.
  if (!(flags & kTextureNoMipmaps) && (last.width != 1 || last.height != 1)) return 0;
  unsigned long bytes = 0;
  const unsigned id = upload(chain, flags, &bytes);
  if (id) {
    cache().created[id] = bytes;
    cache().memory += bytes;
  }
  return id;
}

// Only ids from texture_create and texture_create_chain are destroyed; cache ids are left to
// texture_release_stale and texture_cache_clear.
void texture_destroy(unsigned id) {
  Cache& c = cache();
  auto it = c.created.find(id);
  if (it == c.created.end()) return;
  c.memory -= it->second;
  c.created.erase(it);
  texture_device().destroy(id);
}

// Each running animation picks its sequence entry from the ticks since its start and touches the
// device only when the picture changes; a stopped one keeps the picture it last showed.
void texture_anim_update(double now) {
  for (auto& [key, e] : cache().by_name) {
    Animation* a = e.anim.get();
    if (!a || a->stopped) continue;
    const int picture = a->file.sequence[anim_entry_at(a->file, now - a->start)];
    if (picture == a->shown) continue;
    a->shown = picture;
    if (e.pub.id) texture_device().replace(e.pub.id, a->chains[picture]);
  }
}

// Restarts the sequence from entry 0 at now.
void texture_anim_start(unsigned id, double now) {
  if (Entry* e = entry_of(id); e && e->anim) {
    e->anim->start = now;
    e->anim->stopped = false;
  }
}

void texture_anim_stop(unsigned id) {
  if (Entry* e = entry_of(id); e && e->anim) e->anim->stopped = true;
}

int texture_anim_shown(unsigned id) {
  const Entry* e = entry_of(id);
  return e && e->anim ? e->anim->shown : -1;
}

// Pictures are kept in their own map as RGBA and never reach the device. A failed read is not
// remembered, so it is retried on the next request.
const Image* texture_image_get(const char* name) {
  if (!name || !*name) return nullptr;
  Cache& c = cache();
  auto it = c.pictures.find(name);
  if (it == c.pictures.end()) {
    Picture p;
    if (!image_read_rgba(name, p.image)) return nullptr;
    it = c.pictures.emplace(name, std::move(p)).first;
  }
  it->second.stamp = asset_generation();
  return &it->second.image;
}

// Erasing through the returned iterator keeps the walk valid. Links and unreadable names are left
// as they are; anims only numbers the debug messages.
void texture_release_stale() {
  Cache& c = cache();
  int anims = 0;
  for (auto it = c.by_name.begin(); it != c.by_name.end();) {
    Entry& e = it->second;
    if (!stale(e.pub.stamp)) {
      ++it;
      continue;
    }
    if (asset_debug_level() >= 1) {
      if (e.anim) show_message("deleting anim %d for tid %u\n", anims++, e.pub.id);
      show_message("deleting tid %u (%.900s)\n", e.pub.id, e.pub.name.c_str());
    }
    if (e.pub.id) {
      texture_device().destroy(e.pub.id);
      c.by_id.erase(e.pub.id);
    }
    c.memory -= e.pub.memory;
    // The folded index is keyed by the folded form of the by_name key, so it is erased with that
    // form.
    c.folded.erase(asset_folded_name(it->first));
    it = c.by_name.erase(it);
  }
  for (auto it = c.pictures.begin(); it != c.pictures.end();) {
    if (!stale(it->second.stamp)) {
      ++it;
      continue;
    }
    if (asset_debug_level() >= 1) show_message("deleting image %.900s\n", it->first.c_str());
    it = c.pictures.erase(it);
  }
}

unsigned long texture_memory_used() { return cache().memory; }

// Destroys every cache and created id on the device, then replaces the whole Cache, which also
// empties links, unreadable, pictures and memory.
void texture_cache_clear() {
  Cache& c = cache();
  for (auto& [key, e] : c.by_name)
    if (e.pub.id) texture_device().destroy(e.pub.id);
  for (auto& [id, bytes] : c.created) texture_device().destroy(id);
  c = Cache{};
}
