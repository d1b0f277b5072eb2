// krsim ride: bikes on a track or on flat ground, no session, driven by a
// script of control values, printing one bike's state as CSV and every
// crash as it happens.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bike/body_pose.h"
#include "bike/bike.h"
#include "bike/bike_contact.h"
#include "bike/bike_step.h"
#include "bike/contact_step.h"
#include "bike/drivetrain.h"
#include "bike/physics_world.h"
#include "bike/roll.h"
#include "bike/terrain_contact.h"
#include "platform/messages.h"
#include "platform/units.h"
#include "session/session.h"
#include "tools/krsim/audio_recording.h"
#include "tools/krsim/krsim.h"
#include "tools/krsim/ride_drive.h"
#include "tools/krsim/ride_follow.h"
#include "tools/krsim/ride_setup.h"
#include "track/track.h"

namespace {

const char kUsageHead[] =
    "usage: krsim ride [--track NAME | --flat] [--bike NAME] [--steps N] [--every K]\n"
    "                  [--script FILE] [--at X,Z,HEADING] [--bikes N [--heap]]\n"
    "                  [--watch B] [--auto-shift] [--stop-wheelies] [--antilock WHICH]\n"
    "                  [--erode AMOUNT] [--surface NAME] [--roost] [--roostfrequency N]\n"
    "                  [--setup FILE | --robot-setup] [--record-audio FILE]\n"
    "\n"
    "Places bikes on the ground and steps them, printing the state of one of\n"
    "them as CSV on standard output: a header and then one row every K steps.\n"
    "\n"
    "  --track NAME    the track folder to ride on (default rabbithill); the bike\n"
    "                  starts in the first starting-gate slot\n"
    "  --flat          flat hard-pack ground 4096 ft across instead of a track; the\n"
    "                  bike starts in the middle facing -z\n"
    "  --bike NAME     the bike model, as the catalogue names it (default the\n"
    "                  setup file's \"bike=\" line, else the catalogue's first)\n"
    "  --steps N       steps of 1/128 s to run (default 1024)\n"
    "  --every K       steps between rows (default 16)\n"
    "  --script FILE   control values to apply, '-' for standard input\n"
    "  --at X,Z,HEADING  start there instead: feet, feet, radians about y\n"
    "  --speed V       start moving straight ahead at V ft/s (wheels rolling, the\n"
    "                  engine turning with them in first gear)\n"
    "  --bikes N       N bikes (1 to 160, default 1), all driven by the script: on a\n"
    "                  track in the first N starting-gate slots, elsewhere side by\n"
    "                  side 4 ft apart across the heading\n"
    "  --heap          drop the N bikes onto one another in a heap around the start\n"
    "                  instead\n"
    "  --watch B       the bike (0 to N-1, default 0) whose state the rows show\n"
    "  --record-audio FILE  the engines as heard from the watched bike, 8-bit\n"
    "                  unsigned stereo at 88320 samples a second, 690 a step (play\n"
    "                  it with: aplay -f U8 -c 2 -r 88320 FILE); the note is made\n"
    "                  0.1 s ahead of where it plays, so it follows the rpm column\n"
    "                  that much later\n";
// The bike setup, drivetrain, rut and roost options follow (ride_setup.cpp,
// ride_drive.cpp).
const char kUsageTail[] =
    "\n"
    "Script lines are \"STEP name=value ...\": from step STEP on, each named control\n"
    "holds its value. Controls: steer -1..1, throttle 0..1, front_brake 0..1,\n"
    "rear_brake 0..1, shift -1..1, clutch 0..1, sit 0..1, back_up 0..1, lean -1..1.\n"
    "'#' starts a comment. Every control reaches the bike through the setters the\n"
    "game's controls use. Positive steer turns right; shift above 0.5 is up, below\n"
    "-0.5 down, once per move away from 0; clutch is the lever: 0 at rest\n"
    "(engaged), 1 pulled in; it may be pulled in at once but lets out at most 4\n"
    "per second. The rider's assists (dab when stopped, the foot that pushes a\n"
    "leaning bike up) may hold sit and the brakes for a step.\n"
    "\n"
    "Columns: step,t,x,y,z,speed,mph,roll,pitch,heading,fork,swingarm,front_load,\n"
    "rear_load,rpm,gear,clutch,crash,gates (and particles with roost). Loads are\n"
    "the tyres' ground contact forces in lbf, fork the fork's compression in ft,\n"
    "swingarm the pivot angle in radians, rpm the engine's, gear 1 for first,\n"
    "clutch its engagement (1 engaged), particles the roost particles in the\n"
    "air; columns of parts not built yet print 0.\n"
    "\n"
    "Each time a rider is thrown off, standard error gets \"step S: bike B crashed\n"
    "(trigger T)\": S as in the step column (the first row that can show it), B\n"
    "the bike's number, T what threw him: 1 upside down on the ground, 2 a track\n"
    "object, 3 moving off the seat too fast, 4 accelerated too hard.\n"
    "\n"
    "Exit status: 0 done, 1 bad argument, unknown bike, bad script, a track\n"
    "that does not load or an audio file that cannot be written, 2 a bike state\n"
    "that is not a number (\"NaN in bike state at step S (bike B)\" on standard\n"
    "error).\n"
    "The last line on standard error counts the physics library's messages.\n";

// A control's name as the script writes it, and the inclusive range that read_script accepts for
// it.
struct ControlName {
  const char* name;
  float lowest, highest;
};
// The order of this table fixes each control's index: it must match the kSteer to kLean constants
// below and the controls array in run.
constexpr ControlName kControls[] = {
    {"steer", -1, 1}, {"throttle", 0, 1}, {"front_brake", 0, 1}, {"rear_brake", 0, 1}, {"shift", -1, 1},
    {"clutch", 0, 1}, {"sit", 0, 1},      {"back_up", 0, 1},     {"lean", -1, 1},
};
constexpr int kControlCount = sizeof kControls / sizeof kControls[0];
constexpr int kSteer = 0, kThrottle = 1, kFrontBrake = 2, kRearBrake = 3, kShift = 4, kClutch = 5, kSit = 6,
              kBackUp = 7, kLean = 8;

// One assignment from the script: from step on, that control holds value.
struct ScriptEntry {
  long step;
  int control;
  float value;
};

// Reads the script; false after a message naming the line.
bool read_script(std::istream& in, const std::string& name, std::vector<ScriptEntry>& out) {
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Everything from the first '#' is dropped, and a line left with no words is skipped, though
    // it still counts toward the line number.
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    long step;
    // The first word must be a whole step number of 0 or more. Steps may repeat or come out of
    // order across lines, because krsim_ride sorts the entries afterwards.
    if (!krsim_parse_long(word, step) || step < 0) {
      std::fprintf(stderr, "krsim ride: %s line %d: '%s' is not a step number\n", name.c_str(), number, word.c_str());
      return false;
    }
    bool any = false;
    // Every later word must be name=value: "throttle=1 steer=-0.5" gives two entries for the same
    // step, in that order.
    while (words >> word) {
      const size_t eq = word.find('=');
      const std::string key = word.substr(0, eq);
      int control = -1;
      for (int k = 0; k < kControlCount; ++k)
        if (key == kControls[k].name) control = k;
      if (eq == std::string::npos || control < 0) {
        std::fprintf(stderr, "krsim ride: %s line %d: '%s' is not name=value with a control name\n", name.c_str(),
                     number, word.c_str());
        return false;
      }
      double value;
      const ControlName& c = kControls[control];
      // Ranges are inclusive: throttle=1 is taken, throttle=1.01 is refused, and steer=-1 is
      // taken.
      if (!krsim_parse_double(word.substr(eq + 1), value) || value < c.lowest || value > c.highest) {
        std::fprintf(stderr, "krsim ride: %s line %d: %s wants a number from %g to %g, not '%s'\n", name.c_str(),
                     number, c.name, c.lowest, c.highest, word.substr(eq + 1).c_str());
        return false;
      }
      out.push_back({step, control, float(value)});
      any = true;
    }
    // A step number with nothing after it is refused rather than skipped.
    if (!any) {
      std::fprintf(stderr, "krsim ride: %s line %d: step %ld sets no control\n", name.c_str(), number, step);
      return false;
    }
  }
  // bad() tells a read error apart from the normal end of input, at which getline also stops.
  if (in.bad()) {
    std::fprintf(stderr, "krsim ride: can't read %s\n", name.c_str());
    return false;
  }
  return true;
}

// Flat hard-pack ground, 4096 ft across, 2 ft between samples like the
// shipped tracks.
void make_flat_ground(Terrain& g) {
  // Exponent 10 gives 2049 samples a side, (2 << 10) + 1, and 2048 gaps of 2 ft make world_size
  // 4096 ft.
  g.exponent = 10;
  g.size = (2 << g.exponent) + 1;
  g.spacing = 2;
  g.tile_size = 2 * g.spacing;
  g.world_size = float(g.size - 1) * g.spacing;
  g.heights.assign(size_t(g.size) * g.size, 0.0f);
  g.hmin = g.hmax = 0;
  // All tile type slots hold defaults, but only type 0 is counted. The tile map has 1 << 20
  // entries, 1024 by 1024 tiles of 4 ft, all pointing at type 0, which ride_drive_ground may
  // replace.
  g.tile_types.assign(kMaxTileTypes, TileType());
  g.tile_count = 1;
  g.tilemap.assign(size_t(1) << (2 * g.exponent), 0);
}

// The first two parts must end at a comma and the third must have none, so "1,2" and "1,2,3,4" are
// refused while "10,-20,1.57" gives 10, -20 and 1.57.
bool parse_at(const std::string& text, double out[3]) {
  std::string parts[3];
  size_t start = 0;
  for (int k = 0; k < 3; ++k) {
    const size_t comma = text.find(',', start);
    if ((k < 2) != (comma != std::string::npos)) return false;
    parts[k] = text.substr(start, k < 2 ? comma - start : std::string::npos);
    start = comma + 1;
  }
  for (int k = 0; k < 3; ++k)
    if (!krsim_parse_double(parts[k], out[k])) return false;
  return true;
}

// The column names must stay in the order print_row writes its values, with the drive part last in
// both.
void print_header(const RideDrive& drive) {
  std::printf(
      "step,t,x,y,z,speed,mph,roll,pitch,heading,fork,swingarm,front_load,rear_load,rpm,gear,clutch,crash,gates%s\n",
      ride_drive_header(drive));
}

void print_row(long step, const Bike& bike, const RideDrive& drive) {
  // Every value is read from the frame body; speed is the length of its velocity, so it carries no
  // sign for direction.
  const Vec3 p = body_position(bike, kBodyFrame);
  const double speed = length(body_velocity(bike, kBodyFrame));
  const double* r = body_rotation(bike, kBodyFrame);
  const Vec3 forward = -body_axis(r, 2);
  // forward.y is clamped into -1..1 so rounding cannot push asin outside its domain.
  const double pitch = std::asin(std::fmax(-1.0, std::fmin(1.0, forward.y)));
  // The same convention as the start heading: facing -z gives 0.
  const double heading = std::atan2(-forward.x, -forward.z);
  const double roll = roll_from_rotation(r, bike.last_roll);
  const double fork = -fork_slider_position(bike);
  const double swingarm = swingarm_angle(bike);
  // Engine speed goes from rad/s to revolutions a minute: 1000 rad/s prints as 9549.
  const double rpm = bike.drivetrain.engine_speed * 60 / (2 * kPi);
  // controls.gear counts from 0, so first gear prints as 1. The crash column is the crash timer,
  // and gates is always printed as 0.
  std::printf("%ld,%.4f,%.4f,%.4f,%.4f,%.4f,%.3f,%.4f,%.4f,%.4f,%.4f,%.4f,%.2f,%.2f,%.0f,%d,%.3f,%d,%d", step,
              step * kStep, p.x, p.y, p.z, speed, speed / kMphToFeetPerSecond, roll, pitch, heading, fork, swingarm,
              tyre_load(bike.wheel[0]), tyre_load(bike.wheel[1]), rpm, bike.controls.gear + 1, bike.controls.clutch,
              bike.crash.timer, 0);
  ride_drive_print(drive);
  std::printf("\n");
}

// The script's values for the controls the bike acts on.
RideInputs drive_inputs(const float controls[kControlCount]) {
  RideInputs in;
  in.throttle = controls[kThrottle];
  in.clutch_lever = controls[kClutch];
  in.front_brake = controls[kFrontBrake];
  in.rear_brake = controls[kRearBrake];
  in.shift = controls[kShift];
  in.steer = controls[kSteer];
  in.sit = controls[kSit];
  in.back_up = controls[kBackUp];
  in.lean = controls[kLean];
  return in;
}


// The defaults here match the usage text; krsim_ride replaces bike with the catalogue's first name
// before reading any argument.
struct RideOptions {
  std::string track = "rabbithill";
  bool flat = false;
  std::string bike;
  bool bike_given = false;
  long steps = 1024;
  long every = 16;
  std::string script;
  bool at_given = false;
  double speed = 0;
  double at[3] = {0, 0, 0};
  long bikes = 1;
  bool heap = false;
  long watch = 0;
  std::string record_audio;
  RideDrive drive;
  RideSetup setup;
  RideFollow follow;
};

// Bikes side by side across the heading, this far apart.
constexpr double kRowSpacing = 4;

// Puts the bikes in the starting-gate slots (`slots` given), in a heap, or
// in a row across the heading at `start`. False after a message when the
// track has too few slots.
bool place_bikes(const RideOptions& o, const std::vector<StartSlot>* slots, const Terrain& ground,
                 const double start[3], std::vector<Bike*>& bikes) {
  // clear records whether every bike was placed clear of the ground. A failure only prints a
  // message; place_bikes still returns true.
  bool clear = true;
  // A heap takes precedence over slots. Slots are passed only on a track without --at, so the row
  // is used on flat ground or with --at.
  if (o.heap) {
    clear = bikes_place_heap(bikes, ground, start[0], start[1], start[2]);
  } else if (slots) {
    // Every bike needs a slot of its own: asking for 10 bikes on a track with 8 slots fails here.
    if (slots->size() < bikes.size()) {
      std::fprintf(stderr, "krsim ride: track '%s' has %zu starting-gate slots, not %zu\n", o.track.c_str(),
                   slots->size(), bikes.size());
      return false;
    }
    for (size_t k = 0; k < bikes.size(); ++k) {
      const StartSlot& slot = (*slots)[k];
      clear &= bike_place(*bikes[k], ground, slot.position[0], slot.position[2], slot.angle);
    }
  } else {
    // Across a bike facing -z turned by the heading about y: its x axis.
    const double across_x = std::cos(start[2]), across_z = -std::sin(start[2]);
    for (size_t k = 0; k < bikes.size(); ++k) {
      // Offsets are centred on the start: three bikes get -4, 0 and 4 ft, and two get -2 and 2 ft.
      const double offset = (double(k) - double(bikes.size() - 1) / 2) * kRowSpacing;
      // start[1] holds z, not height.
      clear &= bike_place(*bikes[k], ground, start[0] + across_x * offset, start[1] + across_z * offset, start[2]);
    }
  }
  if (!clear) std::fprintf(stderr, "krsim ride: a bike could not be placed clear of the ground\n");
  return true;
}

// Every body moving at `speed` along the bike's heading, the wheels rolling
// at that speed and the engine turning with the rear wheel in first gear.
void set_moving(Bike& bike, double speed) {
  // A speed of 0, or NaN, which fails the comparison, leaves the bike at rest.
  if (!(speed > 0)) return;
  const Vec3 forward = -body_axis(body_rotation(bike, kBodyFrame), 2);
  const Vec3 up{0, 1, 0};
  const Vec3 v = forward * speed;
  // Every body of the bike gets the same velocity, not just the frame.
  for (int b = 0; b < kBikeBodies; ++b) set_body_velocity(bike, b, v);
  // The rider has been moving too: no jolt from standing to speed.
  for (auto& r : bike.rider_velocities.v) r[0] = v.x, r[1] = v.y, r[2] = v.z;
  for (int w = 0; w < 2; ++w) {
    const WheelContact& wheel = bike.wheel[w];
    // A wheel whose radii add up to zero or less gets no spin, which keeps the division below away
    // from zero.
    if (!(wheel.ring_radius + wheel.tube_radius > 0)) continue;
    // cross(up, forward) is the axle direction that rolls the wheel forward along the ground. The
    // rate is speed over the outer radius: 30 ft/s on a 1 ft radius gives 30 rad/s.
    const Vec3 spin = cross(up, forward) * (speed / (wheel.ring_radius + wheel.tube_radius));
    set_body_angular_velocity(bike, w == 0 ? kBodyFrontWheel : kBodyRearWheel, spin);
  }
  // The engine speed is the rear wheel's rolling rate multiplied by drivetrain_ratio for the bike
  // as set up.
  bike.drivetrain.engine_speed = speed / (bike.wheel[1].ring_radius + bike.wheel[1].tube_radius) * drivetrain_ratio(bike);
}

// "step S: bike B crashed (trigger T)" for each bike whose crash count rose.
void report_crashes(long step, const std::vector<Bike*>& bikes, std::vector<int>& counts) {
  // Only a rise in the count prints, with the latest trigger, so two crashes of one bike within
  // one step make a single line.
  for (size_t k = 0; k < bikes.size(); ++k) {
    const CrashState& crash = bikes[k]->crash;
    if (crash.count > counts[k]) std::fprintf(stderr, "step %ld: bike %zu crashed (trigger %d)\n", step, k, crash.trigger);
    counts[k] = crash.count;
  }
}

int run(RideOptions& o, const std::vector<ScriptEntry>& script) {
  Track& track = current_track();
  // This holds flat ground only; on a track, ground points into the track's terrain, which must
  // stay loaded until ride_drive_finish has run.
  Terrain flat;
  Terrain* ground = &flat;
  const std::vector<StartSlot>* slots = nullptr;
  double start[3] = {0, 0, 0};
  if (o.flat) {
    make_flat_ground(flat);
    // The flat start is the middle, 2048 ft on both x and z, with heading 0 facing -z.
    start[0] = start[1] = flat.world_size / 2;
  } else {
    track.folder = o.track;
    if (!track_load(track)) {
      for (const std::string& m : recent_messages()) std::fprintf(stderr, "%s\n", m.c_str());
      std::fprintf(stderr, "krsim ride: track '%s' did not load\n", o.track.c_str());
      return 1;
    }
    ground = &track.terrain;
    // Slots are used only without --at; with --at the bikes go in a row or a heap at that point.
    if (!o.at_given && !track.gates.start_slots.empty()) slots = &track.gates.start_slots;
    if (!o.at_given) {
      if (track.gates.start_slots.empty()) {
        std::fprintf(stderr, "krsim ride: track '%s' has no starting gate; give --at\n", o.track.c_str());
        track_unload(track);
        return 1;
      }
      const StartSlot& slot = track.gates.start_slots[0];
      start[0] = slot.position[0];
      start[1] = slot.position[2];
      start[2] = slot.angle;
    }
  }
  // --at overrides the start on either kind of ground.
  if (o.at_given) start[0] = o.at[0], start[1] = o.at[1], start[2] = o.at[2];
  // This comes before the bikes exist, so the surface is in place when they are placed and the rut
  // snapshot holds the untouched heights.
  if (!ride_drive_ground(o.drive, *ground, o.flat, o.track)) {
    if (!o.flat) track_unload(track);
    return 1;
  }

  // The count is taken before the world starts, so the last line counts only this ride's messages.
  const long messages_before = physics_message_count();
  PhysicsWorld world;
  if (!physics_world_create(world)) {
    std::fprintf(stderr, "krsim ride: the physics library did not start\n");
    return 1;
  }
  int status = 0;
  {
    std::vector<BikePtr> owned;
    std::vector<Bike*> bikes;
    for (long k = 0; k < o.bikes; ++k) {
      owned.push_back(bike_create(world, o.bike.c_str(), int(k)));
      bikes.push_back(owned.back().get());
    }
    // A placement failure sets status 1, but the bikes are still set up; the header, the rows and
    // the step loop are then skipped.
    if (!place_bikes(o, slots, *ground, start, bikes)) status = 1;
    RideDrive& drive = o.drive;
    for (Bike* bike : bikes) {
      // The setup first, while the bike stands still (the mechanic works on
      // no moving bike); the drivetrain options given here override it.
      ride_setup_apply(o.setup, *bike);
      ride_drive_start(drive, *bike);
      // The starting speed comes after the setup, so the mechanic only ever works on a bike at
      // rest.
      set_moving(*bike, o.speed);
    }
    // Follow paths are laid out from the bikes' placed positions and headings, so placement must
    // come first.
    if (status == 0 && !ride_follow_start(o.follow, bikes, *ground)) status = 1;
    // krsim_ride has already checked that o.watch < o.bikes, so the index is in range.
    const Bike& watched = *bikes[size_t(o.watch)];
    ContactScene scene;
    scene.ground = ground;
    std::vector<int> statue_touched;
    if (!o.flat) {
      scene.track = &track;
      // -1 for each statue marks it as not touched yet.
      statue_touched.assign(track.statues.size(), -1);
      scene.statue_touched_step = &statue_touched;
    }
    std::vector<int> crash_counts(bikes.size(), 0);
    // A ride has no session of its own: its bikes are heard through the
    // process session's voices.
    AudioRecording audio(current_session());
    if (status == 0 && !o.record_audio.empty() &&
        !audio.open(o.record_audio, std::vector<const Bike*>(bikes.begin(), bikes.end()))) {
      std::fprintf(stderr, "krsim ride: can't write '%s'\n", o.record_audio.c_str());
      status = 1;
    }
    float controls[kControlCount] = {};
    controls[kClutch] = 0;
    size_t next = 0;
    if (status == 0) {
      print_header(drive);
      // Row 0 shows the placed state before any step has run.
      print_row(0, watched, drive);
    }
    for (long step = 0; status == 0 && step < o.steps; ++step) {
      // Every entry up to the current step applies at once, so for one control and one step the
      // last line in the file wins.
      for (; next < script.size() && script[next].step <= step; ++next)
        controls[script[next].control] = script[next].value;
      // With --follow the script's values are still gathered, but they never reach the bikes.
      if (ride_following(o.follow)) ride_follow_controls(o.follow, bikes, *ground, step);
      else
        for (Bike* bike : bikes) ride_drive_controls(*bike, drive_inputs(controls));
      scene.step = int(step);
      // The step order below is the one the drive hooks expect: contacts, roost emission, physics,
      // ruts, bike step, roost movement, audio, then the crash and NaN checks.
      contacts_step(scene, bikes);
      for (Bike* bike : bikes) ride_drive_before_world_step(drive, *bike, *ground, step);
      physics_world_step(world);
      for (Bike* bike : bikes) ride_drive_after_world_step(drive, *bike, *ground);
      for (Bike* bike : bikes) bike_step(*bike, int(step), ground);
      ride_drive_after_bike_step(drive, *ground);
      audio.step(int(o.watch));
      // Crashes and the NaN message name step + 1, which is the number of the row showing the
      // state after this step.
      report_crashes(step + 1, bikes, crash_counts);
      for (size_t k = 0; k < bikes.size(); ++k)
        if (!bike_state_finite(*bikes[k])) {
          std::fprintf(stderr, "NaN in bike state at step %ld (bike %zu)\n", step + 1, k);
          status = 2;
        }
      // Rows fall on multiples of every: with 1024 steps and every 16 the last row is 1024, while
      // with 1000 steps the last row is 992.
      if (status == 0 && (step + 1) % o.every == 0) print_row(step + 1, watched, drive);
    }
  }
  physics_world_destroy(world);
  // The rut summary comes before the track unloads, because ground may point into the track's
  // terrain.
  ride_drive_finish(o.drive, *ground);
  if (!o.flat) track_unload(track);
  std::fflush(stdout);
  // This line is printed whatever the status, once the world has been created.
  std::fprintf(stderr, "ODE messages: %ld\n", physics_message_count() - messages_before);
  return status;
}

}  // namespace

int krsim_ride(const std::vector<std::string>& args) {
  // The usage text is built once, from the head, each option group's text and the tail.
  static const std::string usage = std::string(kUsageHead) + kRideFollowUsage + kRideSetupUsage + kRideDriveUsage + kUsageTail;
  KrsimArgs a("ride", usage.c_str(), args);
  RideOptions o;
  // The catalogue's first bike is the name used until --bike or a setup file's bike= line decides
  // otherwise.
  o.bike = bike_info_at(0)->name;
  bool track_given = false;
  while (a.next()) {
    if (a.help_asked()) return a.help();
    if (a.is("--track")) {
      if (!a.text(o.track)) return 1;
      track_given = true;
    } else if (a.is("--flat")) {
      o.flat = true;
    } else if (a.is("--bike")) {
      if (!a.text(o.bike)) return 1;
      o.bike_given = true;
    } else if (a.is("--steps")) {
      if (!a.integer(o.steps, 0, 100000000)) return 1;
    } else if (a.is("--every")) {
      if (!a.integer(o.every, 1, 100000000)) return 1;
    } else if (a.is("--script")) {
      if (!a.text(o.script)) return 1;
    } else if (a.is("--bikes")) {
      if (!a.integer(o.bikes, 1, kSlotCount)) return 1;
    } else if (a.is("--record-audio")) {
      if (!a.text(o.record_audio)) return 1;
    } else if (a.is("--heap")) {
      o.heap = true;
    } else if (a.is("--watch")) {
      // Bounded here only by the slot count; the check against the number of bikes comes after the
      // loop, once both are known.
      if (!a.integer(o.watch, 0, kSlotCount - 1)) return 1;
    } else if (a.is("--speed")) {
      if (!a.number(o.speed, 0, 200)) return 1;
    } else if (a.is("--at")) {
      std::string text;
      if (!a.text(text)) return 1;
      if (!parse_at(text, o.at)) return a.fail("--at wants X,Z,HEADING (three numbers), not '%s'", text.c_str());
      o.at_given = true;
    } else if (const int taken = ride_drive_option(a, o.drive)) {
      if (taken < 0) return 1;
    } else if (const int taken = ride_follow_option(a, o.follow)) {
      if (taken < 0) return 1;
    } else if (const int taken = ride_setup_option(a, o.setup)) {
      if (taken < 0) return 1;
    } else {
      return a.unknown();
    }
  }
  // Checks that need every argument to have been read come after the loop.
  if (o.flat && track_given) return a.fail("--flat and --track exclude each other");
  if (o.watch >= o.bikes) return a.fail("--watch %ld wants --bikes %ld or more", o.watch, o.watch + 1);
  if (!ride_setup_check(a, o.setup)) return 1;
  // An explicit --bike is checked before the setup file is read, and it wins over the file's bike=
  // line.
  if (o.bike_given && !findBikeInfo(o.bike.c_str())) return a.fail("unknown bike '%s'", o.bike.c_str());
  // setup_bike starts as the current name, so it stays unchanged when the file has no bike= line.
  std::string setup_bike = o.bike;
  if (!ride_setup_load(o.setup, setup_bike)) return 1;
  if (!o.bike_given) o.bike = setup_bike;
  // Checked again, because the name may now come from the setup file.
  if (!findBikeInfo(o.bike.c_str())) return a.fail("unknown bike '%s'", o.bike.c_str());

  std::vector<ScriptEntry> script;
  if (!o.script.empty()) {
    bool ok;
    // "-" reads the script from standard input instead of a file.
    if (o.script == "-") {
      ok = read_script(std::cin, "standard input", script);
    } else {
      std::ifstream file(o.script);
      if (!file) {
        std::fprintf(stderr, "krsim ride: can't open script '%s'\n", o.script.c_str());
        return 1;
      }
      ok = read_script(file, o.script, script);
    }
    if (!ok) return 1;
  }
  // Entries apply in step order; lines for the same step keep their order.
  std::stable_sort(script.begin(), script.end(),
                   [](const ScriptEntry& x, const ScriptEntry& y) { return x.step < y.step; });
  return run(o, script);
}
