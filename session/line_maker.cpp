#include "session/line_maker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "session/frame_step.h"
#include "session/robots.h"
#include "session/session.h"
#include "session/session_setup.h"
#include "platform/messages.h"
#include "race/laps.h"
#include "robot/course_path.h"
#include "robot/drive.h"
#include "robot/line_geometry.h"
#include "robot/line_plan.h"
#include "robot/lines_file.h"
#include "track/track.h"

namespace {

// Steps a rider may take over a lap before the maker gives up on it.
constexpr int kLapStepLimit = 5 * 60 * kStepsPerSecond;
// Each slow-down after an incident: this much, from this far before the
// place to this far past it (feet).
constexpr double kSlowDown = 0.9;
constexpr double kSlowBefore = 120;
constexpr double kSlowAfter = 20;
// Start lines are recorded from every this many grid places (3 ft apart),
// into lanes up to this far (feet) to either side of the gates' centres.
constexpr int kStartPlaceEvery = 4;
constexpr double kStartLaneSpread = 10;
// Lines are recorded this far (feet) to either side of the gates' centres
// too.
constexpr double kLineSpread = 5;
// Further rides round the course for lines that differ: feet to the left,
// feet towards the inside of turns, and the share of the skill's pace.
// None swings wide round the outside: robots spread over lines that did
// crossed the inside ones where the lines link, in traffic, and fell
// (10 riders, 5 laps, seeds 1-4: at Amateur 0.02-0.12 crashes per
// rider-lap with them, 0.00-0.04 without).
struct Variation {
  double offset, corner, share;
};
constexpr Variation kVariations[] = {
    {0, 7, 1.0}, {0, 0, 0.94}, {2, 4, 0.96},
};


bool everyone_done(const Session& s) {
  for (const RaceRider& r : s.riders)
    if (!r.timing->finished) return false;
  return true;
}

void count_lines(const LineTable& t, LineMakerReport& r) {
  r.segments = static_cast<int>(t.segments.size());
  r.lines = r.points = r.runs = r.failures = 0;
  for (const LineSlots& slots : t.segments)
    for (const Line& l : slots) {
      if (l.empty()) continue;
      ++r.lines;
      r.points += l.point_count();
      r.runs += l.runs;
      r.failures += l.failures;
    }
}

std::string output_of(const LineMakerOptions& o) {
  return o.output.empty() ? line_file_path(o.track, o.skill) : o.output;
}

// What went wrong on a ride of the course, and where.
struct Incident {
  bool happened = false;
  double x = 0, z = 0, hx = 0, hz = -1;
  double speed = 0;
  int gates = 0;  // race gates the rider had passed
  const char* what = "";
};

// Far from the path this long, the rider has lost it.
constexpr double kLostFeet = 18;
// Lying this far over, nearly still, for this long, the rider has fallen.
constexpr double kFallenLean = 1.0;
constexpr double kFallenSpeed = 4;
constexpr int kFallenSteps = kStepsPerSecond / 2;
// No gate for this long after the start: stuck.
constexpr int kStuckSteps = 20 * kStepsPerSecond;

// Where the rider was over the last second and a half, a place every
// quarter second: the trouble behind a fall or a lost path began there.
constexpr int kPlaceEvery = kStepsPerSecond / 4;
constexpr int kPlaces = 6;
struct Place {
  double x = 0, z = 0, hx = 0, hz = -1;
  double speed = 0;
};

struct IncidentWatch {
  int fallen_steps = 0;
  int last_gates = 0;
  int last_gate_step = 0;
  Place places[kPlaces];
  int place_count = 0;
};

Incident watch_rider(const Session& s, const SessionSlot& rider, IncidentWatch& w) {
  Incident out;
  const Bike& bike = *rider.bike;
  const RiderFrame f = rider_frame(bike);
  Place now;
  now.x = f.position[0];
  now.z = f.position[2];
  now.speed = f.speed;
  const double l = std::hypot(f.heading[0], f.heading[2]);
  if (l > 1e-9) now.hx = f.heading[0] / l, now.hz = f.heading[2] / l;
  if (s.race.race_step % kPlaceEvery == 0) w.places[w.place_count++ % kPlaces] = now;
  // `back` places ago (0: now), or the oldest kept.
  auto mark = [&](const char* what, int back) {
    const int kept = std::min(w.place_count, kPlaces);
    const Place& p = back <= 0 || kept == 0 ? now : w.places[(w.place_count - std::min(back, kept)) % kPlaces];
    out.happened = true;
    out.what = what;
    out.x = p.x;
    out.z = p.z;
    out.hx = p.hx;
    out.hz = p.hz;
    out.speed = p.speed;
    out.gates = rider.timing.gates_passed;
    return out;
  };
  if (bike.crash.count > 0) return mark("crashed", 1);
  w.fallen_steps = std::fabs(f.lean) > kFallenLean && f.speed < kFallenSpeed ? w.fallen_steps + 1 : 0;
  if (w.fallen_steps > kFallenSteps) return mark("fell over", kPlaces);
  if (rider.timing.gates_passed != w.last_gates) {
    w.last_gates = rider.timing.gates_passed;
    w.last_gate_step = s.race.race_step;
  }
  if (s.race.race_step > s.race.start_step + kStepsPerSecond &&
      s.race.race_step - std::max(w.last_gate_step, s.race.start_step) > kStuckSteps)
    return mark("stuck", 0);
  const std::vector<LinePoint>& path = rider.robot.path;
  if (s.race.race_step > s.race.start_step && !path.empty()) {
    const PathPlace near = nearest_on_path(path, rider.robot.target - kPathBehind, rider.robot.target + kPathAhead,
                                           f.position);
    if (near.distance > kLostFeet) return mark("lost the path", 4);
  }
  return out;
}

SessionRequest recording_request(const LineMakerOptions& o, const SlotKinds& kinds, int laps) {
  SessionRequest request;
  request.table = &kinds;
  request.track = o.track;
  request.laps = laps;
  request.line_skill = -1;
  return request;
}

// One ride of the course by a rider with no personality from grid place
// `place`, whose every clean stretch between switch points becomes a line
// of the session's table (which starts from the lines in `carry`, when
// given). With `stop_at_incident` the ride ends at the first crash, fall
// or loss of the path and tells where; otherwise it rides on to the end.
// The ride ends once the rider has passed `gates` race gates (0: the
// whole race of `laps` laps).
struct Ride {
  int place = 0;
  int laps = 1;
  int gates = 0;
  double offset = 0;  // feet to the left of the gates' centres
  double corner = 0;  // feet towards the inside of turns (negative: outside)
  double share = 1;   // of the skill's pace
  const LineTable* carry = nullptr;
};

Incident ride_course(const LineMakerOptions& o, const Ride& ride, const CourseCurve& curve, bool stop_at_incident) {
  Incident incident;
  SlotKinds kinds{};
  kinds[ride.place] = RobotSlot;
  if (!session_setup(current_session(), recording_request(o, kinds, ride.laps))) return incident;
  Session& s = current_session();
  if (ride.carry) {
    s.lines.segments = ride.carry->segments;
    s.lines.next_id = ride.carry->next_id;
  }
  const Track& track = current_track();
  SessionSlot& rider = s.slots[ride.place];
  robot_state_reset(rider.robot, 0);  // no personality: its rides are recorded
  robot_start_reset(rider.robot);
  rider.robot.path = course_points(curve, track.terrain, skill_pace(o.skill, ride.share));
  rider.robot.fixed_path = true;
  if (o.trace_every > 0) {
    const std::vector<LinePoint>& path = rider.robot.path;
    for (size_t k = 0; k < path.size(); ++k)
      std::fprintf(stderr, "path %zu at %.1f,%.1f,%.1f speed %.1f\n", k, path[k].position[0], path[k].position[1],
                   path[k].position[2], path[k].speed);
  }
  IncidentWatch watch;
  const long limit = static_cast<long>(ride.laps + 1) * kLapStepLimit;
  for (long step = 0; step < limit && !everyone_done(s); ++step) {
    frame_step(current_session());
    if (o.trace_every > 0 && step % o.trace_every == 0) trace_riders(s, "recording");
    if (ride.gates > 0 && rider.timing.gates_passed >= ride.gates) break;
    if (!stop_at_incident) continue;
    incident = watch_rider(s, rider, watch);
    if (incident.happened) break;
  }
  return incident;
}

// Rides the course from the ride's grid place until a ride is clean,
// slowing the course down before each place where a ride went wrong; when
// the tries run out, the last ride is ridden through and keeps what it
// can. The session of the last ride holds what it learned.
// Where an incident happened, for a person to find it: the place and the
// stretch between the gates the rider had last crossed and had to cross.
std::string describe(const Incident& incident, const TimingGates& gates, int slowdowns) {
  char text[256];
  const auto checkpoint = [&](int g) {
    return static_cast<int>(&race_gate_checkpoint(gates, g) - gates.checkpoints.data());
  };
  const int g = std::max(incident.gates, 0);
  if (g == 0)
    std::snprintf(text, sizeof text, "%s at (%.0f, %.0f) from the start to race gate 0 (checkpoint %d), after %d slow-downs",
                  incident.what, incident.x, incident.z, checkpoint(0), slowdowns);
  else
    std::snprintf(text, sizeof text,
                  "%s at (%.0f, %.0f) from race gate %d (checkpoint %d) to race gate %d (checkpoint %d), after %d "
                  "slow-downs",
                  incident.what, incident.x, incident.z, g - 1, checkpoint(g - 1), g, checkpoint(g), slowdowns);
  return text;
}

// With `tell` false a ride that never comes clean is not reported: a
// variation on a line that was ridden cleanly.
bool ride_until_clean(const LineMakerOptions& o, const Ride& ride, int tries, bool tell, LineMakerReport& report) {
  const Track& track = current_track();
  SlotKinds kinds{};
  kinds[ride.place] = RobotSlot;
  if (!session_setup(current_session(), recording_request(o, kinds, ride.laps))) return false;
  const GridPlace grid = current_session().slots[ride.place].grid;
  const Pace pace = skill_pace(o.skill, ride.share);
  CourseCurve curve = course_curve(track.gates, track.terrain, grid.x, grid.z, grid.angle, ride.laps + 1, pace,
                                   ride.offset, ride.corner);
  Incident last;
  for (int attempt = 0; attempt < tries; ++attempt) {
    const Incident incident = ride_course(o, ride, curve, true);
    if (!incident.happened) return true;
    last = incident;
    ++report.slowdowns;
    if (o.trace_every > 0)
      std::fprintf(stderr, "ride %d from place %d: %s at %.1f,%.1f at %.1f ft/s; slowing down there\n", attempt + 1,
                   ride.place, incident.what, incident.x, incident.z, incident.speed);
    course_slow_down(curve, incident.x, incident.z, incident.hx, incident.hz, kSlowDown, kSlowBefore, kSlowAfter);
  }
  ride_course(o, ride, curve, false);
  if (!tell) return true;
  if (!report.unclean.empty()) report.unclean += "; ";
  report.unclean += describe(last, track.gates, tries);
  return false;
}

// The first part: one rider with no personality follows the path through
// the gates for the recording laps; every stretch between switch points it
// rides cleanly becomes a line. Then the same on paths to either side, so
// robots can spread across the course instead of riding nose to tail; and
// riders start from places spread across the grid and ride the first
// stretches, so a robot on any grid place finds a start line beside it.
bool record_lines(const LineMakerOptions& o, LineMakerReport& report) {
  SlotKinds kinds{};
  kinds[0] = RobotSlot;
  if (!session_setup(current_session(), recording_request(o, kinds, o.recording_laps))) {
    std::fprintf(stderr, "make lines: track '%s' did not load\n", o.track.c_str());
    return false;
  }
  const Track& track = current_track();
  if (track.gates.checkpoints.empty()) {
    std::fprintf(stderr, "make lines: track '%s' has no timing gates\n", o.track.c_str());
    return false;
  }
  report.slowdowns = 0;
  Ride main;
  main.laps = o.recording_laps;
  report.clean = ride_until_clean(o, main, o.max_tries, true, report);
  {
    Session& s = current_session();
    report.recording_lap_seconds = lap_time(s.race, track.gates, s.slots[0].timing, -1) * kStep;
  }
  for (double offset : {kLineSpread, -kLineSpread}) {
    LineTable table = current_session().lines;
    Ride beside = main;
    beside.offset = offset;
    beside.carry = &table;
    report.clean = ride_until_clean(o, beside, o.max_tries, true, report) && report.clean;
  }
  // Other ways round: tight to the inside of the turns, and a little
  // easier down the middle and towards the inside, so robots of one skill
  // find lines through each corner that differ in path and in speed. One
  // normal lap each is enough (their first lap is left out); a variation that keeps going wrong keeps
  // what it rode cleanly and is not held against the track.
  for (const Variation& v : kVariations) {
    LineTable table = current_session().lines;
    Ride other = main;
    other.laps = std::min(main.laps, 2);
    other.offset = v.offset;
    other.corner = v.corner;
    other.share = v.share;
    other.carry = &table;
    ride_until_clean(o, other, std::max(1, o.max_tries / 4), false, report);
    // Their first lap is left out: the start and the first turns are
    // ridden in a pack, where lines that cross from the inside to the
    // outside bring riders down.
    LineTable& made = current_session().lines;
    for (int k = 0; k < made.map.first_segments() && k < static_cast<int>(made.segments.size()); ++k)
      made.segments[k] = table.segments[k];
  }
  // The start: from every so many grid places, to the third switch point.
  // A line is made when the rider reaches the end of the stretch after
  // its own, so this makes the lines of the first two stretches: the first
  // switch point lies close to the grid, where the start is still wide,
  // and a robot from any place needs a second line that goes on from where
  // its first one ends, not one from the far side of the start.
  const int places = static_cast<int>(std::min<size_t>(track.gates.start_slots.size(), kSlotCount));
  int last_switch = switch_gate(current_session().lines.map, 2);
  if (last_switch <= 0) last_switch = switch_gate(current_session().lines.map, 1);
  if (last_switch > 0) {
    for (int place = kStartPlaceEvery; place < places + kStartPlaceEvery - 1; place += kStartPlaceEvery) {
      LineTable table = current_session().lines;
      Ride start;
      start.place = std::min(place, places - 1);
      start.gates = last_switch + 1;
      // The grid funnels into lanes across the course, not onto one line:
      // the first places (on the left of the way out) keep left.
      const double across = places > 1 ? static_cast<double>(start.place) / (places - 1) : 0.5;
      start.offset = kStartLaneSpread * (0.5 - across) * 2;
      start.carry = &table;
      report.clean = ride_until_clean(o, start, o.max_tries, true, report) && report.clean;
    }
  }
  Session& s = current_session();
  count_lines(s.lines, report);
  if (report.lines == 0) {
    std::fprintf(stderr, "make lines: the rider made no line on '%s'\n", o.track.c_str());
    return false;
  }
  return lines_write(s.lines, output_of(o).c_str());
}

// Where a plan type finds no chain of proven lines over the normal lap
// (empty: it chains), with the segments that lack a proven line.
std::string unchained_of(const LineTable& lines, int type) {
  if (lines.plans[type].normal_lap * kStepsPerSecond < kUnusable) return "";
  std::string where;
  const SegmentMap& map = lines.map;
  for (int k = 0; k < map.normal_segments(); ++k) {
    const int seg = map.first_segments() + k;
    bool usable = false;
    for (const Line& l : lines.segments[seg]) usable = usable || (line_takes_part(l) && line_cost(l, type) < kUnusable);
    if (!usable) where += (where.empty() ? "" : ", ") + std::to_string(seg);
  }
  char text[160];
  std::snprintf(text, sizeof text, "plan type %d has no chain of proven lines over the normal lap (%.0f s)", type,
                lines.plans[type].normal_lap);
  return text + (where.empty() ? std::string(": a link between proven lines breaks")
                               : ": no proven line in segment(s) " + where);
}

// One race of robots on the lines in the file, whose runs, times and falls
// go into the lines' statistics, written back. Testers (`explore`) try the
// lines least tried first, so every line gathers runs; the roster's robots
// ride the lines their plans prefer. False when the session does not start
// or the file cannot be written.
bool race_round(const LineMakerOptions& o, bool explore, LineMakerReport& report) {
  SlotKinds kinds{};
  for (int i = 0; i < o.robots && i < kSlotCount; ++i) kinds[i] = RobotSlot;
  SessionRequest request;
  request.table = &kinds;
  request.track = o.track;
  request.laps = o.robot_laps;
  request.line_skill = -1;
  if (!session_setup(current_session(), request)) return false;
  Session& s = current_session();
  lines_read(s.lines, output_of(o).c_str());
  for (int type = 0; type < kPlanTypes; ++type) plan_laps(s.lines, type);
  // The lines' times are the lines' own: every robot rides them at their
  // speeds.
  for (SessionSlot& slot : s.slots) {
    slot.robot.pace = 1;
    if (explore && slot.robot.personality != 0) set_personality(slot.robot, "tester");
  }
  const long limit = static_cast<long>(o.robot_laps + 1) * kLapStepLimit;
  for (long step = 0; step < limit && !everyone_done(s); ++step) {
    frame_step(current_session());
    if (o.trace_every > 0 && step % o.trace_every == 0) trace_riders(s, explore ? "exploring" : "racing");
  }
  for (const RaceRider& r : s.riders) report.robots_finished += r.timing->finished ? 1 : 0;
  for (int type = 0; type < kPlanTypes; ++type) plan_laps(s.lines, type);
  return lines_write(s.lines, output_of(o).c_str());
}

// The second part: robots race on the lines, and their runs, times and
// falls become the lines' statistics. A race of the roster's robots, then
// races of testers until every racing plan type chains proven lines over
// the whole lap (and at least o.min_rounds races in all), at most
// o.max_rounds.
bool race_on_lines(const LineMakerOptions& o, LineMakerReport& report) {
  if (o.robots <= 0) return true;
  report.robots_finished = 0;
  report.rounds = 0;
  for (int round = 0; round < std::max(o.max_rounds, 1); ++round) {
    if (!race_round(o, round > 0, report)) return false;
    ++report.rounds;
    const LineTable& lines = current_session().lines;
    bool chained = true;
    for (int type = 0; type < 3; ++type) chained = chained && unchained_of(lines, type).empty();
    if (chained && report.rounds >= o.min_rounds) break;
  }
  const LineTable& lines = current_session().lines;
  report.first_lap_plan = lines.plans[2].first_lap;
  report.normal_lap_plan = lines.plans[2].normal_lap;
  report.unchained.clear();
  for (int type = 0; type < 3; ++type) {
    report.normal_lap_plans[type] = lines.plans[type].normal_lap;
    const std::string why = unchained_of(lines, type);
    if (why.empty()) continue;
    if (!report.unchained.empty()) report.unchained += "; ";
    report.unchained += why;
  }
  count_lines(lines, report);
  return true;
}

}  // namespace

bool lines_good(const LineMakerReport& report, std::string& why) {
  why.clear();
  if (!report.unclean.empty()) why = "no clean ride: " + report.unclean;
  if (!report.unchained.empty()) why += (why.empty() ? "" : "; ") + report.unchained;
  return why.empty();
}

bool make_lines(const LineMakerOptions& o, LineMakerReport& report) {
  report = LineMakerReport();
  report.file = output_of(o);
  const bool ok = record_lines(o, report) && race_on_lines(o, report);
  free_session(current_session());
  return ok;
}
