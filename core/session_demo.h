// The session's demos: recording the race, placing a played demo's riders
// in the empty slots, posing them from their rings every step, and skip and
// rewind.
#pragma once
#include <string>

struct Session;
struct Track;

// At set-up, after the bikes: the riders simulated here are recorded.
void start_session_recording(Session& s, int demo_backups, const std::string& file_name);
// At set-up, before the bikes: the played demo's race length and start.
void take_demo_race(Session& s);
// At set-up, after the other bikes: the demo's riders in the empty slots.
void place_demo_riders(Session& s);
// Each step, first: ring-driven bikes posed for the current step.
void pose_replayed_bikes(Session& s, const Track& track);
// The start of a time-trial lap: the riders' states at this step go out at
// once as the recording's first chunk, so the lap's ghost starts from the
// moment the lap did.
void write_first_demo_chunk(Session& s);
// Each step, after the step count rose: record, then read the demo ahead.
void record_and_read_demo(Session& s);
// Each step, before anything moves: a skip or rewind asked for. A rewind,
// or a forward jump in a version 4 or 5 demo, moves the clock and the
// rings at once; a forward skip of a version 6 demo, or of any demo with
// the accurate skip, returns the race steps to simulate before this one
// (0 for none) so that the gates crossed on the way count. Either way the
// step after lands where the jump's would.
int handle_demo_seek(Session& s);
// The played demo has nothing more to give: its file is read to the end
// and the clock has passed every state in the replayed bikes' rings.
bool replay_over(const Session& s);
// At the end of a session: the last chunk written and the files closed.
void finish_session_demos(Session& s);
