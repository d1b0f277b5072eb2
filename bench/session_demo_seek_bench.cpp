// Seeking in a long demo: a 15-minute race of 40 riders on Rabbit Hill,
// played through the game's own session and frame step, skipped forward
// from its start to the middle and to the end, and rewound from the end to
// the middle. A seek counts the gates, laps and standings on the way from
// the file alone; the time is the seek and the one race step after it, in
// the thread's processor time ("Time"), with the wall clock's beside it
// (wall_ms; on a busy shared machine it runs longer).
//
// The demo is made here rather than raced (a 15-minute race of 40 bikes
// costs minutes): each rider rides the lap through the gates' centres at a
// steady speed of its own, and its crossings are found by the race rules
// from where its states put its front wheel, as the live race records
// them. It is written twice: as recordings are made today (with the race
// chunks that carry the crossings) and as older recordings were (states
// only, whose gates a replay finds from the states).
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bike/bike_info.h"
#include "bike/physics_world.h"
#include "session/frame_step.h"
#include "session/session.h"
#include "session/session_demo.h"
#include "session/session_setup.h"
#include "demo/bike_pose.h"
#include "demo/demo.h"
#include "demo/demo_recorder.h"
#include "files/data_files.h"
#include "race/gate_crossing.h"
#include "race/laps.h"
#include "track/track.h"

namespace {

constexpr int kRiders = 40;
constexpr int kMinutes = 15;
constexpr int kStartStep = 1792;
constexpr const char* kTrack = "rabbithill";
constexpr const char* kModel = "rmz250(2008)";

// The race line: the gates' centres in race order, from a run-up before
// the first gate, with the distance along it to each point.
struct RaceLine {
  std::vector<double> x, z, along;
};

RaceLine race_line(const TimingGates& gates, double feet) {
  RaceLine line;
  const Checkpoint& first = race_gate_checkpoint(gates, 0);
  const double l = std::hypot(first.direction[0], first.direction[2]);
  line.x.push_back(first.position[0] - first.direction[0] / l * 60);
  line.z.push_back(first.position[2] - first.direction[2] / l * 60);
  line.along.push_back(0);
  for (int g = 0; line.along.back() < feet; ++g) {
    const Checkpoint& c = race_gate_checkpoint(gates, g);
    const double d = std::hypot(c.position[0] - line.x.back(), c.position[2] - line.z.back());
    line.x.push_back(c.position[0]);
    line.z.push_back(c.position[2]);
    line.along.push_back(line.along.back() + d);
  }
  return line;
}

// A state `d` feet along the line, facing along it.
StateRecord state_at(const RaceLine& line, const Terrain& ground, double d) {
  size_t i = 1;
  while (i + 1 < line.along.size() && line.along[i] < d) ++i;
  const double span = line.along[i] - line.along[i - 1];
  const double f = span > 0 ? std::clamp((d - line.along[i - 1]) / span, 0.0, 1.0) : 0;
  const double dx = line.x[i] - line.x[i - 1], dz = line.z[i] - line.z[i - 1];
  StateRecord s;
  s.frame_position[0] = line.x[i - 1] + dx * f;
  s.frame_position[2] = line.z[i - 1] + dz * f;
  s.frame_position[1] = terrain_height_at(ground, float(s.frame_position[0]), float(s.frame_position[2])) + 2;
  const double heading = std::atan2(-dx, -dz);
  s.frame_quaternion[0] = std::cos(heading / 2);
  s.frame_quaternion[2] = std::sin(heading / 2);
  s.rider_offset[1] = 2.5;
  s.gear = 3;
  s.throttle = 0.8;
  s.engine_rpm = 9000;
  return s;
}

// Writes the demo; with `race_events`, as recordings are made today.
bool write_demo(const std::string& path, bool race_events) {
  const Track& track = current_track();
  const BikeInfo* info = findBikeInfo(kModel);
  if (!info) return false;
  const int steps = kMinutes * 60 * kStepsPerSecond;
  const RaceLine line = race_line(track.gates, 60.0 * kMinutes * 60);
  StateScale scale;
  scale.extent = track.terrain.world_size;
  scale.lowest_height = track.terrain.hmin;
  scale.swingarm_range = info->swingarm_travel;
  scale.fork_travel = info->fork_travel;

  // Rider r rides at 40 + r/4 ft/s from the drop, 3 ft behind the one before.
  auto distance = [](int r, int step) { return std::max(0, step - kStartStep) * (40 + r * 0.25) / kStepsPerSecond - 3.0 * r; };
  int now = 0;
  RecordingStart start;
  start.track = kTrack;
  start.time_limit_steps = (kMinutes - 2) * 60 * kStepsPerSecond;
  start.extra_laps = 1;
  start.start_step = kStartStep;
  start.file_name = path;
  start.race_events = race_events;
  for (int r = 0; r < kRiders; ++r) {
    RecordedRider rider;
    rider.slot = r;
    rider.description.bike = kModel;
    rider.description.number = std::to_string(20 + r);
    rider.current_state = [&, r] { return encode_state_record(state_at(line, track.terrain, distance(r, now)), scale); };
    start.riders.push_back(std::move(rider));
  }
  DemoRecorder& recorder = demo_recorder();
  if (!start_demo_recording(recorder, std::move(start))) return false;

  RaceRecord race;
  race_reset(race, (kMinutes - 2) * 60 * kStepsPerSecond, 1, kStartStep);
  std::vector<BikeTiming> timing(kRiders);
  std::vector<RaceRider> riders;
  for (int r = 0; r < kRiders; ++r) riders.push_back({r, &timing[r]});
  HistoryRings& rings = demo_history();
  clear_all_history(rings);
  record_demo_step(recorder, rings, 0, false);
  for (now = 1; now <= steps; ++now) {
    // The crossings of step now - 1, tested where the states of step now
    // put the front wheels.
    race.race_step = now - 1;
    for (int r = 0; r < kRiders; ++r) {
      double wheel[3];
      front_wheel_from_state(*info, decode_state_record(encode_state_record(state_at(line, track.terrain, distance(r, now)), scale).data(), scale), wheel);
      const GateCrossing c = check_gates(race, track.gates, riders, r, wheel);
      if (c.gate >= 0) record_demo_event(recorder, r, kGateEvent, now - 1, static_cast<uint32_t>(c.gate));
      if (c.results_final) record_demo_event(recorder, r, kResultsEvent, now - 1, 0);
    }
    record_demo_step(recorder, rings, now, now == steps);
  }
  finish_demo_recording(recorder);
  clear_all_history(rings);
  return true;
}

struct Demos {
  std::string folder, today, older;
  bool made = false;
};

// The two demos, made once for every benchmark of the run.
const Demos& demos() {
  static Demos d = [] {
    Demos out;
    char folder[] = "/tmp/kr_seek_bench_XXXXXX";
    if (!mkdtemp(folder)) return out;
    out.folder = folder;
    // Results written by the replays land here, not in the user's home.
    setenv("XDG_DATA_HOME", folder, 1);
    setenv("KR_HOME", KR_GAME_DIR, 1);
    data_files_reset();
    Track& t = current_track();
    t.folder = kTrack;
    if (!track_load(t)) return out;
    out.today = out.folder + "/today.krdemo";
    out.older = out.folder + "/older.krdemo";
    out.made = write_demo(out.today, true) && write_demo(out.older, false);
    track_unload(t);
    t.folder.clear();
    return out;
  }();
  return d;
}

// The demo set up for playback, its clock at its first states.
bool start_playback(Session& s, const std::string& file) {
  if (!physics_world_create(s.world)) return false;
  std::string track;
  if (!open_demo_for_playback(file.c_str(), &track)) return false;
  empty_slots(s, false);
  SessionRequest r;
  r.table = &s.table;
  r.track = track;
  r.play_demo = true;
  r.line_skill = -1;
  return session_setup(s, r);
}

void end_playback(Session& s) {
  free_session(s);
  free_track(s);
  physics_world_destroy(s.world);
}

double thread_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// One seek and the step after it: the thread's processor time (what it
// takes on a core of its own; other programs on a shared machine do not
// count) and the wall clock's.
struct SeekTime {
  double cpu = 0, wall = 0;
};
SeekTime timed_seek(Session& s, double seconds) {
  const auto w0 = std::chrono::steady_clock::now();
  const double c0 = thread_seconds();
  seek_demo(seconds);
  frame_step(s);
  return {thread_seconds() - c0, std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count()};
}

// Arg 0: today's demo, 1: an older one. The seek runs from the start (or,
// for the rewind, from the end) to the middle or the end.
enum Seek { kForwardToMiddle, kForwardToEnd, kBackToMiddle };

void run_seek(benchmark::State& state, Seek seek) {
  const Demos& d = demos();
  const bool today = state.range(0) == 0;
  Session& s = current_session();
  if (!d.made || !start_playback(s, today ? d.today : d.older)) {
    state.SkipWithError("the demo could not be made or played");
    end_playback(s);
    return;
  }
  const double whole = kMinutes * 60.0;
  int gates = 0;
  double wall = 0;
  for (auto _ : state) {
    // From the start (a rewind there first), or from the end for a rewind.
    timed_seek(s, -2 * whole);
    if (seek == kBackToMiddle) timed_seek(s, 2 * whole);
    SeekTime t;
    switch (seek) {
      case kForwardToMiddle: t = timed_seek(s, whole / 2); break;
      case kForwardToEnd: t = timed_seek(s, 2 * whole); break;
      case kBackToMiddle: t = timed_seek(s, -whole / 2); break;
    }
    state.SetIterationTime(t.cpu);
    wall += t.wall;
    gates = 0;
    for (const SessionSlot& slot : s.slots) gates += slot.timing.gates_passed;
  }
  state.counters["wall_ms"] = 1000 * wall / static_cast<double>(state.iterations());
  state.counters["gates"] = gates;
  state.counters["clock_s"] = s.race.race_step / double(kStepsPerSecond);
  state.SetLabel(today ? "race chunks" : "states only");
  end_playback(s);
}

void BM_SeekForwardToTheMiddle(benchmark::State& state) { run_seek(state, kForwardToMiddle); }
void BM_SeekForwardToTheEnd(benchmark::State& state) { run_seek(state, kForwardToEnd); }
void BM_RewindFromTheEndToTheMiddle(benchmark::State& state) { run_seek(state, kBackToMiddle); }
BENCHMARK(BM_SeekForwardToTheMiddle)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekForwardToTheEnd)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RewindFromTheEndToTheMiddle)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
