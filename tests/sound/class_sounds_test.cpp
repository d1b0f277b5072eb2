// The engine sound descriptions of the generated data set: every class has
// its file and table, and the classes sound different.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "sound/engine_sound.h"
#include "sound/sound_table.h"
#include "tests/sound/signal.h"
#include "tests/support/test_env.h"

namespace {

const char* const kClasses[] = {"450f", "250f", "250", "125", "50"};

class ClassSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(std::string(KR_GAME_DIR) + "/zzzz.saf", box.data() + "/zzzz.saf");
    box.rescan();
    sound_cache_reset();
    clear_messages();
  }
  void TearDown() override { sound_cache_reset(); }
  DataSandbox box;
};

// Samples of an engine held at rpm at full load, after it settles.
std::vector<float> note(const EngineParams& p, double rpm) {
  EngineSynth s;
  synth_reset(s, p);
  std::vector<float> out;
  for (int frame = 0; frame < 90; ++frame) {
    uint32_t from = s.write_position;
    synthesise(s, p, rpm, 1, 735);
    if (frame >= 30)
      for (int k = 0; k < 735; ++k) out.push_back(s.ring[(from + k) % kSoundRingSize]);
  }
  return out;
}

TEST_F(ClassSounds, EveryClassReadsItsFileAndGeneratedTable) {
  for (const char* c : kClasses) {
    EngineSound s;
    // A texture with no file of its own falls back to the class file.
    loadEngineSound(s, c, std::string("@") + c + "bike-red.png");
    EXPECT_EQ(s.description, std::string("@default") + c + ".braap");
    ASSERT_NE(s.params.table, nullptr) << c;
    EXPECT_NE(s.params.table, builtin_four_stroke_table()) << c;
    EXPECT_NE(s.params.table, builtin_two_stroke_table()) << c;
    EXPECT_GE(s.params.table->rows(), 2) << c;
    EXPECT_EQ(s.params.table->columns(), 2) << c;
    for (const SoundCell& cell : s.params.table->cells) {
      ASSERT_NE(cell.recording, nullptr);
      EXPECT_GT(cell.recording->samples.size(), 100u);
    }
  }
  EXPECT_TRUE(recent_messages().empty()) << recent_messages().front();
}

TEST_F(ClassSounds, ClassesSoundDifferent) {
  std::map<std::string, EngineParams> params;
  for (const char* c : kClasses) {
    EngineSound s;
    loadEngineSound(s, c, "");
    params[c] = s.params;
  }
  // Each class has a pipe of its own: its first echo comes at another time.
  for (const char* a : kClasses)
    for (const char* b : kClasses)
      if (std::string(a) < b) {
        EXPECT_NE(params[a].tap_delay[0], params[b].tap_delay[0]) << a << " " << b;
      }
  // Four-strokes fire every other turn: at the same rpm they fire half as
  // often as the two-strokes. (Their recordings hold three firings that
  // differ a little, so the waveform itself repeats only every third.)
  for (const char* c : kClasses) {
    EngineSynth s;
    synth_reset(s, params[c]);
    synthesise(s, params[c], 9000, 1, kSynthRate / 2);
    uint64_t before = s.events;
    synthesise(s, params[c], 9000, 1, kSynthRate);
    double per_second = params[c].firings_per_revolution == 1 ? 150 : 75;
    EXPECT_NEAR(double(s.events - before), per_second, 1.5) << c;
    EXPECT_EQ(params[c].firings_per_revolution, std::string(c).back() == 'f' ? 0.5f : 1.0f) << c;
  }
  // Bigger engines are louder at full load than the 50.
  EXPECT_GT(rms(note(params["450f"], 8000)), rms(note(params["50"], 8000)));
  // The loads differ: the 50 reaches full load at a torque the 450 does not.
  EXPECT_FLOAT_EQ(engine_load(params["50"], 1.5), 1);
  EXPECT_LT(engine_load(params["450f"], 1.5), 0.6f);
}

// An engine held at rpm and load, after its pipe has filled.
std::vector<float> held(const EngineParams& p, double rpm, double load) {
  EngineSynth s;
  synth_reset(s, p);
  synthesise(s, p, rpm, load, kSynthRate / 2);
  const uint32_t from = s.write_position;
  synthesise(s, p, rpm, load, kSynthRate);
  std::vector<float> out;
  for (int k = 0; k < kSynthRate; ++k) out.push_back(s.ring[(from + k) % kSoundRingSize]);
  return out;
}

// An idling engine makes no torque; one pulling hard makes more than the
// class's high torque. Idle is the quieter by far, at any rpm of the pull.
TEST_F(ClassSounds, IdleIsClearlyQuieterThanFullLoad) {
  for (const char* c : kClasses) {
    EngineSound s;
    loadEngineSound(s, c, "");
    const EngineParams& p = s.params;
    const double idle = rms(held(p, 1500, engine_load(p, 0)));
    std::ostringstream table;
    table << c << ": idle " << idle;
    double quietest_pull = 1e9;
    for (double rpm : {3000.0, 6000.0, 9000.0, 12000.0}) {
      const double pull = rms(held(p, rpm, 1));
      table << ", " << rpm << " rpm " << pull;
      quietest_pull = std::min(quietest_pull, pull);
    }
    EXPECT_GT(idle, 0.02) << table.str();
    EXPECT_LT(idle, 0.6 * quietest_pull) << table.str();
  }
}

// The loudness of each firing of an engine held at rpm and load: the
// samples from one firing event to the next.
std::vector<double> firing_levels(const EngineParams& p, double rpm, double load) {
  EngineSynth s;
  synth_reset(s, p);
  synthesise(s, p, rpm, load, kSynthRate / 2);
  std::vector<double> levels;
  double sum = 0;
  int n = 0;
  uint64_t event = s.events;
  for (int k = 0; k < kSynthRate; ++k) {
    const uint32_t w = s.write_position;
    synthesise(s, p, rpm, load, 1);
    sum += double(s.ring[w]) * s.ring[w];
    ++n;
    if (s.events == event) continue;
    levels.push_back(std::sqrt(sum / n));
    event = s.events;
    sum = 0;
    n = 0;
  }
  // The first began before the measurement.
  if (!levels.empty()) levels.erase(levels.begin());
  return levels;
}

// How much the firings differ in loudness: their spread over their mean.
double unevenness(const std::vector<double>& levels) {
  double mean = 0, square = 0;
  for (double l : levels) mean += l / double(levels.size());
  for (double l : levels) square += (l - mean) * (l - mean) / double(levels.size());
  return mean > 0 ? std::sqrt(square) / mean : 0;
}

// On a closed throttle above idle (engine braking) the engine burbles: weak
// firings, misfires and pops in an uneven order, where the pull fires
// evenly.
TEST_F(ClassSounds, OverrunFiresUnevenlyWhereThePullIsEven) {
  for (const char* c : kClasses) {
    EngineSound s;
    loadEngineSound(s, c, "");
    for (double rpm : {4000.0, 7000.0}) {
      const std::vector<double> overrun = firing_levels(s.params, rpm, 0), pull = firing_levels(s.params, rpm, 1);
      ASSERT_GT(overrun.size(), 20u) << c;
      const double uneven = unevenness(overrun), even = unevenness(pull);
        EXPECT_GT(uneven, 0.35) << c << " at " << rpm << " rpm";
      EXPECT_LT(even, 0.2) << c << " at " << rpm << " rpm";
    }
  }
}

}  // namespace
