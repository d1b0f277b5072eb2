// The session set-ups the game starts by itself: the first race at
// start-up and, with --warp, each race after a finished one.
#pragma once
#include <string>

#include "app/command_line.h"
#include "session/session_setup.h"
#include "session/slot_table.h"
#include "race/series.h"

// At start-up: the slot table as it stands, no recording, no time limit,
// 1000 laps; the demo given on the command line is played when asked.
SessionRequest start_up_request(const CommandLine& options, const std::string& track, bool play_demo);
// --race at start-up: the slot table of the forty Gate settings (the rest
// Empty), with the Record Demo, Minutes, Laps and Robot Skill settings, on
// the track given.
void new_race_slots(SlotKinds& table);
SessionRequest new_race_request(const CommandLine& options, const std::string& track);
// After a finished race with --warp: the selected track with the Record
// Demo, Minutes, Laps and Robot Skill settings.
SessionRequest warp_request(const CommandLine& options);
// A points series' next event (entered, or practised): its track, length,
// robots and grid, with the Record Demo setting. The slot table is written
// into `table`. False when every event of the series is run.
bool series_event_session_request(const CommandLine& options, const Series& series, bool practice, SlotKinds& table,
                                  SessionRequest* request);
// Time Trial on a track: no slot table (the player alone), a thousand laps
// (he laps as long as he likes), no robots and so no lines; the time trial
// records each lap itself.
SessionRequest time_trial_request(const CommandLine& options, const std::string& track);
// Playback of the demo already opened: its riders in the Empty slots of
// `table` (written here, the request points at it). Playback Only leaves
// every slot Empty; Race Against puts the player in the first Gate slot
// that is Human (slot 0 when none is) and records with the Record Demo
// setting. The demo gives the track and the race's length.
SessionRequest playback_request(const CommandLine& options, bool race_against, SlotKinds& table);
