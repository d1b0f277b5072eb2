// The rides a player starts from the menus besides a race: the time trial
// against the ghost of his fastest lap, and the playback of a demo from the
// home folder, watched or raced against. Each call stands alone; the menus
// only choose a track or a demo and call.
#pragma once
#include <string>
#include <vector>

#include "app/track_list.h"

// Time Trial: leaves a race server, then sets up the player alone on the
// track, lapping from the gate before the lap line; every lap is recorded
// and the fastest one rides again beside him as a ghost. False when the
// track does not load.
bool start_time_trial(const std::string& track);

// The demos in the home folder as they are now, for the Playback Race
// chooser: name "@demos/<file>", shown by the file name without
// ".krdemo".
std::vector<ListedName> home_demos();

// Playback Race: leaves a race server, opens the demo and sets up its race
// on its own track. Playback Only (race_against false) shows the recorded
// riders alone; Race Against enters the player among them and records with
// the Record Demo setting (not when the demo played is the recording
// itself, "@demos/default.krdemo"). False, with a message and the session
// left as it was, when the demo cannot be played; false too when its
// track does not load.
bool start_demo_playback(const std::string& demo, bool race_against);
// The Playback Mode setting: true for "Race Against".
bool race_against_setting();
