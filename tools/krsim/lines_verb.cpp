// krsim lines TRACK: makes the track's robot lines by riding it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bike/physics_world.h"
#include "session/line_maker.h"
#include "session/session.h"
#include "session/session_setup.h"
#include "tools/krsim/krsim.h"

namespace {

const char kUsage[] =
    "usage: krsim lines TRACK [--skill novice|amateur|expert|all] [--laps N] [--robots N]\n"
    "                   [--robot-laps N] [--rounds N] [--tries N] [--output FILE] [--trace K]\n"
    "\n"
    "Makes the robots' lines of a track by riding it, for any track folder with\n"
    "timing gates. A rider follows a path through the gates at the skill's pace\n"
    "and every stretch between switch points that it rides cleanly becomes a\n"
    "line, recorded as the bike really went. Where the rider crashes, falls or\n"
    "loses the path, the path is slowed down before that place and the ride\n"
    "starts again, until a ride is clean. Then robots race on the lines to\n"
    "give them their runs and times: a race of the roster's robots, then races of\n"
    "robots that try the least tried lines first, until every racing plan chains\n"
    "proven lines over the whole lap. The lines file goes into the track's folder\n"
    "in the home folder (\"lines_novice\", \"lines_amateur\", \"lines_expert\"),\n"
    "where the game reads it first. When some stretch could not be ridden\n"
    "cleanly after every try, or the robots' plans find no chain of proven lines\n"
    "over the whole lap, it says where and exits 1 (the lines made are kept).\n"
    "\n"
    "  --skill SKILL   which lines file (default all three)\n"
    "  --laps N        laps the recording rider rides (default 3)\n"
    "  --robots N      robots racing on the lines afterwards (default 6)\n"
    "  --robot-laps N  laps of their race (default 4)\n"
    "  --rounds N      at most this many of their races (default 6)\n"
    "  --tries N       rides before the last one's lines are taken (default 60)\n"
    "  --output FILE   write there instead (one skill only)\n"
    "  --trace K       every K steps, where each rider is (standard error)\n";

// Indexed by skill number 0..2. This is the order in which the loop below makes lines, and the
// value o.skill takes.
const char* const kSkills[] = {"novice", "amateur", "expert"};

}  // namespace

int krsim_lines(const std::vector<std::string>& args) {
  KrsimArgs a("lines", kUsage, args);
  LineMakerOptions o;
  // -1 means all three skills and 0..2 means that skill alone. -2 marks, only while parsing, a
  // --skill value that matched nothing.
  int only = -1;
  // tries starts from o.max_tries, so leaving out --tries keeps the LineMakerOptions default.
  long laps = 3, robots = 6, robot_laps = 4, trace = 0, tries = o.max_tries;
  while (a.next()) {
    if (a.help_asked()) return a.help();
    std::string text;
    if (a.is("--skill")) {
      if (!a.text(text)) return 1;
      // Set to -2 first so that a name matching none of kSkills is caught. "all" sets it back to
      // -1. A later --skill replaces an earlier one.
      only = -2;
      for (int k = 0; k < 3; ++k)
        if (text == kSkills[k]) only = k;
      if (text == "all") only = -1;
      if (only == -2) return a.fail("--skill wants novice, amateur, expert or all, not '%s'", text.c_str());
    } else if (a.is("--laps")) {
      if (!a.integer(laps, 1, 20)) return 1;
    } else if (a.is("--robots")) {
      if (!a.integer(robots, 0, 40)) return 1;
    } else if (a.is("--robot-laps")) {
      if (!a.integer(robot_laps, 1, 20)) return 1;
    } else if (a.is("--rounds")) {
      long rounds = 0;
      if (!a.integer(rounds, 1, 100)) return 1;
      o.max_rounds = int(rounds);
      // Keeps min_rounds from going above max_rounds: --rounds 1 also lowers a larger minimum to
      // 1.
      o.min_rounds = std::min(o.min_rounds, o.max_rounds);
    } else if (a.is("--tries")) {
      if (!a.integer(tries, 1, 10000)) return 1;
      o.max_tries = int(tries);
    } else if (a.is("--output")) {
      if (!a.text(o.output)) return 1;
    } else if (a.is("--trace")) {
      if (!a.integer(trace, 1, 1 << 20)) return 1;
      o.trace_every = int(trace);
    } else if (a.is_option()) {
      return a.unknown();
    } else if (o.track.empty()) {
      o.track = a.current();
    } else {
      return a.fail("one track at a time");
    }
  }
  if (o.track.empty()) return a.fail("which track? Give its folder name");
  // --output names one file, so it can hold the lines of only one skill.
  if (!o.output.empty() && only < 0) return a.fail("--output needs one --skill");
  o.recording_laps = static_cast<int>(laps);
  o.robots = static_cast<int>(robots);
  o.robot_laps = static_cast<int>(robot_laps);

  // make_lines rides the track in this physics world. It is destroyed once after the loop, whether
  // the skills succeeded or not.
  if (!physics_world_create(physics_world())) {
    std::fprintf(stderr, "krsim lines: the physics library did not start\n");
    return 1;
  }
  int status = 0;
  for (int skill = 0; skill < 3; ++skill) {
    if (only >= 0 && skill != only) continue;
    o.skill = skill;
    LineMakerReport r;
    // A failed make_lines stops the skills still to come. Lines that are made but judged not good
    // by lines_good only set status, and the next skill is still made.
    if (!make_lines(o, r)) {
      status = 1;
      break;
    }
    // "robots X of Y" gives Y as o.robots times r.rounds. For example, 6 robots over 3 races gives
    // 18.
    std::printf("%s %s: %d lines (%d points) over %d segments in %s; recording lap %.2f s (%s after %d slow-downs); robots %d of %d "
                "finished over %d races, %d runs, %d failures; planned laps %.2f s first, %.2f s normal\n",
                o.track.c_str(), kSkills[skill], r.lines, r.points, r.segments, r.file.c_str(),
                r.recording_lap_seconds, r.clean ? "clean" : "not clean", r.slowdowns, r.robots_finished, o.robots * r.rounds, r.rounds, r.runs, r.failures, r.first_lap_plan,
                r.normal_lap_plan);
    // The per-plan-type lap times are printed only when robots raced.
    if (o.robots > 0)
      std::printf("%s %s: planned normal laps %.2f s, %.2f s and %.2f s by plan type 0, 1 and 2\n", o.track.c_str(),
                  kSkills[skill], r.normal_lap_plans[0], r.normal_lap_plans[1], r.normal_lap_plans[2]);
    std::string why;
    if (!lines_good(r, why)) {
      std::fprintf(stderr, "krsim lines: the %s lines of '%s' are not good to race on: %s\n", kSkills[skill],
                   o.track.c_str(), why.c_str());
      status = 1;
    }
  }
  // Frees the track the last make_lines left in the current session before the world goes.
  free_track(current_session());
  physics_world_destroy(physics_world());
  std::fprintf(stderr, "ODE messages: %ld\n", physics_message_count());
  return status;
}
