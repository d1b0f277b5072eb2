// krsim track NAME: loads a track exactly as the game does and prints one
// summary line per part.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "platform/log.h"
#include "platform/messages.h"
#include "tools/krsim/krsim.h"
#include "track/track.h"

namespace {

// Printed by the help option and alongside argument errors.
const char kUsage[] =
    "usage: krsim track NAME\n"
    "\n"
    "Loads the track folder NAME from the game data exactly as the game does and\n"
    "prints a summary line for each part: ground, tiles, gates and laps, objects,\n"
    "cameras and the identity digest the race server compares. Exits 1 with the\n"
    "loader's messages when the track does not load.\n";

void print_ground(const Terrain& t) {
  std::printf("ground: %.0f x %.0f ft, %d x %d samples at %g ft, heights %.2f .. %.2f ft (relief %.2f ft)\n",
              t.world_size, t.world_size, t.size, t.size, t.spacing, t.hmin, t.hmax, t.hmax - t.hmin);
  // Transition and alternative tiles only blend the ground types.
  int transitions = 0;
  std::string kinds;
  for (int i = 0; i < t.tile_count; ++i) {
    // The plain form puts the index in both the second and third bytes: tile 2 has code 2·65536 +
    // 2·256 = 131584.
    if (t.tile_types[i].tile_code != i * 65536 + i * 256) {
      ++transitions;
      continue;
    }
    std::string name = tile_base_name(t.tile_types[i].texture_name);
    // A plain tile with no texture name is listed as "(none)", so each plain tile still takes one
    // word.
    kinds += " " + (name.empty() ? std::string("(none)") : name);
  }
  std::printf("tiles: %d types (%d transitions):%s\n", t.tile_count, transitions, kinds.c_str());
}

void print_gates(const TimingGates& g) {
  std::printf("gates: %zu start slots, %zu checkpoints", g.start_slots.size(), g.checkpoints.size());
  if (!g.checkpoints.empty()) {
    // Lap lengths are shown only when the track has checkpoints.
    std::printf(", first lap %zu gates %.0f ft, normal lap %zu gates %.0f ft", g.first_lap.size(),
                lap_path_feet(g, g.first_lap, false), g.normal_lap.size(), lap_path_feet(g, g.normal_lap, true));
  }
  std::printf("\n");
}

void print_objects(const Track& t) {
  size_t placed = 0, with_shape = 0;
  std::set<std::string> shapes;
  for (const Statue& s : t.statues) {
    // Statues marked as start gates are counted apart, as the total minus the placed ones.
    if (s.start_gate) continue;
    ++placed;
    if (!s.shape_name.empty()) {
      ++with_shape;
      shapes.insert(s.shape_name);
    }
  }
  // Internal billboards, such as the flaggers', are left out, so the count is only of placed
  // billboards.
  size_t boards = std::count_if(t.billboards.begin(), t.billboards.end(), [](const Billboard& b) { return !b.internal; });
  std::printf("statues: %zu placed (%zu with collision shapes, %zu distinct shapes), %zu start gates\n", placed,
              with_shape, shapes.size(), t.statues.size() - placed);
  std::printf("billboards: %zu, flaggers: %zu course%s, decals: %zu\n", boards, t.flaggers.course.size(),
              t.flaggers.start.billboard >= 0 ? " + start and finish" : "", t.terrain.decals.size());
  int watched = 0;
  // An entry of -1 or below means no camera watches that gate.
  for (int c : t.cameras.gate_camera) watched += c >= 0;
  std::printf("cameras: %zu, watching %d gates\n", t.cameras.cameras.size(), watched);
}

}  // namespace

int krsim_track(const std::vector<std::string>& args) {
  KrsimArgs a("track", kUsage, args);
  std::string name;
  // The only argument allowed is a single track folder name; any option other than help is
  // refused, and so is a second name.
  while (a.next()) {
    if (a.help_asked()) return a.help();
    if (a.is_option()) return a.unknown();
    if (!name.empty()) return a.fail("one track at a time ('%s' and '%s')", name.c_str(), a.current().c_str());
    name = a.current();
  }
  if (name.empty()) return a.fail("which track? Give its folder name");

  // The tool loads into the game's own current track, so the result matches what the game would
  // load.
  Track& t = current_track();
  t.folder = name;
  if (!track_load(t)) {
    // On failure the queued console messages go to stderr first, then the loader's last error if
    // there is one.
    for (const std::string& m : recent_messages()) std::fprintf(stderr, "%s\n", m.c_str());
    // The console's words are short; the reader's reason went to the log.
    const char* why = tarn_last_error();
    if (why && *why) std::fprintf(stderr, "the last error: %s\n", why);
    std::fprintf(stderr, "krsim track: '%s' did not load\n", name.c_str());
    return 1;
  }
  std::printf("track: %s \"%s\"\n", t.folder.c_str(), t.title.c_str());
  print_ground(t.terrain);
  print_gates(t.gates);
  print_objects(t);
  std::printf("digest: ");
  // The digest bytes are printed as lowercase hex, two digits per byte.
  for (uint8_t b : t.track_digest) std::printf("%02x", b);
  std::printf("\n");
  // Messages from a successful load also go to stderr, so stdout holds only the summary.
  for (const std::string& m : recent_messages()) std::fprintf(stderr, "%s\n", m.c_str());
  // Unloaded after printing so the shared current track is left empty.
  track_unload(t);
  return 0;
}
