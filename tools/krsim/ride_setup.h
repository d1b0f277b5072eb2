// krsim ride's bike setup: the player's defaults (Stability 100), a setup
// file of configuration lines, or the robots' built-in values, handed to
// every bike by the mechanic once it stands placed.
#pragma once
#include <string>

class KrsimArgs;
struct Bike;

struct RideSetup {
  std::string file;     // --setup FILE; empty for the player's defaults
  bool robot = false;   // --robot-setup: the bike's built-in values
};

extern const char kRideSetupUsage[];

// When the current argument is one of these options, reads it: 1 taken,
// -1 refused (the message printed), 0 not one of them.
int ride_setup_option(KrsimArgs& a, RideSetup& s);
// Checked after every argument: the two exclude each other.
bool ride_setup_check(KrsimArgs& a, const RideSetup& s);
// Reads the setup lines (the file is checked whole: every problem is
// printed and a file with any line that cannot be taken applies nothing).
// False after the messages when the file is refused. `bike` receives the
// model a "bike=" line of the file chose, and stays as it is without one.
bool ride_setup_load(const RideSetup& s, std::string& bike);
// Applies the loaded setup to a bike standing where it was placed.
void ride_setup_apply(const RideSetup& s, Bike& bike);
