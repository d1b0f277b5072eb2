/*
 * Chooses where each bike's setup comes from. ride_setup_option records --setup or --robot-setup,
 * and ride_setup_check refuses the two together. ride_setup_load rebuilds the values that
 * setup_values() returns, from the defaults plus the file. ride_setup_apply hands those values to
 * each placed bike through a Mechanic, so it must come after ride_setup_load.
 */
#include "tools/krsim/ride_setup.h"

#include <cstdio>
#include <vector>

#include "bike/bike.h"
#include "bike/mechanic.h"
#include "config/bike_setup.h"
#include "files/file_stream.h"
#include "files/data_limits.h"
#include "tools/krsim/krsim.h"

const char kRideSetupUsage[] =
    "  --setup FILE    the bike setup from FILE: \"key=value\" lines as the\n"
    "                  configuration holds them (bike, stability, arcade,\n"
    "                  roll_damping ...; '#' lines are comments). Values outside\n"
    "                  their ranges are clamped and reported; a file with any line\n"
    "                  that cannot be taken is refused whole. Without it the\n"
    "                  player's defaults apply: Stability 100, arcade physics,\n"
    "                  antilock front brake, automatic shifting, dab when stopped\n"
    "  --robot-setup   the bike's built-in values instead, as the robots ride\n";

int ride_setup_option(KrsimArgs& a, RideSetup& s) {
  if (a.is("--setup")) return a.text(s.file) ? 1 : -1;
  if (a.is("--robot-setup")) {
    s.robot = true;
    return 1;
  }
  return 0;
}

bool ride_setup_check(KrsimArgs& a, const RideSetup& s) {
  if (s.robot && !s.file.empty()) {
    a.fail("--setup and --robot-setup exclude each other");
    return false;
  }
  return true;
}

bool ride_setup_load(const RideSetup& s, std::string& bike) {
  // The items as start-up leaves them: the static values, then the
  // default Stability over the advanced ones.
  setup_defaults();
  apply_default_stability();
  if (!s.file.empty()) {
    std::vector<std::string> problems;
    // Every problem is printed whether or not the file is taken; only a refused file makes this
    // return false.
    const bool taken = read_setup_file(s.file.c_str(), &problems);
    for (const std::string& p : problems) std::fprintf(stderr, "krsim ride: %s\n", p.c_str());
    if (!taken) {
      std::fprintf(stderr, "krsim ride: setup '%s' not applied\n", s.file.c_str());
      return false;
    }
  }
  // The file is read again as text to find a bike= line at its start or at the start of a later
  // line. Only then does the setup's bike replace the caller's name, so an indented " bike=" line
  // leaves the name as it was.
  std::string text;
  if (!s.file.empty() && read_whole_data_file(s.file.c_str(), text, kConfigFileCap) &&
      (text.compare(0, 5, "bike=") == 0 || text.find("\nbike=") != std::string::npos))
    bike = setup_values().bike;
  return true;
}

void ride_setup_apply(const RideSetup& s, Bike& bike) {
  // With --robot-setup nothing is applied, and the bike keeps its built-in values.
  if (s.robot) return;
  // Just placed, the bike stands still: the mechanic takes it.
  Mechanic mechanic;
  // A false return is reported, but the ride goes on with that bike unset.
  if (!apply_setup(bike, setup_values(), 0, mechanic))
    std::fprintf(stderr, "krsim ride: bike %d moves; its setup was not applied\n", bike.slot);
}
