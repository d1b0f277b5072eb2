// The session set-ups the game starts by itself: the first race at
// start-up and, with --warp, each race after a finished one.
#pragma once
#include <string>

#include "app/command_line.h"
#include "core/session_setup.h"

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
