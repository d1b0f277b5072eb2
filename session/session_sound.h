// Every slot's engine voice: loaded when the slot's bike is made, fed the
// bike's engine and motion each frame, released before the audio closes.
#pragma once

struct Bike;
struct Session;

// The slot's engine sound for a new bike of this class and look.
void load_slot_sound(Session& s, int slot, const Bike& bike);
// Once a frame: writes the slot's note ahead and sets its volume (0..1).
void update_slot_sound(Session& s, int slot, double volume);
// The same for a bike the session does not hold (a headless ride), heard
// through the slot's voice.
void update_bike_sound(Session& s, int slot, const Bike& bike, double volume);
// The listener stands where the watched bike is and moves with it.
void listen_at_bike(const Session& s, int slot);
void listen_at(const Bike& bike);
// The slot's exhaust pipe echo (the console's "pipe"); false for a slot out
// of range. The slot's engine parameters, for tests.
struct PipeShape;
struct EngineParams;
bool set_slot_pipe(Session& s, int slot, const PipeShape& pipe);
const EngineParams* slot_engine_params(const Session& s, int slot);
// Before the audio output closes.
void release_slot_sounds(Session& s);
