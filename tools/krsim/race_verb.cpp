// krsim race: a whole race with no window, through the same session set-up
// and frame step as the game, with its standings and what it cost.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bike/body_pose.h"
#include "bike/physics_world.h"
#include "session/frame_step.h"
#include "session/robots.h"
#include "session/session.h"
#include "session/session_setup.h"
#include "tools/krsim/audio_recording.h"
#include "demo/demo.h"
#include "platform/messages.h"
#include "race/laps.h"
#include "robot/lines_file.h"
#include "tools/krsim/krsim.h"
#include "tools/krsim/slot_rows.h"
#include "track/track.h"

namespace {

const char kUsage[] =
    "usage: krsim race [--track NAME] [--riders N] [--kind KIND] [--laps N] [--minutes M]\n"
    "                  [--skill novice|amateur|expert] [--seed S] [--steps N] [--trace K] [--json]\n"
    "                  [--learn] [--record FILE.krdemo] [--record-audio FILE] [--csv] [--every K]\n"
    "                  [--grid]\n"
    "\n"
    "Runs a race with no window through the game's own session set-up and frame\n"
    "step, then prints the standings and what the race cost.\n"
    "\n"
    "  --track NAME   the track folder (default rabbithill)\n"
    "  --riders N     riders on the grid, 1..160 (default 40)\n"
    "  --kind KIND    what rides in them: robot (default), robot2 (two-strokes\n"
    "                 first), robot4 (four-strokes first) or human (the player's\n"
    "                 setup, riding with no input)\n"
    "  --laps N       laps of the race (default 3)\n"
    "  --minutes M    a timed race of M minutes plus the laps\n"
    "  --skill SKILL  the robots' lines file (default novice)\n"
    "  --seed S       the step count the roster and the session generator start\n"
    "                 from (default 0)\n"
    "  --steps N      stop after N steps even if riders are still racing (default:\n"
    "                 five minutes a lap and a minute more)\n"
    "  --learn        the race changes the lines file of the skill: what the\n"
    "                 robots learned is written back to the track's folder in\n"
    "                 the home folder (\"Remembering lines...\")\n"
    "  --trace K      every K steps, a line per rider on standard error: where\n"
    "                 it is, its speed, gates, path target and controls\n"
    "  --json         print the result as one JSON object: per rider also its\n"
    "                 crashes, the marshals' put-backs and stand-ups, and its\n"
    "                 place over the line at the end of every lap and the\n"
    "                 longest it went without crossing a gate\n"
    "  --record FILE  record the race into a demo file (krsim play replays it)\n"
    "  --record-audio FILE  the engines as heard from the first rider, 8-bit\n"
    "                 unsigned stereo at 88320 samples a second, 690 a step\n"
    "                 (play it with: aplay -f U8 -c 2 -r 88320 FILE)\n"
    "  --csv          instead of the standings, every bike's state at every K-th\n"
    "                 step of the race clock (and at the start), in the rows of\n"
    "                 krsim play --csv (front_load and rear_load are 0); a demo\n"
    "                 recorded alongside holds these states at the steps that\n"
    "                 are multiples of 4\n"
    "  --every K      steps of the race clock between rows (default 16)\n"
    "  --grid         report the start: for every rider where its frame stood\n"
    "                 3 s after the reset and at the gate drop, how far it\n"
    "                 strayed in between, and in how many steps before the drop\n"
    "                 it touched another bike and its start gate was touched\n"
    "\n"
    "The race ends when every rider has finished or the steps run out. Two runs\n"
    "with the same arguments give the same standings. The last line on standard\n"
    "error counts the physics library's messages.\n";

// Defaults match the usage text. minutes 0 means a race of laps only. steps 0 means the limit is
// worked out from laps and minutes in krsim_race.
struct Options {
  std::string track = "rabbithill";
  long riders = 40;
  // The slot kind written into each of the first `riders` entries of the slot table.
  int kind = RobotSlot;
  long laps = 3;
  double minutes = 0;
  int skill = 0;
  long seed = 0;
  long steps = 0;
  long trace = 0;
  bool json = false;
  bool learn = false;
  bool csv = false;
  long every = 16;
  std::string record;
  std::string record_audio;
  bool grid = false;
};

// Returns 0 to go on; any other value is the exit status for a bad argument. help is set when help
// was asked, so that the caller stops with a.help()'s status even when that status is 0.
int parse(const std::vector<std::string>& args, Options& o, bool& help) {
  KrsimArgs a("race", kUsage, args);
  help = false;
  while (a.next()) {
    if (a.help_asked()) {
      help = true;
      return a.help();
    }
    std::string text;
    if (a.is("--track")) {
      if (!a.text(o.track)) return 1;
    } else if (a.is("--riders")) {
      // The upper bound is kSlotCount, the number of slots in the session.
      if (!a.integer(o.riders, 1, kSlotCount)) return 1;
    } else if (a.is("--kind")) {
      if (!a.text(text)) return 1;
      if (text == "robot") o.kind = RobotSlot;
      else if (text == "robot2") o.kind = TwoStrokeRobotSlot;
      else if (text == "robot4") o.kind = FourStrokeRobotSlot;
      else if (text == "human") o.kind = HumanSlot;
      else return a.fail("--kind wants robot, robot2, robot4 or human, not '%s'", text.c_str());
    } else if (a.is("--laps")) {
      if (!a.integer(o.laps, 1, 1000)) return 1;
    } else if (a.is("--minutes")) {
      if (!a.number(o.minutes, 0, 600)) return 1;
    } else if (a.is("--skill")) {
      if (!a.text(text)) return 1;
      if (text == "novice") o.skill = 0;
      else if (text == "amateur") o.skill = 1;
      else if (text == "expert") o.skill = 2;
      else return a.fail("--skill wants novice, amateur or expert, not '%s'", text.c_str());
    } else if (a.is("--seed")) {
      if (!a.integer(o.seed, 0, 1000000000)) return 1;
    } else if (a.is("--steps")) {
      if (!a.integer(o.steps, 1, 1000000000)) return 1;
    } else if (a.is("--learn")) {
      o.learn = true;
    } else if (a.is("--trace")) {
      if (!a.integer(o.trace, 1, 1000000000)) return 1;
    } else if (a.is("--record-audio")) {
      if (!a.text(o.record_audio)) return 1;
    } else if (a.is("--record")) {
      if (!a.text(o.record)) return 1;
    } else if (a.is("--json")) {
      o.json = true;
    } else if (a.is("--csv")) {
      o.csv = true;
    } else if (a.is("--every")) {
      if (!a.integer(o.every, 1, 1000000)) return 1;
    } else if (a.is("--grid")) {
      o.grid = true;
    } else {
      // Unlike lines and play, race takes no plain words, so anything unrecognised is refused
      // here.
      return a.unknown();
    }
  }
  // Both write their whole output to standard output and would interleave.
  if (o.csv && o.json) return a.fail("--csv and --json both print on standard output; choose one");
  return 0;
}

// One row of the results, built by standings_of from the session's standings and the slot's
// timing. The times are seconds, made from step counts times kStep.
struct Standing {
  int position = 0, slot = 0, laps = 0, gates = 0;
  std::string number, bike;
  double best_lap = 0, last_lap = 0, total_time = 0;
  std::vector<double> lap_times;  // seconds, lap 1 first
  bool finished = false;
  int crashes = 0;
  int put_backs = 0, stand_ups = 0;  // what the marshals did for it
  double longest_without_gate = 0;    // seconds, from the drop to its finish
  std::vector<int> missed;  // race gates passed without being crossed
  // Its place as it crossed the line at the end of each lap (0 where it
  // missed the line).
  std::vector<int> lap_places;
};

// The rider's place over the finish line of lap n: one more than the
// riders who crossed it before (at the same step, those in lower slots);
// 0 when it did not cross it.
int place_at_line(const Session& s, const TimingGates& gates, int slot, int n) {
  // finish_gate gives the gate that ends lap n. gate_step gives the step at which this rider
  // crossed it, or kNoStep.
  const int line = finish_gate(gates, n);
  const int mine = gate_step(s.slots[slot].timing, line);
  if (mine == kNoStep) return 0;
  int place = 1;
  for (const RaceRider& r : s.riders) {
    if (r.slot == slot) continue;
    const int theirs = gate_step(s.slots[r.slot].timing, line);
    // Riders who crossed earlier, or at the same step from a lower slot, go ahead. For example, if
    // slots 3 and 7 both cross at step 5000 and nobody crossed earlier, slot 3 is placed 1 and
    // slot 7 is placed 2.
    if (theirs != kNoStep && (theirs < mine || (theirs == mine && r.slot < slot))) ++place;
  }
  return place;
}

// A rider that crosses no gate for this long counts as stuck.
constexpr int kStuckSteps = 30 * kStepsPerSecond;

// Per slot: the gate count last seen, when it last rose, and the longest
// time between two gates (or since the last one) before finishing.
struct GateWatch {
  // gates is the count last seen and since is the step it last rose. longest is the longest wait
  // in steps, and at_gate is the gate count when that wait was measured. stuck_at is the first
  // step at which the wait passed kStuckSteps, or -1.
  int gates = 0, since = 0, longest = 0, at_gate = 0, stuck_at = -1;
};

// Called after each frame step. Up to the start step only `since` is moved, so the wait on the
// grid never counts. After a rider finishes, its figures freeze. The wait is measured up to now
// even with no new gate, so a rider stopped until the race ends still gets its whole wait. For
// example, gates rising at steps 1000 and 1500 give a longest of at least 500.
void watch_gates(const Session& s, std::vector<GateWatch>& w) {
  const int now = s.race.race_step;
  for (const RaceRider& r : s.riders) {
    const SessionSlot& slot = s.slots[r.slot];
    GateWatch& g = w[r.slot];
    if (now <= s.race.start_step) {
      g.since = now;
      continue;
    }
    if (slot.timing.finished) continue;
    if (slot.timing.gates_passed != g.gates) {
      g.gates = slot.timing.gates_passed;
      g.since = now;
    }
    if (now - g.since > g.longest) {
      g.longest = now - g.since;
      g.at_gate = g.gates;
      // stuck_at keeps the first step only; later, longer waits only raise longest.
      if (g.longest > kStuckSteps && g.stuck_at < 0) g.stuck_at = now;
    }
  }
}

// Uses the final standings once the results are final, else the live ones. Each position is its
// index in that order plus one.
std::vector<Standing> standings_of(const Session& s, const Track& t, const std::vector<GateWatch>& watch) {
  std::vector<Standing> out;
  const bool final = s.race.results_final;
  const std::vector<StandingsEntry>& order = final ? s.race.final_standings : s.race.standings;
  for (const StandingsEntry& e : order) {
    const SessionSlot& slot = s.slots[e.slot];
    Standing st;
    st.position = static_cast<int>(out.size()) + 1;
    st.slot = e.slot;
    st.number = slot.number;
    st.bike = slot.model;
    st.laps = laps_completed(t.gates, e.gates_passed);
    st.gates = e.gates_passed;
    // lap_time gives steps, which kStep turns into seconds. best_lap picks which lap is asked for.
    st.best_lap = lap_time(s.race, t.gates, slot.timing, best_lap(s.race, t.gates, slot.timing)) * kStep;
    st.last_lap = lap_time(s.race, t.gates, slot.timing, -1) * kStep;
    // One time for each lap completed, lap 1 first.
    for (int n = 1; n <= st.laps; ++n) st.lap_times.push_back(lap_time(s.race, t.gates, slot.timing, n) * kStep);
    // The final standings hold the penalised total; the live ones the step
    // of the last gate.
    const int last = e.last_gate_step;
    // A last gate step not after the start gives 0 rather than a negative time.
    st.total_time = last > s.race.start_step ? (last - s.race.start_step) * kStep : 0;
    st.finished = slot.timing.finished;
    // A slot with no bike counts no crashes.
    st.crashes = slot.bike ? slot.bike->crash.count : 0;
    st.put_backs = slot.robot.riding.put_backs;
    st.longest_without_gate = watch[e.slot].longest * kStep;
    st.stand_ups = slot.robot.riding.stand_ups;
    for (int n = 1; n <= laps_completed(t.gates, slot.timing.gates_passed); ++n)
      st.lap_places.push_back(place_at_line(s, t.gates, e.slot, n));
    const std::vector<int>& steps = slot.timing.gate_steps;
    // A negative step marks a gate counted without being crossed. The index is bounded by both
    // gates_passed and the size of the vector.
    for (int g = 0; g < slot.timing.gates_passed && g < static_cast<int>(steps.size()); ++g)
      if (steps[g] < 0) st.missed.push_back(g);
    out.push_back(st);
  }
  return out;
}

// Quotes a string for JSON. A quote or backslash gets a backslash before it. Characters below 0x20
// are dropped, not escaped. For example, a"b becomes "a\"b".
std::string json_text(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "\"";
}

// steps is the number of frame steps run. wall is the steady-clock seconds of the loop. physics is
// the seconds spent in world steps over that loop. bikes is the number of riders at set-up.
struct Cost {
  long steps = 0;
  double wall = 0, physics = 0;
  int bikes = 0;
};

// The length in feet of the track's normal lap along the path through its gates.
double normal_lap_feet() {
  const TimingGates& g = current_track().gates;
  return lap_path_feet(g, g.normal_lap, true);
}

void print_text(const Options& o, const std::vector<Standing>& st, const Cost& c) {
  std::printf("race: %s, %ld riders, %ld laps%s, %.0f ft a lap through the gates\n", o.track.c_str(), o.riders,
              o.laps, o.minutes > 0 ? " after the time" : "", normal_lap_feet());
  std::printf("%4s %4s %4s %-16s %4s %9s %9s %10s %8s %7s %9s  %s\n", "pos", "slot", "no.", "bike", "laps", "best lap",
              "last lap", "total", "finished", "crashes", "put-backs", "lap times");
  for (const Standing& s : st) {
    std::printf("%4d %4d %4s %-16s %4d %9.3f %9.3f %10.3f %8s %7d %9d ", s.position, s.slot, s.number.c_str(),
                s.bike.c_str(), s.laps, s.best_lap, s.last_lap, s.total_time, s.finished ? "yes" : "no", s.crashes,
                s.put_backs);
    for (double l : s.lap_times) std::printf(" %.3f", l);
    if (!s.missed.empty()) {
      std::printf("  missed gates");
      for (int g : s.missed) std::printf(" %d", g);
    }
    std::printf("\n");
  }
  // Each ratio prints 0 when its divisor is 0. For example, 60 s simulated in 15 s of wall time
  // gives 4.00 times real time. The bike-step figure divides the wall time by steps times bikes.
  const double simulated = c.steps * kStep;
  std::printf("cost: %ld steps (%.1f s simulated) in %.3f s: %.2f times real time, %.1f us a step, %.2f us a bike-step, "
              "%.0f%% in the world step\n",
              c.steps, simulated, c.wall, c.wall > 0 ? simulated / c.wall : 0, c.steps ? c.wall * 1e6 / c.steps : 0,
              c.steps && c.bikes ? c.wall * 1e6 / (static_cast<double>(c.steps) * c.bikes) : 0,
              c.wall > 0 ? 100 * c.physics / c.wall : 0);
}

// Prints the same figures as print_text, but physics_share is a fraction from 0 to 1, not a
// percentage. Strings go through json_text, and items after the first get a ", " before them.
void print_json(const Options& o, const std::vector<Standing>& st, const Cost& c) {
  const double simulated = c.steps * kStep;
  std::printf("{\"track\": %s, \"riders\": %ld, \"steps\": %ld, \"wall_s\": %.6f, \"realtime_factor\": %.4f, "
              "\"us_per_step\": %.3f, \"us_per_bike_step\": %.4f, \"physics_share\": %.4f, \"lap_ft\": %.1f, "
              "\"standings\": [",
              json_text(o.track).c_str(), o.riders, c.steps, c.wall, c.wall > 0 ? simulated / c.wall : 0,
              c.steps ? c.wall * 1e6 / c.steps : 0,
              c.steps && c.bikes ? c.wall * 1e6 / (static_cast<double>(c.steps) * c.bikes) : 0,
              c.wall > 0 ? c.physics / c.wall : 0, normal_lap_feet());
  for (size_t i = 0; i < st.size(); ++i) {
    const Standing& s = st[i];
    std::printf("%s{\"position\": %d, \"slot\": %d, \"number\": %s, \"bike\": %s, \"laps\": %d, \"gates\": %d, \"best_lap_s\": %.4f, "
                "\"last_lap_s\": %.4f, \"total_time_s\": %.4f, \"finished\": %s, \"crashes\": %d, \"put_backs\": %d, "
                "\"stand_ups\": %d, \"longest_without_gate_s\": %.3f, \"lap_times_s\": [",
                i ? ", " : "", s.position, s.slot, json_text(s.number).c_str(), json_text(s.bike).c_str(), s.laps, s.gates,
                s.best_lap, s.last_lap, s.total_time, s.finished ? "true" : "false", s.crashes, s.put_backs, s.stand_ups, s.longest_without_gate);
    for (size_t k = 0; k < s.lap_times.size(); ++k) std::printf("%s%.4f", k ? ", " : "", s.lap_times[k]);
    std::printf("], \"lap_places\": [");
    for (size_t k = 0; k < s.lap_places.size(); ++k) std::printf("%s%d", k ? ", " : "", s.lap_places[k]);
    std::printf("], \"missed_gates\": [");
    for (size_t k = 0; k < s.missed.size(); ++k) std::printf("%s%d", k ? ", " : "", s.missed[k]);
    std::printf("]}");
  }
  std::printf("]}\n");
}

// After a step the bikes stand where the recording takes their states for
// the risen clock.
void print_rows(const Session& s, long every) {
  // Rows are printed only where the race clock is a multiple of `every`, one row for each slot
  // that has a bike, whatever its source.
  if (s.race.race_step % every != 0) return;
  for (int i = 0; i < kSlotCount; ++i) {
    const SessionSlot& slot = s.slots[i];
    if (slot.bike) print_slot_row(i, s.race.race_step, *slot.bike, slot.timing.gates_passed);
  }
}

// The start as the riders saw it: where each frame stood once the bikes had
// landed on the grid and at the gate drop, the farthest it strayed in
// between, and the steps before the drop in which it touched another bike
// or its own start gate was touched.
constexpr int kGridSettleSteps = 3 * kStepsPerSecond;

// after_step must be called after every frame step from the first one, because `settled` is taken
// at a single step and the drop is the first step it sees at or after start_step.
struct GridWatch {
  struct Rider {
    int slot = 0;
    double settled[3] = {}, at_drop[3] = {};
    double strayed = 0;
    int bike_touches = 0, gate_touches = 0;
  };
  std::vector<Rider> riders;
  bool settled = false, dropped = false;
  int drop_step = 0;

  static void frame_of(const Bike& b, double out[3]) {
    const Vec3 p = body_position(b, kBodyFrame);
    for (int k = 0; k < 3; ++k) out[k] = p[k];
  }

  // After each frame step; `step` is the step just taken.
  void after_step(const Session& s, const Track& t, int step) {
    // Once the drop has been seen nothing changes, so at_drop keeps the position from the drop
    // step.
    if (dropped) return;
    // The rider list is built on the first call from the session's riders, in their order.
    if (riders.empty())
      for (const RaceRider& r : s.riders) riders.push_back({r.slot});
    // The call that sees the drop still runs the loop below, which records at_drop and that step's
    // touches.
    if (step >= s.race.start_step) {
      dropped = true;
      drop_step = step;
    }
    const std::vector<StartSlot>& starts = t.gates.start_slots;
    for (Rider& r : riders) {
      const Bike* b = s.slots[r.slot].bike.get();
      if (!b) continue;
      // A step counts as a touch when the bike's last contact is this very step, so each step with
      // contact counts once.
      if (b->crash.last_bike_contact_step == step) ++r.bike_touches;
      if (!starts.empty()) {
        // The rider's start slot is its slot modulo the number of start slots; with 40 start
        // slots, slot 45 uses start slot 5. A negative statue, or one past the list of touched
        // steps, has no gate to watch.
        const int statue = starts[size_t(r.slot) % starts.size()].statue;
        if (statue >= 0 && size_t(statue) < s.statue_touched_step.size() && s.statue_touched_step[size_t(statue)] == step)
          ++r.gate_touches;
      }
      double p[3];
      frame_of(*b, p);
      // When step + 1 reaches kGridSettleSteps, that position becomes the reference. Every later
      // step measures the distance from it, and only the largest distance is kept.
      if (step + 1 == kGridSettleSteps) std::copy(p, p + 3, r.settled);
      if (step + 1 > kGridSettleSteps) {
        const double d = std::sqrt((p[0] - r.settled[0]) * (p[0] - r.settled[0]) +
                                   (p[1] - r.settled[1]) * (p[1] - r.settled[1]) +
                                   (p[2] - r.settled[2]) * (p[2] - r.settled[2]));
        // A position that is not a number strays without end.
        r.strayed = std::isfinite(d) ? std::max(r.strayed, d) : INFINITY;
      }
      // Written only on the drop step, since any later call returns at the top.
      if (dropped) std::copy(p, p + 3, r.at_drop);
    }
    if (step + 1 == kGridSettleSteps) settled = true;
  }

  void print() const {
    // If the loop stopped before the settle step or the drop, there is nothing to report.
    if (!settled || !dropped) {
      std::printf("grid: the race stopped before the gate drop\n");
      return;
    }
    std::printf("grid: %zu riders, settled at step %d, gate drop at step %d\n", riders.size(), kGridSettleSteps,
                drop_step);
    for (const Rider& r : riders)
      std::printf("grid slot %d: settled %.4f %.4f %.4f, at the drop %.4f %.4f %.4f, strayed %.4f ft, "
                  "bike touches %d, gate touches %d\n",
                  r.slot, r.settled[0], r.settled[1], r.settled[2], r.at_drop[0], r.at_drop[1], r.at_drop[2], r.strayed,
                  r.bike_touches, r.gate_touches);
  }
};

bool everyone_finished(const Session& s) {
  // No riders counts as finished, so the race loop ends at once.
  if (s.riders.empty()) return true;
  for (const RaceRider& r : s.riders)
    if (!r.timing->finished) return false;
  return true;
}

}  // namespace

int krsim_race(const std::vector<std::string>& args) {
  Options o;
  bool help;
  // Stops with parse's status on a bad argument, and with a.help()'s status when help was asked.
  if (int status = parse(args, o, help); status != 0 || help) return status;

  Session& s = current_session();
  PhysicsWorld& world = s.world;
  if (!physics_world_create(world)) {
    std::fprintf(stderr, "krsim race: the physics library did not start\n");
    return 1;
  }
  // The race clock starts at the seed, so the same seed gives the same start.
  s.race.race_step = static_cast<int>(o.seed);
  SlotKinds kinds{};
  // Slots from `riders` on keep their value-initialised kind.
  for (long i = 0; i < o.riders; ++i) kinds[i] = o.kind;
  SessionRequest request;
  request.table = &kinds;
  request.track = o.track;
  // Minutes become steps, rounded: 2.5 minutes is 150 s times kStepsPerSecond.
  request.time_limit_steps = static_cast<int>(std::lround(o.minutes * 60 * kStepsPerSecond));
  request.laps = static_cast<int>(o.laps);
  request.line_skill = o.skill;
  request.learn = o.learn;
  request.record_demo = !o.record.empty();
  request.demo_file = o.record;
  if (!session_setup(s, request)) {
    for (const std::string& m : recent_messages()) std::fprintf(stderr, "%s\n", m.c_str());
    std::fprintf(stderr, "krsim race: track '%s' did not load\n", o.track.c_str());
    physics_world_destroy(world);
    return 1;
  }

  // With no --steps, the limit is five minutes a lap plus a minute, plus the timed part. For
  // example, 3 laps and no minutes give (0 + 900 + 60) s worth of steps.
  const long limit = o.steps ? o.steps : static_cast<long>((o.minutes * 60 + o.laps * 300 + 60) * kStepsPerSecond);
  Cost cost;
  cost.bikes = static_cast<int>(s.riders.size());
  // physics_step_seconds is a running total. Its rise over the loop is this race's share.
  const double physics_before = physics_step_seconds();
  const auto start = std::chrono::steady_clock::now();
  std::vector<GateWatch> watch(kSlotCount);
  AudioRecording audio(s);
  // On failure, everything set up so far is freed before returning.
  if (!o.record_audio.empty() && !audio.open(o.record_audio)) {
    std::fprintf(stderr, "krsim race: can't write '%s'\n", o.record_audio.c_str());
    free_session(s);
    free_track(s);
    physics_world_destroy(world);
    return 1;
  }
  // The start gets a row before any step, if the clock is a multiple of `every` then.
  if (o.csv) {
    print_slot_row_header();
    print_rows(s, o.every);
  }
  GridWatch grid;
  while (cost.steps < limit && !everyone_finished(s)) {
    frame_step(s);
    // Does nothing when no audio file is open.
    audio.step(s.watched_slot);
    // frame_step has already raised the clock, so race_step - 1 is the step just taken.
    if (o.grid) grid.after_step(s, current_track(), s.race.race_step - 1);
    ++cost.steps;
    // Trace lines follow the loop's own step count, not the race clock.
    if (o.trace > 0 && cost.steps % o.trace == 0) trace_riders(s, "race");
    watch_gates(s, watch);
    if (o.csv) print_rows(s, o.every);
  }
  // Closed before the wall clock is read, so closing the file counts in the wall time.
  audio.close();
  cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cost.physics = physics_step_seconds() - physics_before;

  // A recording that failed only gets a message; the race still reports and exits 0.
  if (!o.record.empty() && !demo_recording(demo_recorder())) {
    std::fprintf(stderr, "krsim race: could not record into '%s'\n", o.record.c_str());
  }
  const std::vector<Standing> st = standings_of(s, current_track(), watch);
  for (const RaceRider& r : s.riders) {
    const GateWatch& g = watch[r.slot];
    // Each rider whose wait passed kStuckSteps at some point is named, with its longest wait and
    // the gate count it waited at.
    if (g.stuck_at >= 0)
      std::fprintf(stderr, "stuck: slot %d crossed no gate for %.1f s after gate %d\n", r.slot, g.longest * kStep,
                   g.at_gate);
  }
  if (o.json) print_json(o, st, cost);
  else if (!o.csv) print_text(o, st, cost);
  if (o.grid) grid.print();
  // The race records are saved while the session still holds the race.
  save_race_records(s);
  free_session(s);
  free_track(s);
  physics_world_destroy(world);
  std::fprintf(stderr, "ODE messages: %ld\n", physics_message_count());
  return 0;
}
