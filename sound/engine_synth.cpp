/*
 * Makes the engine note sample by sample. Each output sample sums echoes of earlier ring samples
 * through the pipe taps and the four voices, and is clamped into the ring. A phase accumulator
 * advances by the firing frequency. Each time it passes kSynthPhaseOne, fire starts a new event:
 * it times the next firing from an rpm swept between the previous frame's rpm and this one. It
 * then repoints the four voices at the table cells bracketing that rpm and the load, with bilinear
 * weights. synth_variation gives each slot a fixed start phase, event count and firing unevenness,
 * which synth_reset installs.
 */
#include "sound/engine_synth.h"

#include <algorithm>
#include <cmath>

#include "sound/sound_table.h"

namespace {

// Wrapping by mask holds only while kSoundRingSize is a power of two.
constexpr uint32_t kRingMask = kSoundRingSize - 1;
constexpr int kPositionBits = 10;
constexpr float kMaxSample = 16;
constexpr float kMinFrequency = 5;

struct Bracket {
  int lower, upper;
  float t;  // 0 at lower, 1 at upper
};

// The first entry above x and the one before it (both kept in range), and
// where x lies between them.
Bracket bracket(const std::vector<float>& values, float x) {
  // Example: values {1000, 2000, 3000}, x 2500: upper stops at 2, lower is 1, t = 500 / 1000 =
  // 0.5. Below the first entry or past the last, lower and upper coincide and t stays 1.
  int n = static_cast<int>(values.size());
  int upper = 0;
  while (upper < n && !(values[static_cast<size_t>(upper)] > x)) ++upper;
  int lower = std::clamp(upper - 1, 0, n - 1);
  upper = std::clamp(upper, 0, n - 1);
  float span = values[static_cast<size_t>(upper)] - values[static_cast<size_t>(lower)];
  float t = 1;
  if (lower != upper && span > 0) t = std::clamp((x - values[static_cast<size_t>(lower)]) / span, 0.0f, 1.0f);
  return {lower, upper, t};
}

void point_voice(SynthVoice& v, const SoundCell& cell, float amplitude, uint64_t event, float frequency) {
  v.cell = &cell;
  v.amplitude = amplitude;
  const int events = std::max(1, cell.events);
  // A non-empty remap list chooses which recorded firing plays for each event, in turn; otherwise
  // events take the firings in order.
  uint64_t m = cell.remap.empty() ? event : static_cast<uint64_t>(cell.remap[event % cell.remap.size()]);
  // The recording holds events firings end to end; segment is one firing's length in samples.
  double segment = double(cell.recording->samples.size()) / events;
  v.position = static_cast<int64_t>(std::floor(segment * double(m % events))) << kPositionBits;
  // One recorded firing lasts one firing period.
  v.step = static_cast<int64_t>(std::floor(double(frequency) / kSynthRate * segment * (1 << kPositionBits)));
}

void fire(EngineSynth& s, const EngineParams& p, float rpm, float load, float through) {
  // The event index is read before the counter moves, so lists and voices all use the same firing
  // number.
  const uint64_t event = s.events;
  float e = p.scale[event % static_cast<uint64_t>(p.scale_count)] *
            (p.bias[event % static_cast<uint64_t>(p.bias_count)] + s.previous_rpm + through * (rpm - s.previous_rpm)) *
            s.variation.rpm_factor[event % kVariedFirings];
  // The negated comparison also catches a NaN, which becomes the minimum rpm.
  if (!(e >= p.min_rpm)) e = p.min_rpm;
  // Subtracting rather than zeroing keeps the overshoot, so firing intervals do not drift.
  s.phase -= kSynthPhaseOne;
  s.events++;
  // Firings per second from rpm: 6000 rpm with 2 firings per revolution gives 200 Hz.
  s.frequency = std::max(kMinFrequency, e * p.firings_per_revolution / 60);
  if (!std::isfinite(s.frequency)) s.frequency = kMinFrequency;
  const SoundTable& t = *p.table;
  Bracket row = bracket(t.rpm, e);
  Bracket column = bracket(t.load, load);
  const float u = row.t, v = column.t;
  // The four weights sum to 1; at u = 0.5 and v = 0, the two lower-load cells each get half.
  point_voice(s.voices[0], t.cell(row.lower, column.lower), (1 - u) * (1 - v), event, s.frequency);
  point_voice(s.voices[1], t.cell(row.upper, column.lower), u * (1 - v), event, s.frequency);
  point_voice(s.voices[2], t.cell(row.lower, column.upper), (1 - u) * v, event, s.frequency);
  point_voice(s.voices[3], t.cell(row.upper, column.upper), u * v, event, s.frequency);
}

float voice_sample(SynthVoice& v) {
  const std::vector<float>& data = v.cell->recording->samples;
  // Past the end of its recording a voice holds the last sample.
  int64_t i = std::min<int64_t>(v.position >> kPositionBits, static_cast<int64_t>(data.size()) - 1);
  v.position += v.step;
  return v.amplitude * data[static_cast<size_t>(i)];
}

// SplitMix64: a fixed, well-spread number from a small one.
uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// The largest share by which a slot's firing may come early or late.
constexpr double kUnevenness = 0.006;

}  // namespace

SynthVariation synth_variation(int slot) {
  SynthVariation v;
  uint64_t h = mix(static_cast<uint64_t>(static_cast<uint32_t>(slot)));
  // The low bits give the start phase, bits 24 to 39 the first event (0..65535).
  v.phase = static_cast<int64_t>(h % kSynthPhaseOne);
  v.first_event = (h >> 24) & 0xffff;
  // Offsets in -1..1 with their mean taken out, scaled so that the largest
  // is kUnevenness: the engine keeps its average firing rate.
  double offset[kVariedFirings], mean = 0;
  for (double& o : offset) {
    h = mix(h);
    // The top 53 bits over 2^53 give a value in [0, 1), mapped to [-1, 1).
    o = double(h >> 11) / double(uint64_t(1) << 53) * 2 - 1;
    mean += o / kVariedFirings;
  }
  double largest = 0;
  for (double& o : offset) {
    o -= mean;
    largest = std::max(largest, std::fabs(o));
  }
  for (int k = 0; k < kVariedFirings; ++k)
    v.rpm_factor[k] = static_cast<float>(1 + (largest > 0 ? offset[k] / largest * kUnevenness : 0.0));
  return v;
}

void synth_reset(EngineSynth& s, const EngineParams& p, const SynthVariation& variation) {
  s.ring.assign(kSoundRingSize, 0.0f);
  s.write_position = 11025;
  s.previous_rpm = 1000;
  s.frequency = 10;
  s.variation = variation;
  s.phase = std::clamp<int64_t>(variation.phase, 0, kSynthPhaseOne - 1);
  s.events = variation.first_event;
  for (SynthVoice& v : s.voices) {
    v = SynthVoice{};
    // Voices stay null when the table has no cells; synthesise skips null voices.
    if (p.table && !p.table->cells.empty()) v.cell = &p.table->cells[0];
  }
}

void synthesise(EngineSynth& s, const EngineParams& p, double rpm_in, double load_in, int count) {
  // Without a table or a sized ring nothing is written and write_position stays put.
  if (count <= 0 || !p.table || s.ring.size() != kSoundRingSize) return;
  const float rpm = std::isfinite(rpm_in) ? static_cast<float>(rpm_in) : p.min_rpm;
  const float load = std::isfinite(load_in) ? static_cast<float>(std::clamp(load_in, 0.0, 1.0)) : 0.0f;
  float* ring = s.ring.data();
  uint32_t w = s.write_position & kRingMask;
  for (int k = 0; k < count; ++k) {
    float y = 0;
    // Unsigned subtraction wraps below zero and the mask brings it back, so each tap reads the
    // sample tap_delay positions earlier in the ring.
    for (int t = 0; t < kPipeTaps; ++t) y += p.tap_gain[t] * ring[(w - static_cast<uint32_t>(p.tap_delay[t])) & kRingMask];
    for (SynthVoice& v : s.voices)
      if (v.cell) y += voice_sample(v);
    ring[w] = std::clamp(y, -kMaxSample, kMaxSample);
    s.phase += std::lround(s.frequency / kSynthRate * kSynthPhaseOne);
    // k / count tells fire how far through the frame the firing falls, so rpm ramps smoothly from
    // previous_rpm to rpm.
    if (s.phase >= kSynthPhaseOne) fire(s, p, rpm, load, static_cast<float>(k) / count);
    w = (w + 1) & kRingMask;
  }
  s.write_position = w;
  s.previous_rpm = rpm;
}

int8_t synth_sample_byte(float y) {
  // Ring samples can reach 16, but only -1..1 survive as bytes: 0.5 gives 64, and 2 clips to 127.
  return static_cast<int8_t>(std::clamp(std::lround(y * 127.0f), -127L, 127L));
}
