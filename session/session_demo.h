// The session's demos: recording the race, placing a played demo's riders
// in the empty slots, posing them from their rings every step, counting
// their gates as the recorded race did, and skip and rewind.
#pragma once
#include <string>

struct GateCrossing;
struct RiderDescription;
struct Session;
struct SessionSlot;
struct SlotLooks;
struct Track;

// At set-up, after the bikes: the riders simulated here are recorded.
void start_session_recording(Session& s, int demo_backups, const std::string& file_name);
// At set-up, before the bikes: the played demo's race length and start.
void take_demo_race(Session& s);
// At set-up, after the other bikes: the demo's riders in the empty slots.
void place_demo_riders(Session& s);
// A recorded rider's description: bike, looks (by their choice names),
// number and name; and the looks a description gives back.
RiderDescription rider_description_of(const SessionSlot& slot);
SlotLooks looks_of(const RiderDescription& d);
// Each step, first: ring-driven bikes posed for the current step.
void pose_replayed_bikes(Session& s, const Track& track);
// The start of a time-trial lap: the riders' states at this step go out at
// once as the recording's first chunk, so the lap's ghost starts from the
// moment the lap did.
void write_first_demo_chunk(Session& s);
// Each step, after the step count rose: record, then read the demo ahead.
void record_and_read_demo(Session& s);

// A bike simulated here crossed a gate (or did not: c.gate < 0): the
// crossing goes into the recording, and when the results became final with
// it they are written and their date recorded.
void take_live_crossing(Session& s, int slot, const GateCrossing& c);
// The gates of the ring-driven bike in `slot` for this step, in its turn
// among the slots. A demo that holds its race's crossings gives them at the
// steps they were made; otherwise the gates are tested with the front
// wheel where the bike's states put it one step on, which is where the
// live race tested it (after its world step). Either way the timing comes
// from the file alone, so a seek counts the gates as playing does.
void replay_rider_gates(Session& s, const Track& track, int slot);

// Each step, before anything moves: a skip or rewind asked for. A forward
// skip of a version 6 demo (or of any with the accurate skip) counts the
// gates on the way from the file alone, without posing or simulating a
// bike; a rewind starts the count again from the start of the demo and
// counts up to its target the same way. Either way the step after runs
// where playing through would have stood, with the same gates, laps and
// standings. A forward jump in a version 4 or 5 demo moves the clock and
// the rings at once, counting no gates.
void handle_demo_seek(Session& s);
// The played demo has nothing more to give: its file is read to the end
// and the clock has passed every state in the replayed bikes' rings.
bool replay_over(const Session& s);
// A robot's bike was carried to a new place (stood up or put back by the
// marshals): the recording marks the jump, so that no replay sweeps the
// bike across the ground in between.
void note_bike_carried(int slot);
// At the end of a session: the last chunk written and the files closed.
void finish_session_demos(Session& s);
