// One fixed step of the whole simulation, in its fixed order: contacts,
// roost, the world step, ruts, every bike's step, timing, particles, start
// gates, the step count, recording and the time-trial laps.
#pragma once

struct Session;

// One step of the session on the current track; nothing without a track or
// a physics world.
void frame_step(Session& s);

// Where the frame steps' time goes: seconds of the calling thread's
// processor time per part, summed over the steps measured. Only measured,
// never fed back into the simulation.
struct FrameStepTimes {
  double contacts = 0;     // ground, objects and bike against bike
  double roost = 0;        // emitting and moving roost
  double world = 0;        // the world step and emptying the contact group
  double ruts = 0;
  double robots = 0;       // the auto pilots' drive
  double bikes = 0;        // the per-bike steps
  double gates = 0;        // timing gates, false starts, crash marks
  double start_gates = 0;  // the start gates' fall
  double other = 0;        // replayed bikes, demos, time trial
  long steps = 0;
};
// Every following frame step of s adds its parts to `times`; none stops it.
void frame_step_measure(Session& s, FrameStepTimes* times);
