// Making a track's robot lines by riding it: a rider following a path
// through the gates at the skill's pace records what the bike really did,
// lap after lap, and every clean stretch becomes a line; then robots race
// on those lines so they gather the runs and times that every plan needs.
// Works on any track with timing gates.
#pragma once
#include <string>

struct LineMakerOptions {
  std::string track;
  int skill = 0;            // 0 novice, 1 amateur, 2 expert
  int recording_laps = 3;   // laps the path-following rider rides
  int robots = 6;           // robots racing on the lines for their statistics
  int robot_laps = 4;
  // Races of robots on the lines: at least this many, and more until every
  // racing plan type chains proven lines over the lap, up to the most.
  int min_rounds = 1;
  int max_rounds = 6;
  // Where the file goes: empty for the track's folder in the home folder.
  std::string output;
  // Every this many steps a line on standard error tells where the riders
  // are (0: none): for finding where a track defeats them.
  int trace_every = 0;
  // Rides of the course before the maker takes what the last one made.
  int max_tries = 60;
};

struct LineMakerReport {
  int segments = 0;
  int lines = 0;         // lines kept over all segments
  int points = 0;
  int runs = 0;          // robot runs counted over all lines
  int failures = 0;
  int robots_finished = 0;  // over all the robots' races
  int rounds = 0;           // robots' races run
  int slowdowns = 0;      // places the course was slowed down after a ride went wrong
  bool clean = false;     // the last ride was clean
  // Where rides kept going wrong after every slow-down (empty: all clean):
  // what happened, where, and between which gates.
  std::string unclean;
  // Where a racing plan type (0, 1, 2) finds no chain of proven lines over
  // the normal lap (empty: all chain, or no robots raced).
  std::string unchained;
  double normal_lap_plans[3] = {0, 0, 0};  // planned, seconds, per plan type
  double recording_lap_seconds = 0;  // the path-following rider's last lap
  double first_lap_plan = 0, normal_lap_plan = 0;  // planned, seconds
  std::string file;
};

// False, with a message on standard error, when the track does not load,
// has no gates, or no line could be made. The lines made are written even
// when some stretch could not be ridden cleanly or a plan does not chain:
// lines_good tells.
bool make_lines(const LineMakerOptions& options, LineMakerReport& report);
// Whether the lines made are good to race on: every stretch was ridden
// cleanly and every racing plan chains proven lines over the whole lap.
// Otherwise `why` says what is wrong and where.
bool lines_good(const LineMakerReport& report, std::string& why);
