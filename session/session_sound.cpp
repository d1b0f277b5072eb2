/*
 * Drives each slot's engine voice from its bike. load_slot_sound picks the sound by the bike's
 * class and texture when the bike is made. update_bike_sound feeds engine rpm and torque, plus the
 * body frame's position and velocity, each frame. listen_at moves the shared listener onto a bike,
 * so every voice is heard relative to it. A slot index outside 0..kSlotCount-1 is ignored, or
 * gives false or null.
 */
#include "session/session_sound.h"

#include <array>

#include "bike/body_pose.h"
#include "bike/drivetrain.h"
#include "session/session.h"
#include "sound/engine_sound.h"

void load_slot_sound(Session& s, int slot, const Bike& bike) {
  if (slot < 0 || slot >= kSlotCount) return;
  loadEngineSound(s.voices.voice[slot], bike.info.bike_class, bike.info.bike_texture);
}

void update_slot_sound(Session& s, int slot, double volume) {
  // A slot with no bike is not updated.
  if (const Bike* b = slot_bike(s, slot)) update_bike_sound(s, slot, *b, volume);
}

void update_bike_sound(Session& s, int slot, const Bike& b, double volume) {
  if (slot < 0 || slot >= kSlotCount) return;
  EngineSoundInput in;
  in.rpm = engineRpm(b);
  in.torque = engineTorque(b);
  const Vec3 p = body_position(b, kBodyFrame);
  const Vec3 v = body_velocity(b, kBodyFrame);
  for (int i = 0; i < 3; ++i) {
    in.position[i] = p[i];
    in.velocity[i] = v[i];
  }
  updateEngineSound(s.voices.voice[slot], in, sound_listener(), volume);
}

void listen_at_bike(const Session& s, int slot) {
  if (const Bike* b = slot_bike(s, slot)) listen_at(*b);
}

void listen_at(const Bike& b) {
  SoundListener& l = sound_listener();
  const Vec3 p = body_position(b, kBodyFrame);
  const Vec3 v = body_velocity(b, kBodyFrame);
  const double* r = body_rotation(b, kBodyFrame);
  for (int i = 0; i < 3; ++i) {
    l.position[i] = p[i];
    l.velocity[i] = v[i];
    // The rotation is read with a stride of four, so entries 0, 4 and 8 supply the axis.
    l.right[i] = r[4 * i];  // the frame's x axis
  }
}

bool set_slot_pipe(Session& s, int slot, const PipeShape& pipe) {
  if (slot < 0 || slot >= kSlotCount) return false;
  set_pipe_taps(s.voices.voice[slot].params, pipe);
  return true;
}

const EngineParams* slot_engine_params(const Session& s, int slot) {
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  return &s.voices.voice[slot].params;
}

void release_slot_sounds(Session& s) {
  // Every voice is released, including those of slots that hold no bike.
  for (EngineSound& voice : s.voices.voice) releaseEngineSound(voice);
}
