// Setting up a race session: tearing down the last one, loading the track
// when it changed, the slot table, every bike on the grid, and the race
// clock; and the time trial's restart at the gate before the lap line.
#pragma once
#include <string>

#include "config/bike_setup.h"
#include "session/slot_table.h"

struct Series;
struct Session;

struct SessionRequest {
  // The slot table; null sets up a time trial (the player alone).
  const SlotKinds* table = nullptr;
  std::string track;          // the selected track's folder
  bool force_reload = false;  // load the track again even when it is loaded
  bool play_demo = false, record_demo = false;
  int time_limit_steps = 0;  // 0: a race of laps
  int laps = 5;
  int line_skill = 0;  // robots' lines file: 0 novice, 1 amateur, 2 expert; -1 none
  bool learn = false;  // races change the lines file ("--learn")
  bool practice = false;  // every robot the tester
  int erosion = 0;        // "--erode", 0..100
  int roost_density = 0;  // the Roost Density setting; 0 throws none
  int demo_backups = 0;   // recordings kept before "default.krdemo" is replaced
  std::string demo_file;  // record into this file instead of "default.krdemo"
  // The player's bike; without it the setup items' current values.
  const SetupValues* player = nullptr;
  // A points series whose next event this session runs for points (its
  // finishes are entered when the results are final or the race is left);
  // null for any other race.
  const Series* series = nullptr;
};

// The next set-up loads its track again, even when it is the one loaded
// (the console's "forcereload"); that set-up clears the request.
void reload_track_at_next_setup(Session& s);
bool track_reload_pending(const Session& s);
// Sets the session up for the request on the current track. False when the
// track does not load (the previous track is then freed).
bool session_setup(Session& s, const SessionRequest& request);
// The player back at the gate before the lap line, with no ghosts.
void restart_time_trial(Session& s);
// Tears the session down: its bikes and recordings. A series event it ran
// is not entered (save_race_records enters it).
void free_session(Session& s);
// Releases the loaded track and the session's lines that belong to it.
void free_track(Session& s);
// The lineup one place on: every slot's kind moves to the next slot, the
// last slot's to slot 0. Riders thus start one grid place further back
// each race, round the whole grid.
SlotKinds rotated_lineup(const SlotKinds& kinds);
// --warp after a finished race: rotates the table in place and sets up the
// next race with it (the request's own table is not used). False when the
// track does not load.
bool rotate_lineup_and_restart(Session& s, SlotKinds& table, SessionRequest request);

// The memory the process may use, as a log line (nothing is locked).
void log_memory_range();
