/*
 * Owns each bike's engine voice over the audio driver. loadEngineSound makes the voice, loads the
 * parameters and resets the synthesis. Each frame, updateEngineSound rebuilds a voice whose driver
 * has changed, synthesises just enough new samples into the synth's ring, and copies them as bytes
 * to the same ring positions of the looping voice. It then sets rate, volume and pan from the
 * listener. voice_serial ties a voice to the driver that made it, so a voice is only freed or
 * written while that driver is still the open one.
 */
#include "sound/engine_sound.h"

#include <algorithm>
#include <array>

#include "platform/log.h"
#include "sound/braap_file.h"

namespace {

// A tenth of a second of samples at the synthesis rate: how far the writer stays ahead of
// playback.
constexpr int kLeadSamples = kSynthRate / 10;
// The cap on one frame's write, which also sizes the byte buffer in updateEngineSound.
constexpr int kMaxSamplesPerFrame = 2 * kLeadSamples;

// A voice counts only while it is non-null, was made by the driver whose serial is current, and
// that driver is still open; any other voice pointer is dropped, not freed.
bool voice_alive(const EngineSound& s) { return s.voice && s.voice_serial == tarn_audio_serial() && tarn_audio_open(); }

// A silent looping voice, written at the synthesis rate and played at it:
// its positions index the ring directly.
void make_voice(EngineSound& s) {
  const AudioDriver& audio = tarn_audio();
  s.voice = audio.new_stream_voice(kSoundRingSize, kSynthRate);
  s.voice_serial = tarn_audio_serial();
  if (!s.voice) return;
  audio.set_looping(s.voice, true);
  audio.set_volume(s.voice, 0);
  audio.start(s.voice);
}

void clear_voice(EngineSound& s) {
  // Zero-initialised once; the whole ring is overwritten from position 0 so no bytes from an
  // earlier bike or driver play before the writer catches up.
  static const std::array<int8_t, kSoundRingSize> silence{};
  tarn_audio().write(s.voice, kSoundRingSize, silence.data(), 0);
}

}  // namespace

int engine_samples_to_write(int play_position, uint32_t write_position) {
  // Signed 64-bit arithmetic keeps the uint32 write position from wrapping the difference; C++ %
  // keeps the sign, hence the fix-up below. If the write position is already a lead ahead of play,
  // the result is 0; if it equals play, a full lead is written.
  int64_t ahead = (int64_t(play_position) - int64_t(write_position) + kLeadSamples) % kSoundRingSize;
  if (ahead < 0) ahead += kSoundRingSize;
  return static_cast<int>(std::min<int64_t>(ahead, kMaxSamplesPerFrame));
}

void loadEngineSound(EngineSound& s, const std::string& bike_class, const std::string& graphics_name) {
  if (!voice_alive(s)) {
    s.voice = nullptr;
    if (tarn_audio_open()) make_voice(s);
  }
  s.params = engine_class_defaults(bike_class);
  s.description = engine_class_default_name(bike_class);
  for (const std::string& name : braap_file_candidates(graphics_name, bike_class)) {
    if (read_braap_file(name.c_str(), s.params)) {
      s.description = name;
      break;
    }
  }
  synth_reset(s.synth, s.params, synth_variation(s.slot));
  s.gain = 1;
  if (s.voice) clear_voice(s);
}

void updateEngineSound(EngineSound& s, const EngineSoundInput& in, const SoundListener& listener, double volume) {
  if (!voice_alive(s)) {
    // The driver that made the voice has closed (or none was open at load):
    // a voice on the driver open now takes its place.
    s.voice = nullptr;
    if (!tarn_audio_open()) return;
    make_voice(s);
    if (!s.voice) return;
    clear_voice(s);
  }
  // synthesise does nothing on an unsized ring, so a synth never reset gets the slot's reset here
  // first.
  if (s.synth.ring.size() != kSoundRingSize) synth_reset(s.synth, s.params, synth_variation(s.slot));
  const AudioDriver& audio = tarn_audio();
  // Taken before synthesise, which advances write_position by count; the bytes copied are those
  // from this position on.
  const uint32_t from = s.synth.write_position;
  const int count = engine_samples_to_write(audio.position(s.voice), from);
  synthesise(s.synth, s.params, in.rpm, engine_load(s.params, in.torque), count);

  std::array<int8_t, kMaxSamplesPerFrame> bytes;
  for (int k = 0; k < count; ++k) bytes[static_cast<size_t>(k)] = synth_sample_byte(s.synth.ring[(from + k) % kSoundRingSize]);
  // The voice plays at the synthesis rate over a ring of the same size, so the synth's ring index
  // is the voice's write offset.
  audio.write(s.voice, count, bytes.data(), static_cast<int>(from));

  EngineVoiceSettings v = engine_voice_settings(in.position, in.velocity, listener, volume, s.gain);
  audio.set_rate(s.voice, v.rate);
  audio.set_volume(s.voice, v.volume);
  audio.set_pan(s.voice, v.pan);
}

void releaseEngineSound(EngineSound& s) {
  if (voice_alive(s)) tarn_audio().free_voice(s.voice);
  s.voice = nullptr;
}
