// Engine sound descriptions: a ".braap" file per bike class and two sound
// tables (four-stroke and two-stroke) with their recorded firings.
//
// A recording holds a few firings one after the other, each as long as one
// firing period at its row's rpm, so that it plays at its own speed there.
// A four-stroke firing is a low, round exhaust thump with some bark on top;
// a two-stroke one is a short crack that sets the expansion chamber
// ringing. The rows run from idle to the top of the revs, the columns are
// the load:
// - load 1, the engine pulling: even, full firings that grow louder and
//   brighter with the revs;
// - load 0 in the idle row, the engine idling: soft, a little lumpy;
// - load 0 above it, the engine on a closed throttle (the overrun): few
//   real firings, weak ones and misfires in an uneven order, with pops and
//   crackle between: a burble, not a quieter copy of the pull.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tools/datagen/datagen.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 44100;

struct Resonance {
  double frequency;  // Hz
  double amplitude;
  double decay;      // per firing period, as exp(-decay * x)
};

struct Firing {
  std::vector<Resonance> resonances;
  double noise;        // amplitude of the combustion noise
  double noise_decay;  // per firing period
  double level;        // overall
  // How much one firing differs from the next in the pitch and phase of
  // its ringing: an engine pulling hard fires steadily.
  double wobble = 1;
};

// The firings of one recording, in the order they are recorded, and the
// order the synthesis plays them in (empty: as recorded, in turn).
struct Recording {
  std::vector<Firing> firings;
  const char* remap = "";
};

// Deterministic noise in -1..1 that does not hang on the library's
// distribution code (which may differ between standard libraries).
double noise(std::mt19937& rng) { return double(rng()) / 2147483647.5 - 1.0; }

// One firing of period samples.
void add_firing(std::vector<int16_t>& out, int period, const Firing& f, std::mt19937& rng) {
  // Each firing of a recording differs a little, as real ones do, but not
  // so much that the note loses its pitch.
  double jitter = 1 + 0.02 * f.wobble * noise(rng);
  double phase = 0.15 * f.wobble * noise(rng);
  const int attack = std::max(2, period / 50);
  const int release = std::max(4, period / 12);
  for (int i = 0; i < period; ++i) {
    double t = double(i) / kRate, x = double(i) / period;
    double s = 0;
    for (const Resonance& r : f.resonances)
      s += r.amplitude * std::exp(-r.decay * x) * std::sin(2 * kPi * r.frequency * jitter * t + phase);
    s += f.noise * std::exp(-f.noise_decay * x) * noise(rng);
    // Fade in and out so that one firing joins the next without a click.
    double envelope = 1;
    if (i < attack) envelope = 0.5 - 0.5 * std::cos(kPi * i / attack);
    if (i >= period - release) envelope *= 0.5 + 0.5 * std::cos(kPi * (i - (period - release)) / release);
    double v = std::clamp(f.level * envelope * s, -1.0, 1.0);
    out.push_back(static_cast<int16_t>(std::lround(v * 32767)));
  }
}

std::string raw_bytes(const std::vector<int16_t>& samples) {
  std::string bytes;
  bytes.reserve(samples.size() * 2);
  for (int16_t s : samples) {
    auto u = static_cast<uint16_t>(s);
    bytes.push_back(static_cast<char>(u & 0xff));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

// The same firing at another level, noisier or duller.
Firing varied(Firing f, double level, double noise, double noise_decay) {
  f.level = level;
  f.noise = noise;
  f.noise_decay = noise_decay;
  return f;
}

// The overrun of either engine: of four recorded firings one burns fully
// (a pop), one weakly, one not at all (a breath of noise) and one cracks
// in the pipe; they come in an uneven order, misfires the most.
Recording overrun(const Firing& pop, const Firing& crackle) {
  Recording r;
  r.firings = {pop, varied(pop, pop.level * 0.3, pop.noise, pop.noise_decay), varied(pop, 0.04, 0.5, 6.0), crackle};
  r.remap = "0 2 2 1 3 2 0 2 1 2 -1";
  return r;
}

// Between the idle row (0) and the top row (1).
double rise_of(double rpm, double idle, double top) { return std::clamp((rpm - idle) / (top - idle), 0.0, 1.0); }

constexpr double kFourStrokeIdle = 1500, kFourStrokeTop = 13500;

Recording four_stroke(double rpm, int load) {
  // Higher revs: the thump tightens and the bark comes forward.
  const double rise = rpm / kFourStrokeTop;
  const double up = rise_of(rpm, kFourStrokeIdle, kFourStrokeTop);
  Firing thump;
  thump.resonances = {{95 + 40 * rise, 0.70, 4.0}, {260 + 90 * rise, 0.35 + 0.2 * rise, 7.0}, {720, 0.12, 10.0}};
  thump.noise = 0.18;
  thump.noise_decay = 9.0;
  Recording r;
  if (load) {
    thump.level = 0.62 + 0.3 * up;
    thump.wobble = 0.25;
    r.firings = {thump, thump, thump};
    return r;
  }
  if (rpm <= kFourStrokeIdle) {
    // A big single idling: soft thumps, every few a weaker one.
    thump.level = 0.18;
    r.firings = {thump, varied(thump, 0.12, 0.12, 12.0), thump};
    r.remap = "0 1 2 0 2 1 -1";
    return r;
  }
  Firing pop = varied(thump, 0.42, 0.45, 14.0);
  Firing crackle = varied(thump, 0.3, 0.9, 30.0);
  crackle.resonances = {{1400, 0.25, 25.0}, {2600, 0.15, 30.0}};
  return overrun(pop, crackle);
}

constexpr double kTwoStrokeIdle = 1500, kTwoStrokeTop = 14000;

Recording two_stroke(double rpm, int load) {
  const double rise = rpm / kTwoStrokeTop;
  const double up = rise_of(rpm, kTwoStrokeIdle, kTwoStrokeTop);
  Firing crack;
  crack.resonances = {{180 + 60 * rise, 0.45, 5.0}, {1150 + 300 * rise, 0.55, 2.5}, {2300, 0.15, 6.0}};
  crack.noise = 0.30;
  crack.noise_decay = 6.0;
  Recording r;
  if (load) {
    crack.level = 0.6 + 0.32 * up;
    crack.wobble = 0.25;
    r.firings = {crack, crack, crack};
    return r;
  }
  if (rpm <= kTwoStrokeIdle) {
    // A two-stroke idling fires unevenly: a crack, then one that barely
    // burns ("ring-ding").
    crack.level = 0.11;
    r.firings = {crack, varied(crack, 0.045, 0.2, 10.0), crack};
    r.remap = "0 1 2 1 -1";
    return r;
  }
  Firing pop = varied(crack, 0.36, 0.5, 12.0);
  Firing crackle = varied(crack, 0.26, 0.9, 30.0);
  crackle.resonances = {{2300, 0.2, 20.0}, {3400, 0.12, 30.0}};
  return overrun(pop, crackle);
}

struct TableShape {
  const char* name;  // "four_stroke" or "two_stroke"
  std::vector<double> rpm;
  double firings_per_revolution;
  Recording (*recording)(double rpm, int load);
  uint32_t seed;
};

// The table file and its recordings, all below "sound/".
void gen_table(DataSet& ds, const TableShape& shape) {
  std::string text = std::string("# Recorded firings of a ") + shape.name +
                     " engine: rows by rpm (the first idle), columns by load (0 the closed throttle).\n";
  char line[256];
  std::snprintf(line, sizeof line, "SOUNDTABLE %zu 2\n", shape.rpm.size());
  text += line;
  for (double r : shape.rpm) {
    std::snprintf(line, sizeof line, "%.0f ", r);
    text += line;
  }
  text += "\n0 1\n";
  std::mt19937 rng(shape.seed);
  for (double r : shape.rpm) {
    for (int load = 0; load < 2; ++load) {
      const int period = static_cast<int>(std::lround(kRate * 60 / (r * shape.firings_per_revolution)));
      const Recording recording = shape.recording(r, load);
      std::vector<int16_t> samples;
      for (const Firing& f : recording.firings) add_firing(samples, period, f, rng);
      std::snprintf(line, sizeof line, "sound/%s_%.0f_%d.raw", shape.name, r, load);
      std::string file = line;
      ds.add_core(file, raw_bytes(samples));
      std::snprintf(line, sizeof line, "%s%s%zu @%s\n", recording.remap, *recording.remap ? " " : "-1 ",
                    recording.firings.size(), file.c_str());
      text += line;
    }
  }
  ds.add_core(std::string("sound/") + shape.name + ".table", text);
}

struct ClassSound {
  const char* bike_class;
  const char* text;
};

// Bigger four-strokes: a longer pipe, a deeper echo and more lumpy firing
// (bias); two-strokes: short pipes ringing high, the 50 shortest of all.
// The load runs from just below no torque, so that an idling engine (which
// makes none) sounds from the closed-throttle column and engine braking is
// the overrun, to about a third of the class's peak torque, past which the
// engine pulls at full load.
const ClassSound kClassSounds[] = {
    {"450f",
     "# 450 four-stroke: big single, long header, lumpy at low revs.\n"
     "soundtable @sound/four_stroke.table\n"
     "pipe 5.5 0.92 -0.8\n"
     "lowtorque -1.5\n"
     "hightorque 10\n"
     "minrpm 1100\n"
     "bias 0 35 -20 10\n"},
    {"250f",
     "# 250 four-stroke: revs higher, a shorter pipe.\n"
     "soundtable @sound/four_stroke.table\n"
     "pipe 4.2 0.8 -0.75\n"
     "lowtorque -1\n"
     "hightorque 7\n"
     "minrpm 1400\n"
     "bias 0 15 -10\n"},
    {"250",
     "# 250 two-stroke: a big expansion chamber.\n"
     "soundtable @sound/two_stroke.table\n"
     "pipe 2.6 0.5 -0.7\n"
     "lowtorque -1.5\n"
     "hightorque 10\n"
     "minrpm 1200\n"
     "scale 1 0.995 1.005\n"},
    {"125",
     "# 125 two-stroke: a short, bright chamber.\n"
     "soundtable @sound/two_stroke.table\n"
     "pipe 1.9 0.35 -0.75\n"
     "lowtorque -1\n"
     "hightorque 6\n"
     "minrpm 1500\n"},
    {"50",
     "# 50 two-stroke: the smallest pipe, few echoes.\n"
     "soundtable @sound/two_stroke.table\n"
     "pipe 1.2 0.25 -0.8 0 7\n"
     "lowtorque -0.3\n"
     "hightorque 1.5\n"
     "minrpm 1800\n"},
};

}  // namespace

void gen_engine_sounds(DataSet& ds) {
  gen_table(ds, {"four_stroke", {kFourStrokeIdle, 3500, 6000, 8500, 11000, kFourStrokeTop}, 0.5, four_stroke, 450});
  gen_table(ds, {"two_stroke", {kTwoStrokeIdle, 4000, 6500, 9000, 11500, kTwoStrokeTop}, 1.0, two_stroke, 125});
  for (const ClassSound& c : kClassSounds) ds.add_core(std::string("default") + c.bike_class + ".braap", c.text);
}
