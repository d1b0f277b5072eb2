/*
 * Builds a robot line file for one track in two sessions. First a lone robot rides a course path
 * through the gates, and the stretches it rides become lines that are written out. Then, if robots
 * are asked for, they read that file back and race on it, and the file is rewritten with their
 * runs, failures and lap plans. Both parts run frame_step until every rider has finished or a step
 * budget is spent. make_lines clears the report, runs the second part only when the first
 * succeeds, and frees the session in every case.
 */
#include "core/line_maker.h"

#include <cstdio>

#include "core/frame_step.h"
#include "core/robots.h"
#include "core/session.h"
#include "core/session_setup.h"
#include "platform/messages.h"
#include "race/laps.h"
#include "robot/course_path.h"
#include "robot/drive.h"
#include "robot/line_plan.h"
#include "robot/lines_file.h"
#include "track/track.h"

namespace {

// Steps a rider may take over a lap before the maker gives up on it.
constexpr int kLapStepLimit = 5 * 60 * kStepsPerSecond;


// An empty rider list counts as done.
bool everyone_done(const Session& s) {
  for (const RaceRider& r : s.riders)
    if (!r.timing->finished) return false;
  return true;
}

// segments counts every segment, while the other totals skip empty lines.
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
  // An empty output option falls back to the line file path for the track and skill.
  return o.output.empty() ? line_file_path(o.track, o.skill) : o.output;
}

// The first part: one rider with no personality follows the path through
// the gates; every stretch between switch points it rides cleanly becomes
// a line.
bool record_lines(const LineMakerOptions& o, LineMakerReport& report) {
  SlotKinds kinds{};
  kinds[0] = RobotSlot;
  SessionRequest request;
  request.table = &kinds;
  request.track = o.track;
  request.laps = o.recording_laps;
  request.line_skill = -1;
  if (!session_setup(request)) {
    std::fprintf(stderr, "make lines: track '%s' did not load\n", o.track.c_str());
    return false;
  }
  Session& s = current_session();
  const Track& track = current_track();
  // With no checkpoints there are no gates for the course path to go through.
  if (track.gates.checkpoints.empty()) {
    std::fprintf(stderr, "make lines: track '%s' has no timing gates\n", o.track.c_str());
    return false;
  }
  SessionSlot& rider = s.slots[0];
  robot_state_reset(rider.robot, 0);  // no personality: its rides are recorded
  robot_start_reset(rider.robot);
  rider.robot.path = course_path(track.gates, track.terrain, rider.grid.x, rider.grid.z, rider.grid.angle,
                                 o.recording_laps + 1,
                                 skill_pace(o.skill));
  if (o.trace_every > 0) {
    const std::vector<LinePoint>& path = rider.robot.path;
    for (size_t k = 0; k < path.size(); ++k)
      std::fprintf(stderr, "path %zu at %.1f,%.1f,%.1f speed %.1f\n", k, path[k].position[0], path[k].position[1],
                   path[k].position[2], path[k].speed);
  }
  // Learning fills the table that the session has for the track.
  const long limit = static_cast<long>(o.recording_laps + 1) * kLapStepLimit;
  for (long step = 0; step < limit && !everyone_done(s); ++step) {
    frame_step();
    if (o.trace_every > 0 && step % o.trace_every == 0) trace_riders(s, "recording");
  }
  // The lap time comes back in steps, and multiplying by kStep turns it into seconds.
  report.recording_lap_seconds = lap_time(s.race, track.gates, rider.timing, -1) * kStep;
  count_lines(s.lines, report);
  // A recording with no line writes no file and fails the whole run.
  if (report.lines == 0) {
    std::fprintf(stderr, "make lines: the rider made no line on '%s'\n", o.track.c_str());
    return false;
  }
  return lines_write(s.lines, output_of(o).c_str());
}

// The second part: robots race on the lines, and their runs, times and
// falls become the lines' statistics.
bool race_on_lines(const LineMakerOptions& o, LineMakerReport& report) {
  // With no robots the second part is skipped and counts as success, leaving the file from the
  // first part as written.
  if (o.robots <= 0) return true;
  SlotKinds kinds{};
  // Robots beyond kSlotCount get no slot.
  for (int i = 0; i < o.robots && i < kSlotCount; ++i) kinds[i] = RobotSlot;
  SessionRequest request;
  request.table = &kinds;
  request.track = o.track;
  request.laps = o.robot_laps;
  request.line_skill = -1;
  if (!session_setup(request)) return false;
  Session& s = current_session();
  lines_read(s.lines, output_of(o).c_str());
  // Plans are built before the race so that the robots have lap plans, and rebuilt afterwards so
  // that they reflect the new statistics.
  for (int type = 0; type < kPlanTypes; ++type) plan_laps(s.lines, type);
  const long limit = static_cast<long>(o.robot_laps + 1) * kLapStepLimit;
  for (long step = 0; step < limit && !everyone_done(s); ++step) {
    frame_step();
    if (o.trace_every > 0 && step % o.trace_every == 0) trace_riders(s, "racing");
  }
  report.robots_finished = 0;
  for (const RaceRider& r : s.riders) report.robots_finished += r.timing->finished ? 1 : 0;
  for (int type = 0; type < kPlanTypes; ++type) plan_laps(s.lines, type);
  report.first_lap_plan = s.lines.plans[2].first_lap;
  report.normal_lap_plan = s.lines.plans[2].normal_lap;
  count_lines(s.lines, report);
  return lines_write(s.lines, output_of(o).c_str());
}

}  // namespace

bool make_lines(const LineMakerOptions& o, LineMakerReport& report) {
  report = LineMakerReport();
  report.file = output_of(o);
  // The && short-circuits, so a failed recording never starts the race on lines.
  const bool ok = record_lines(o, report) && race_on_lines(o, report);
  // The session is freed on success and failure alike.
  free_session();
  return ok;
}
