/*
 * Turns the drivetrain, rut and roost options into state on a RideDrive, then feeds that state
 * into a ride at fixed points. ride_drive_option fills the struct while the arguments are read.
 * ride_drive_ground swaps the flat ground's tile and snapshots the heights, and ride_drive_start
 * writes the setup option bits and creates the roost pool. On each step ride_drive_controls runs,
 * then the before-world, after-world and after-bike hooks in that order, and at the end
 * ride_drive_finish compares the heights with the snapshot. The header tests d.roost while the row
 * part tests d.pool, which ride_drive_start creates exactly when roost is on.
 */
#include "tools/krsim/ride_drive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "bike/bike.h"
#include "bike/bike_controls.h"
#include "bike/drivetrain.h"
#include "bike/rider_input.h"
#include "bike/ruts.h"
#include "files/file_stream.h"
#include "tools/krsim/krsim.h"
#include "track/terrain.h"

const char kRideDriveUsage[] =
    "  --auto-shift    the automatic gearbox (Automatic Shifting; the player's\n"
    "                  defaults have it, the built-in values not)\n"
    "  --stop-wheelies cut the throttle in wheelies and let the front brake go in\n"
    "                  stoppies (Stop Wheelies: Yes); without it the setup's choice\n"
    "  --antilock WHICH  front, rear, both or none (default the setup's: front)\n"
    "  --erode AMOUNT  dig ruts behind the tyres, 0 (none, the default) to 100 as\n"
    "                  the game's option; larger amounts are cut to 100\n"
    "  --surface NAME  with --flat: the ground is the data set's tile of that name\n"
    "                  (hardpack, loose, sand, grass) from rabbithill's tileinfo;\n"
    "                  without it, a tile of the built-in defaults\n"
    "  --roost         throw roost at density 250 and add a 'particles' column\n"
    "  --roostfrequency N  the roost density, 0..1000, as the game's option\n";

// Returns 0 without touching d when the argument is none of these, so the caller can go on to try
// the next group of options.
int ride_drive_option(KrsimArgs& a, RideDrive& d) {
  if (a.is("--auto-shift")) {
    d.auto_shift = true;
    return 1;
  }
  if (a.is("--stop-wheelies")) {
    d.stop_wheelies = true;
    return 1;
  }
  if (a.is("--antilock")) {
    std::string which;
    if (!a.text(which)) return -1;
    if (which != "front" && which != "rear" && which != "both" && which != "none") {
      a.fail("--antilock wants front, rear, both or none, not '%s'", which.c_str());
      return -1;
    }
    d.antilock_given = true;
    // "both" sets both flags and "none" clears both; they reach the bike only in ride_drive_start,
    // because antilock_given is set here.
    d.front_antilock = which == "front" || which == "both";
    d.rear_antilock = which == "rear" || which == "both";
    return 1;
  }
  if (a.is("--erode")) {
    std::string value;
    if (!a.text(value)) return -1;
    double amount;
    if (!krsim_parse_double(value, amount)) {
      a.fail("--erode wants a number, not '%s'", value.c_str());
      return -1;
    }
    // Out-of-range amounts are cut rather than refused: -5 becomes 0, which leaves erosion off,
    // and 150 becomes kMaxErodeAmount. erode_given stays true even for 0, so ride_drive_finish
    // still prints its line.
    d.erode = std::clamp(amount, 0.0, kMaxErodeAmount);
    d.erode_given = true;
    return 1;
  }
  if (a.is("--surface")) {
    if (!a.text(d.surface)) return -1;
    return 1;
  }
  if (a.is("--roost")) {
    d.roost = true;
    return 1;
  }
  if (a.is("--roostfrequency")) {
    std::string value;
    if (!a.text(value)) return -1;
    long density;
    if (!krsim_parse_long(value, density)) {
      a.fail("--roostfrequency wants a whole number, not '%s'", value.c_str());
      return -1;
    }
    // Giving a density turns roost on by itself, so --roost is not needed with it; the density is
    // clamped into 0..kMaxRoostDensity, so -3 becomes 0.
    d.roost = true;
    d.roost_density = std::clamp(density, 0L, long(kMaxRoostDensity));
    return 1;
  }
  return 0;
}

bool ride_drive_ground(RideDrive& d, Terrain& ground, bool flat, const std::string& track_folder) {
  // With no --surface the ground keeps the tile types it already has and only the rut snapshot
  // below applies.
  if (!d.surface.empty()) {
    if (!flat) {
      std::fprintf(stderr, "krsim ride: --surface is for --flat ground\n");
      return false;
    }
    // The data set's tile list is read into a separate Terrain, and only the matching tile type is
    // copied over.
    const std::string path = "@" + track_folder + "/tileinfo";
    DataFilePtr f(open_data_file(path.c_str(), "rb"));
    if (!f) {
      std::fprintf(stderr, "krsim ride: can't open '%s'\n", path.c_str());
      return false;
    }
    Terrain tiles;
    tiles.exponent = 1;
    tileinfo_read(tiles, f.get());
    int found = -1;
    // The loop stops at the first tile whose texture base name, cut at its first '.', equals the
    // surface name: a texture named sand.png matches --surface sand.
    for (int k = 0; k < tiles.tile_count && found < 0; ++k) {
      std::string base = tile_base_name(tiles.tile_types[k].texture_name);
      base = base.substr(0, base.find('.'));
      if (base == d.surface) found = k;
    }
    if (found < 0) {
      std::fprintf(stderr, "krsim ride: no tile '%s' in '%s'\n", d.surface.c_str(), path.c_str());
      return false;
    }
    // On flat ground every tile map entry is 0, so replacing type 0 gives the whole ground the
    // chosen surface.
    ground.tile_types[0] = tiles.tile_types[found];
  }
  // The heights are copied only when ruts will be dug, so with --erode 0 the snapshot stays empty
  // and ride_drive_finish reports no change.
  if (d.erode > 0) d.heights_at_start = ground.heights;
  return true;
}

void ride_drive_start(RideDrive& d, Bike& bike) {
  // These options only add bits over whatever the setup applied before. Antilock is the exception:
  // when given, both of its bits are cleared and then rewritten. Stop wheelies sets both its
  // throttle bit and its brake bit.
  unsigned& o = bike.setup.options;
  if (d.auto_shift) o |= kOptionAutoShift;
  if (d.stop_wheelies) o |= kOptionStopWheeliesThrottle | kOptionStopWheeliesBrake;
  if (d.antilock_given) {
    o &= ~(kOptionFrontAntilock | kOptionRearAntilock);
    if (d.front_antilock) o |= kOptionFrontAntilock;
    if (d.rear_antilock) o |= kOptionRearAntilock;
  }
  // The lever starts at rest: the clutch is engaged.
  bike.controls.clutch = 1;
  // The pool exists only with roost on; the step hooks and ride_drive_print test the pool, not the
  // flag.
  if (d.roost) {
    d.pool = std::make_unique<RoostPool>();
    roost_reset(*d.pool);
  }
}

void ride_drive_controls(Bike& bike, const RideInputs& in) {
  RiderInput r;
  r.steer = in.steer;
  r.throttle = in.throttle;
  r.front_brake = in.front_brake;
  r.rear_brake = in.rear_brake;
  // The shift axis becomes a step of -1, 0 or 1 with strict thresholds: 0.7 shifts up, 0.5 and
  // -0.5 do nothing, and -0.6 shifts down.
  r.shift = in.shift > 0.5f ? 1 : in.shift < -0.5f ? -1 : 0;
  // The engagement is worked out from the lever together with the bike's present clutch
  // engagement, not from the lever alone.
  r.clutch = clutch_engagement(in.clutch_lever, bike.controls.clutch);
  r.sit = in.sit;
  r.back_up = in.back_up;
  r.lean = in.lean;
  bike_set_controls(bike, r);
}

void ride_drive_before_world_step(RideDrive& d, Bike& bike, const Terrain& ground, long step) {
  // Called once per bike, before the physics step, with the density and the step number narrowed
  // to int.
  if (d.pool) roost_emit(*d.pool, bike, ground, int(d.roost_density), int(step), true);
}

void ride_drive_after_world_step(RideDrive& d, Bike& bike, Terrain& ground) {
  if (d.erode > 0) {
    // Recording comes before applying, and each step's count returned by ruts_apply is added to
    // the total that the finish line prints.
    ruts_record(bike, ground, d.erode);
    d.ruts_dug += ruts_apply(bike, ground, d.erode);
  }
}

void ride_drive_finish(const RideDrive& d, const Terrain& ground) {
  if (!d.erode_given) return;
  // Both extremes start at 0, so ground that was only raised reports 0 ft lowered. n is the
  // shorter of the two height lists, so an empty snapshot gives 0 and 0.
  double lowest = 0, highest = 0;
  const size_t n = std::min(d.heights_at_start.size(), ground.heights.size());
  for (size_t k = 0; k < n; ++k) {
    const double change = double(ground.heights[k]) - d.heights_at_start[k];
    lowest = std::min(lowest, change);
    highest = std::max(highest, change);
  }
  std::fprintf(stderr, "Ruts: %ld dug, the ground lowered by up to %.3f ft and raised by up to %.3f ft\n", d.ruts_dug,
               std::fabs(lowest), highest);
}

void ride_drive_after_bike_step(RideDrive& d, const Terrain& ground) {
  // The whole pool moves once per step, after every bike has stepped.
  if (d.pool) roost_move(*d.pool, ground);
}

// The leading comma lets this text follow the fixed header columns directly.
const char* ride_drive_header(const RideDrive& d) { return d.roost ? ",particles" : ""; }

void ride_drive_print(const RideDrive& d) {
  if (d.pool) std::printf(",%d", d.pool->active_count);
}
