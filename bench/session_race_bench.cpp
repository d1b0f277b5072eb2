// The frame step of a 40-rider race on the shipped tracks, through the
// game's own session set-up and frame step: standing on the grid before the
// gate drops, and riding after it. Where the time goes (contacts, world
// step, bike steps, robots, gates) comes from the frame step's own part
// timers.
//
// In the same run, the physics floor: a bare ODE world with the same bodies
// (masses, poses, motion, accumulated forces), the same joints (attachments,
// anchors, axes, stops and motors as they stand) and each step exactly the
// contact joints and angular motors our world step solves, copied in just
// before our world step and stepped with the same stepper. Making those
// joints and the bare world step are its cost; the copying is not timed.
//
// And the experiment of solving the world's independent islands on two
// threads (ODE's built-in threading): the same race, the steps alternately
// solved on one thread and on two, timed by the wall clock (a second
// thread's work does not show in the thread's own processor time); and two
// whole races, one on each, compared bit for bit.
#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <time.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bike/bike.h"
#include "bike/physics_world.h"
#include "session/frame_step.h"
#include "session/session.h"
#include "session/session_setup.h"
#include "files/data_files.h"

namespace {

const char* const kTracks[] = {"rabbithill", "gullyrun"};
constexpr int kRiders = 40;
// The bikes land on the grid from their placement height in well under
// three seconds; the gate drops 13 to 15 s after the reset.
constexpr int kSettleSteps = 3 * kStepsPerSecond;
constexpr int kGridSteps = 1024;
// Two seconds after the drop the field is under way.
constexpr int kRideAfterDrop = 2 * kStepsPerSecond;
constexpr int kRideSteps = 1536;

double thread_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// A session of robots on the track, set up as the game does; false when
// the track does not load.
bool start_race(Session& s, const char* track) {
  setenv("KR_HOME", KR_GAME_DIR, 1);
  data_files_reset();
  if (!physics_world_create(s.world)) return false;
  s.race.race_step = 0;
  SlotKinds kinds{};
  for (int i = 0; i < kRiders; ++i) kinds[i] = RobotSlot;
  SessionRequest r;
  r.table = &kinds;
  r.track = track;
  r.laps = 3;
  r.line_skill = 0;
  return session_setup(s, r);
}

void end_race(Session& s) {
  free_session(s);
  free_track(s);
  physics_world_destroy(s.world);
}

std::vector<Bike*> race_bikes(Session& s) {
  std::vector<Bike*> out;
  for (SessionSlot& slot : s.slots)
    if (slot.bike) out.push_back(slot.bike.get());
  return out;
}

// ---- The floor ----

struct RecordedContact {
  dContact contact;
  dBodyID b1, b2;
};

struct RecordedMotor {
  dBodyID b1, b2;  // ours
  int axes, rel[3];
  dVector3 axis[3];
  dReal vel, fmax;
};

struct Floor {
  Session* session = nullptr;  // whose bikes and world it mirrors
  dWorldID world = nullptr;
  dJointGroupID group = nullptr;
  std::map<dBodyID, dBodyID> bare_of;  // ours to the bare world's
  std::vector<Bike*> bikes;
  std::vector<std::array<dJointID, kBikeJoints>> joints;
  std::vector<RecordedContact> contacts;  // made since our last world step
  std::vector<RecordedMotor> motors;
  std::vector<dJointFeedback> feedback;
  double seconds = 0;     // the floor's own cost
  double callback = 0;    // everything done in the observer, timed or not
  long contacts_solved = 0, motors_solved = 0;

  dBodyID bare(dBodyID ours) const {
    if (!ours) return nullptr;
    auto it = bare_of.find(ours);
    return it == bare_of.end() ? nullptr : it->second;
  }
};

void record_contact(void* user, const dContact& c, dBodyID b1, dBodyID b2) {
  static_cast<Floor*>(user)->contacts.push_back({c, b1, b2});
}

void copy_body(dBodyID from, dBodyID to) {
  dMass m;
  dBodyGetMass(from, &m);
  dBodySetMass(to, &m);
  const dReal* p = dBodyGetPosition(from);
  dBodySetPosition(to, p[0], p[1], p[2]);
  dBodySetQuaternion(to, dBodyGetQuaternion(from));
  const dReal* v = dBodyGetLinearVel(from);
  dBodySetLinearVel(to, v[0], v[1], v[2]);
  const dReal* w = dBodyGetAngularVel(from);
  dBodySetAngularVel(to, w[0], w[1], w[2]);
  const dReal* f = dBodyGetForce(from);
  dBodySetForce(to, f[0], f[1], f[2]);
  const dReal* t = dBodyGetTorque(from);
  dBodySetTorque(to, t[0], t[1], t[2]);
  dBodySetFiniteRotationMode(to, dBodyGetFiniteRotationMode(from));
  dVector3 a;
  dBodyGetFiniteRotationAxis(from, a);
  dBodySetFiniteRotationAxis(to, a[0], a[1], a[2]);
  dBodySetGravityMode(to, dBodyGetGravityMode(from));
  if (dBodyIsEnabled(from)) dBodyEnable(to);
  else dBodyDisable(to);
}

constexpr int kParams[] = {dParamLoStop, dParamHiStop, dParamVel, dParamFMax, dParamFudgeFactor, dParamBounce,
                           dParamCFM, dParamStopERP, dParamStopCFM, dParamSuspensionERP, dParamSuspensionCFM};

// One of our joints as it stands: its bodies, anchor, axes and every
// parameter. The bare joint of the same kind was made once.
void copy_joint(const Floor& f, dJointID from, dJointID to) {
  dBodyID a = dJointGetBody(from, 0), b = dJointGetBody(from, 1);
  dJointAttach(to, f.bare(a), f.bare(b));
  if (!a && !b) return;
  dVector3 p, x1, x2;
  switch (dJointGetType(from)) {
    case dJointTypeHinge:
      dJointGetHingeAnchor(from, p);
      dJointGetHingeAxis(from, x1);
      dJointSetHingeAnchor(to, p[0], p[1], p[2]);
      dJointSetHingeAxis(to, x1[0], x1[1], x1[2]);
      for (int k : kParams) dJointSetHingeParam(to, k, dJointGetHingeParam(from, k));
      break;
    case dJointTypeSlider:
      dJointGetSliderAxis(from, x1);
      dJointSetSliderAxis(to, x1[0], x1[1], x1[2]);
      for (int k : kParams) dJointSetSliderParam(to, k, dJointGetSliderParam(from, k));
      break;
    case dJointTypeHinge2:
      dJointGetHinge2Anchor(from, p);
      dJointGetHinge2Axis1(from, x1);
      dJointGetHinge2Axis2(from, x2);
      dJointSetHinge2Anchor(to, p[0], p[1], p[2]);
      dJointSetHinge2Axes(to, x1, x2);
      for (int k : kParams) {
        dJointSetHinge2Param(to, k, dJointGetHinge2Param(from, k));
        dJointSetHinge2Param(to, k + dParamGroup, dJointGetHinge2Param(from, k + dParamGroup));
      }
      break;
    default:
      break;
  }
}

dJointID make_like(dWorldID w, dJointID ours) {
  switch (dJointGetType(ours)) {
    case dJointTypeHinge: return dJointCreateHinge(w, nullptr);
    case dJointTypeSlider: return dJointCreateSlider(w, nullptr);
    case dJointTypeHinge2: return dJointCreateHinge2(w, nullptr);
    default: return nullptr;
  }
}

// The angular motors the bike steps left in the contact group for this
// world step (attached to the frames).
void collect_motors(Floor& f) {
  f.motors.clear();
  for (Bike* bike : f.bikes) {
    dBodyID frame = bike->body[kBodyFrame];
    const int n = dBodyGetNumJoints(frame);
    for (int i = 0; i < n; ++i) {
      dJointID j = dBodyGetJoint(frame, i);
      if (dJointGetType(j) != dJointTypeAMotor) continue;
      RecordedMotor m{};
      m.b1 = dJointGetBody(j, 0);
      m.b2 = dJointGetBody(j, 1);
      m.axes = dJointGetAMotorNumAxes(j);
      for (int a = 0; a < m.axes && a < 3; ++a) {
        m.rel[a] = dJointGetAMotorAxisRel(j, a);
        dJointGetAMotorAxis(j, a, m.axis[a]);
      }
      m.vel = dJointGetAMotorParam(j, dParamVel);
      m.fmax = dJointGetAMotorParam(j, dParamFMax);
      f.motors.push_back(m);
    }
  }
}

// Just before our world step: the bare world takes our state, then makes
// this step's contacts and motors and steps.
void floor_step(void* user) {
  Floor& f = *static_cast<Floor*>(user);
  const double entered = thread_seconds();
  if (!f.world) {
    f.world = dWorldCreate();
    dWorldSetGravity(f.world, 0, -kGravity, 0);
    dWorldSetERP(f.world, dWorldGetERP(f.session->world.world));
    dWorldSetCFM(f.world, dWorldGetCFM(f.session->world.world));
    f.group = dJointGroupCreate(0);
    f.bikes = race_bikes(*f.session);
    f.feedback.resize(f.bikes.size() * kBikeJoints);
    for (Bike* bike : f.bikes) {
      for (dBodyID body : bike->body) f.bare_of[body] = dBodyCreate(f.world);
      std::array<dJointID, kBikeJoints> j{};
      for (int k = 0; k < kBikeJoints; ++k) {
        j[size_t(k)] = make_like(f.world, bike->joint[k]);
        dJointSetFeedback(j[size_t(k)], &f.feedback[f.joints.size() * kBikeJoints + size_t(k)]);
      }
      f.joints.push_back(j);
    }
  }
  for (Bike* bike : f.bikes)
    for (dBodyID body : bike->body) copy_body(body, f.bare(body));
  for (size_t b = 0; b < f.bikes.size(); ++b)
    for (int k = 0; k < kBikeJoints; ++k) copy_joint(f, f.bikes[b]->joint[k], f.joints[b][size_t(k)]);
  collect_motors(f);

  const double start = thread_seconds();
  for (const RecordedContact& c : f.contacts) {
    dJointID j = dJointCreateContact(f.world, f.group, &c.contact);
    dJointAttach(j, f.bare(c.b1), f.bare(c.b2));
  }
  for (const RecordedMotor& m : f.motors) {
    dJointID j = dJointCreateAMotor(f.world, f.group);
    dJointAttach(j, f.bare(m.b1), f.bare(m.b2));
    dJointSetAMotorNumAxes(j, m.axes);
    for (int a = 0; a < m.axes && a < 3; ++a) dJointSetAMotorAxis(j, a, m.rel[a], m.axis[a][0], m.axis[a][1], m.axis[a][2]);
    dJointSetAMotorParam(j, dParamVel, m.vel);
    dJointSetAMotorParam(j, dParamFMax, m.fmax);
  }
  dWorldStep(f.world, kStep);
  dJointGroupEmpty(f.group);
  const double end = thread_seconds();
  f.seconds += end - start;
  f.contacts_solved += long(f.contacts.size());
  f.motors_solved += long(f.motors.size());
  f.contacts.clear();
  f.callback += end - entered;
}

void attach_floor(Session& s, Floor& f) {
  f.session = &s;
  PhysicsWorld& w = s.world;
  w.contact_observer = record_contact;
  w.observer_user = &f;
  w.step_observer = floor_step;
  w.step_observer_user = &f;
}

void detach_floor(Floor& f) {
  PhysicsWorld& w = f.session->world;
  w.contact_observer = nullptr;
  w.step_observer = nullptr;
  if (f.group) dJointGroupDestroy(f.group);
  if (f.world) dWorldDestroy(f.world);
  f.group = nullptr;
  f.world = nullptr;
}

bool any_not_finite(Session& s) {
  for (Bike* b : race_bikes(s))
    for (dBodyID body : b->body) {
      const dReal* p = dBodyGetPosition(body);
      if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return true;
    }
  return false;
}

// Frame steps of one phase: on the grid (riding false) or after the drop.
void run_phase(benchmark::State& state, bool riding) {
  const char* track = kTracks[state.range(0)];
  state.SetLabel(track);
  Session& s = current_session();
  if (!start_race(s, track)) {
    state.SkipWithError("the track did not load");
    return;
  }
  const int until = riding ? s.race.start_step + kRideAfterDrop : kSettleSteps;
  while (s.race.race_step < until) frame_step(s);
  if (!riding && s.race.race_step + kGridSteps >= s.race.start_step) {
    end_race(s);
    state.SkipWithError("the gate drops before the grid phase ends");
    return;
  }

  // Odd steps are measured part by part; the even ones, without the part
  // timers (whose readings cost), give our cost and the ratio.
  Floor floor;
  attach_floor(s, floor);
  FrameStepTimes parts;
  const long messages = physics_message_count();
  double ours = 0, floor_plain = 0, measured_total = 0, measured_floor = 0, measured_callback = 0;
  long plain = 0, measured = 0;
  for (auto _ : state) {
    const bool by_parts = (plain + measured) % 2 == 1;
    frame_step_measure(s, by_parts ? &parts : nullptr);
    const double callback = floor.callback, floor_before = floor.seconds, t = thread_seconds();
    frame_step(s);
    const double spent = thread_seconds() - t - (floor.callback - callback);
    state.SetIterationTime(spent);
    if (by_parts) {
      measured_total += spent;
      measured_floor += floor.seconds - floor_before;
      measured_callback += floor.callback - callback;
      ++measured;
    } else {
      ours += spent;
      floor_plain += floor.seconds - floor_before;
      ++plain;
    }
  }
  frame_step_measure(s, nullptr);
  const bool broken = any_not_finite(s);
  const long new_messages = physics_message_count() - messages;
  const long contacts = floor.contacts_solved, motors = floor.motors_solved;
  detach_floor(floor);
  end_race(s);
  if (plain == 0 || measured == 0) return;
  auto per = [](double seconds, long n) { return 1e6 * seconds / double(n); };
  state.counters["ours_us"] = per(ours, plain);
  state.counters["floor_us"] = per(floor_plain, plain);
  state.counters["ratio"] = floor_plain > 0 ? ours / floor_plain : 0;
  // The measured steps: their parts (the observer ran inside our world
  // step: its time is not ours), their total and their floor.
  state.counters["parts_total_us"] = per(measured_total, measured);
  state.counters["parts_floor_us"] = per(measured_floor, measured);
  state.counters["contact_us"] = per(parts.contacts, measured);
  state.counters["world_us"] = per(parts.world - measured_callback, measured);
  state.counters["bike_step_us"] = per(parts.bikes, measured);
  state.counters["robots_us"] = per(parts.robots, measured);
  state.counters["gates_us"] = per(parts.gates + parts.start_gates, measured);
  state.counters["rest_us"] = per(parts.roost + parts.ruts + parts.other, measured);
  state.counters["contacts"] = double(contacts) / double(plain + measured);
  state.counters["motors"] = double(motors) / double(plain + measured);
  state.counters["ode_messages"] = double(new_messages);
  if (broken) state.SkipWithError("a bike's position is not a number");
}

void BM_RaceOnTheGrid(benchmark::State& state) { run_phase(state, false); }
void BM_RaceRiding(benchmark::State& state) { run_phase(state, true); }
BENCHMARK(BM_RaceOnTheGrid)->Arg(0)->Arg(1)->Iterations(kGridSteps)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaceRiding)->Arg(0)->Arg(1)->Iterations(kRideSteps)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Islands on threads ----

struct Threads {
  dThreadingImplementationID impl = nullptr;
  dThreadingThreadPoolID pool = nullptr;
  bool start(int pool_threads) {
    impl = dThreadingAllocateMultiThreadedImplementation();
    if (!impl) return false;
    pool = dThreadingAllocateThreadPool(unsigned(pool_threads), 0, dAllocateFlagBasicData, nullptr);
    if (!pool) return false;
    dThreadingThreadPoolServeMultiThreadedImplementation(pool, impl);
    return true;
  }
  void use(dWorldID w, bool on) {
    dWorldSetStepThreadingImplementation(w, on ? dThreadingImplementationGetFunctions(impl) : nullptr,
                                         on ? impl : nullptr);
    dWorldSetStepIslandsProcessingMaxThreadCount(w, on ? 2 : 1);
  }
  ~Threads() {
    if (impl) dThreadingImplementationShutdownProcessing(impl);
    if (pool) dThreadingThreadPoolWaitIdleState(pool);
    if (pool) dThreadingFreeThreadPool(pool);
    if (impl) dThreadingFreeImplementation(impl);
  }
};

using WallClock = std::chrono::steady_clock;

// Every body's position, velocity and orientation after the steps of a race
// from the reset, as bits; the wall time the steps took.
std::vector<dReal> race_state(Session& s, int steps, Threads* threads, const char* track, double& wall) {
  std::vector<dReal> out;
  wall = 0;
  if (!start_race(s, track)) return out;
  if (threads) threads->use(s.world.world, true);
  const auto t = WallClock::now();
  for (int k = 0; k < steps; ++k) frame_step(s);
  wall = std::chrono::duration<double>(WallClock::now() - t).count();
  for (Bike* b : race_bikes(s))
    for (dBodyID body : b->body) {
      for (const dReal* v : {dBodyGetPosition(body), dBodyGetLinearVel(body), dBodyGetAngularVel(body)})
        out.insert(out.end(), v, v + 3);
      const dReal* q = dBodyGetQuaternion(body);
      out.insert(out.end(), q, q + 4);
    }
  if (threads) threads->use(s.world.world, false);
  end_race(s);
  return out;
}

bool same_bits(const std::vector<dReal>& a, const std::vector<dReal>& b) {
  return !a.empty() && a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(dReal)) == 0;
}

// The riding field's frame steps, alternately with the world's islands
// solved on one thread and on two: everything else in the step costs the
// same either way, so the difference is the world step's gain.
void islands_on_threads(benchmark::State& state);

void BM_IslandsOnThreads(benchmark::State& state) {
  // The threading objects need the library started, and must go before it
  // closes.
  dInitODE2(0);
  islands_on_threads(state);
  dCloseODE();
}

void islands_on_threads(benchmark::State& state) {
  const char* track = kTracks[state.range(0)];
  const int pool_threads = int(state.range(1));
  state.SetLabel(std::string(track) + ", pool of " + std::to_string(pool_threads));
  Threads threads;
  if (!threads.start(pool_threads)) {
    state.SkipWithError("ODE has no threading");
    return;
  }
  Session& s = current_session();
  if (!start_race(s, track)) {
    state.SkipWithError("the track did not load");
    return;
  }
  while (s.race.race_step < s.race.start_step + kRideAfterDrop) frame_step(s);
  PhysicsWorld& w = s.world;
  FrameStepTimes parts;
  frame_step_measure(s, &parts);
  double wall[2] = {}, cpu[2] = {};
  long count[2] = {};
  int threaded = 0;
  for (auto _ : state) {
    threads.use(w.world, threaded != 0);
    timespec c0, c1;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
    const auto t = WallClock::now();
    frame_step(s);
    const double spent = std::chrono::duration<double>(WallClock::now() - t).count();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
    state.SetIterationTime(spent);
    wall[threaded] += spent;
    cpu[threaded] += double(c1.tv_sec - c0.tv_sec) + 1e-9 * double(c1.tv_nsec - c0.tv_nsec);
    ++count[threaded];
    threaded = 1 - threaded;
  }
  frame_step_measure(s, nullptr);
  threads.use(w.world, false);
  const int steps = s.race.start_step + kRideAfterDrop + 256;
  end_race(s);
  if (count[0] && count[1]) {
    const double one = wall[0] / double(count[0]), two = wall[1] / double(count[1]);
    state.counters["step_one_thread_us"] = 1e6 * one;
    state.counters["step_two_threads_us"] = 1e6 * two;
    state.counters["world_gain_us"] = 1e6 * (one - two);
    state.counters["world_share"] = parts.world / (wall[0] + wall[1]);
    state.counters["speedup"] = two > 0 ? one / two : 0;
    state.counters["cpu_one_thread_us"] = 1e6 * cpu[0] / double(count[0]);
    state.counters["cpu_two_threads_us"] = 1e6 * cpu[1] / double(count[1]);
  }
  // Determinism: the same race from the reset, twice on one thread and once
  // on two, bit for bit.
  double wall_one = 0, wall_again = 0, wall_two = 0;
  const std::vector<dReal> a = race_state(s, steps, nullptr, track, wall_one);
  const std::vector<dReal> again = race_state(s, steps, nullptr, track, wall_again);
  const std::vector<dReal> b = race_state(s, steps, &threads, track, wall_two);
  state.counters["repeatable"] = same_bits(a, again);
  state.counters["identical"] = same_bits(a, b);
  state.counters["race_one_thread_s"] = wall_one;
  state.counters["race_two_threads_s"] = wall_two;
}
BENCHMARK(BM_IslandsOnThreads)
    ->Args({0, 1})
    ->Args({0, 2})
    ->Iterations(512)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
