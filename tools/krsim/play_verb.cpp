// krsim play: replays a demo with no window through the game's own session
// and frame step, printing each replayed bike's state.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "bike/bike.h"
#include "bike/physics_world.h"
#include "session/frame_step.h"
#include "session/session.h"
#include "session/session_demo.h"
#include "session/session_setup.h"
#include "demo/demo.h"
#include "demo/demo_player.h"
#include "platform/messages.h"
#include "tools/krsim/krsim.h"
#include "tools/krsim/slot_rows.h"
#include "track/track.h"

namespace {

const char kUsage[] =
    "usage: krsim play FILE.krdemo [--csv] [--every K] [--steps N] [--seek SECONDS]...\n"
    "                  [--accurate-skip]\n"
    "\n"
    "Plays a demo with no window: its track loads and its riders are posed from\n"
    "their recorded states every step, as in the game.\n"
    "\n"
    "  --csv            print every replayed bike's state at every K-th step of\n"
    "                   the race clock, in the columns of krsim ride with the\n"
    "                   slot first (front_load and rear_load are 0: a replayed\n"
    "                   bike carries no loads); a row shows the bike as posed\n"
    "                   for its step, which is where the recorded race had it\n"
    "                   at that step, with the gates it had counted by then\n"
    "  --every K        steps of the race clock between rows (default 16)\n"
    "  --steps N        stop after N steps have been run (default: the end of\n"
    "                   the demo); a skip counts as one\n"
    "  --seek SECONDS   skip forward or rewind (negative) by that much; the n-th\n"
    "                   --seek is taken before the (n+1)-th step, so\n"
    "                   '--seek 5 --seek -5' skips and comes back\n"
    "  --accurate-skip  skips forward race the replay there step by step, in\n"
    "                   demos of every version (version 6 demos always do;\n"
    "                   older ones jump otherwise)\n"
    "\n"
    "Without --csv it prints the demo's header, and at the end the race clock and\n"
    "the standings. What the player finds wrong with the file (a chunk cut off\n"
    "or refused, and so on) goes to standard error as it is found.\n";

// What the player found wrong with the file goes to standard error as it
// is found; `printed` counts the findings printed so far.
void print_notices(size_t& printed) {
  const std::vector<std::string>& notices = demo_player().notices;
  for (; printed < notices.size(); ++printed) std::fprintf(stderr, "%s\n", notices[printed].c_str());
}

}  // namespace

int krsim_play(const std::vector<std::string>& args) {
  KrsimArgs a("play", kUsage, args);
  std::string file;
  bool csv = false;
  long every = 16, steps = 0;
  std::vector<double> seeks;
  while (a.next()) {
    if (a.help_asked()) return a.help();
    if (a.is("--csv")) {
      csv = true;
    } else if (a.is("--every")) {
      if (!a.integer(every, 1, 1000000)) return 1;
    } else if (a.is("--steps")) {
      if (!a.integer(steps, 1, 1000000000)) return 1;
    } else if (a.is("--seek")) {
      double seconds;
      if (!a.number(seconds, -1e6, 1e6)) return 1;
      seeks.push_back(seconds);
    } else if (a.is("--accurate-skip")) {
      set_accurate_skip(true);
    } else if (a.is_option()) {
      return a.unknown();
    } else if (file.empty()) {
      file = a.current();
    } else {
      return a.fail("one demo at a time");
    }
  }
  if (file.empty()) return a.fail("which demo? Give its file");

  std::string track;
  if (!open_demo_for_playback(file.c_str(), &track)) {
    for (const std::string& m : recent_messages()) std::fprintf(stderr, "%s\n", m.c_str());
    std::fprintf(stderr, "krsim play: '%s' is not a demo that can be played\n", file.c_str());
    return 1;
  }
  Session& s = current_session();
  PhysicsWorld& world = s.world;
  if (!physics_world_create(world)) {
    std::fprintf(stderr, "krsim play: the physics library did not start\n");
    return 1;
  }
  empty_slots(s, false);
  SessionRequest request;
  request.table = &s.table;
  request.track = track;
  request.play_demo = true;
  request.line_skill = -1;
  if (!session_setup(s, request)) {
    for (const std::string& m : recent_messages()) std::fprintf(stderr, "%s\n", m.c_str());
    std::fprintf(stderr, "krsim play: the demo's track '%s' did not load\n", track.c_str());
    close_demo(demo_player());
    physics_world_destroy(world);
    return 1;
  }
  size_t printed = 0;
  print_notices(printed);
  const DemoHeader& h = demo_player().header;
  if (!csv) std::printf("demo: %s on %s, %zu riders, start step %d\n", file.c_str(), h.track.c_str(), h.riders.size(), h.start_step);
  else print_slot_row_header();

  long run = 0;
  while (steps == 0 || run < steps) {
    // A seek still to take is taken even once the replay has reached its
    // end: a rewind from there plays on.
    const bool seek_now = run >= 1 && static_cast<size_t>(run - 1) < seeks.size();
    if (!seek_now && replay_over(s)) break;
    if (seek_now) {
      // Taken here rather than in the step, so that the gates below are
      // read where the seek left them.
      seek_demo(seeks[run - 1]);
      handle_demo_seek(s);
    }
    // A row shows the gates as the live race had them when its bikes stood
    // so: counted up to the step before (a step's crossings are tested
    // where its bikes stand after it).
    std::array<int, kSlotCount> gates{};
    for (int i = 0; i < kSlotCount; ++i) gates[i] = s.slots[i].timing.gates_passed;
    frame_step(s);
    ++run;
    print_notices(printed);
    // The bikes stand as posed for the step just run.
    const long posed = s.race.race_step - 1;
    if (!csv || posed % every != 0) continue;
    for (int i = 0; i < kSlotCount; ++i) {
      const SessionSlot& slot = s.slots[i];
      if (slot.bike && slot.source == ReplayedSource) print_slot_row(i, posed, *slot.bike, gates[i]);
    }
  }
  if (!csv) {
    std::printf("clock: step %d\n", s.race.race_step);
    std::printf("%4s %4s %4s %-16s %6s\n", "pos", "slot", "no.", "bike", "gates");
    int position = 0;
    for (const StandingsEntry& e : s.race.standings) {
      const SessionSlot& slot = s.slots[e.slot];
      std::printf("%4d %4d %4s %-16s %6d\n", ++position, e.slot, slot.number.c_str(), slot.model.c_str(), e.gates_passed);
    }
  }
  free_session(s);
  free_track(s);
  physics_world_destroy(world);
  std::fprintf(stderr, "ODE messages: %ld\n", physics_message_count());
  return 0;
}
