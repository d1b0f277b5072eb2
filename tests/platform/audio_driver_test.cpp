// The audio drivers behind the table: the null driver in place while none is
// open, the readback driver of audio recordings, and the SDL device.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/sdl/audio_sdl.h"
#include "tests/support/test_env.h"

namespace {

// A fresh log in a scratch folder, options from the test, no driver open.
class AudioDriverTest : public ::testing::Test {
 protected:
  // The third argument of 0 sets SDL_AUDIODRIVER to "dummy" only when it is unset, so a driver
  // chosen in the environment is kept. The log reset comes after every variable change, so the log
  // starts from the new values.
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    unsetenv("TARN_OPTIONS");
    unsetenv("TARN_LOGFILE_FLAGS");
    setenv("TARN_LOGFILE", log_path.c_str(), 1);
    tarn_log_reset_for_tests();
  }
  // Audio is stopped first, so its closing lines are still written before tarn_log(nullptr) and
  // the reset.
  void TearDown() override {
    tarn_stop_audio();
    tarn_log(nullptr);
    unsetenv("TARN_LOGFILE");
    unsetenv("TARN_OPTIONS");
    tarn_log_reset_for_tests();
  }
  // Follows the new TARN_OPTIONS with the same reset SetUp uses, so the options are in place
  // before the test starts a driver.
  void options(const char* text) {
    setenv("TARN_OPTIONS", text, 1);
    tarn_log_reset_for_tests();
  }
  // Reads the whole log and searches for "] " plus the line, newline included. For example,
  // "Closing audio\n" matches only a whole message that comes after a closing bracket.
  bool logged(const std::string& line) const { return slurp(log_path).find("] " + line) != std::string::npos; }

  // dir is declared before log_path because members are initialised in declaration order, and
  // log_path is built from dir.file.
  TempDir dir;
  std::string log_path = dir.file("audio.log");
};

TEST_F(AudioDriverTest, NullDriverStandsInWhileNoneIsOpen) {
  EXPECT_FALSE(tarn_audio_open());
  const AudioDriver& a = tarn_audio();
  EXPECT_STREQ(a.name, "null");
  int8_t data[4] = {1, 2, 3, 4};
  EXPECT_EQ(a.new_voice(4, data, 22050), nullptr);
  EXPECT_EQ(a.new_stream_voice(32768, 44100), nullptr);
  // bytes starts at 99 so the test can see that the null read_back really writes 0 into it.
  size_t bytes = 99;
  EXPECT_EQ(a.read_back(&bytes), nullptr);
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(a.update(), 1);
  // Operations on no voice do nothing.
  a.start(nullptr);
  a.write(nullptr, 4, data, 0);
  EXPECT_EQ(a.position(nullptr), 0);
  // Stopping while nothing is open returns normally; it only logs a line.
  tarn_stop_audio();  // closing nothing is no fault
  EXPECT_TRUE(logged("Can't close audio, not open\n"));
}

TEST_F(AudioDriverTest, ReadbackMixesOneStereoBlockPerReadBack) {
  const AudioDriver* d = tarn_start_recording_audio(88320, 690);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(tarn_audio_open());
  EXPECT_EQ(&tarn_audio(), d);
  size_t bytes = 0;
  const uint8_t* block = d->read_back(&bytes);
  // A block of 690 frames with two one-byte channels gives 1380 bytes. An empty mix is all 128,
  // the midpoint of unsigned 8-bit samples.
  ASSERT_EQ(bytes, 1380u);
  for (size_t i = 0; i < bytes; ++i) EXPECT_EQ(block[i], 128) << i;

  // A voice panned hard right is heard only on the right samples.
  std::vector<int8_t> tone(1000, 64);
  AudioVoice* v = d->new_voice(1000, tone.data(), 88320);
  d->set_pan(v, 32767);
  d->set_looping(v, true);
  d->start(v);
  block = d->read_back(&bytes);
  EXPECT_EQ(block[0], 128);
  // A sample of 64 at full level 31 gives 64 × 31 / 32 = 62, added to the 128 midpoint. The left
  // byte stays at 128.
  EXPECT_EQ(block[1], 128 + 62);
  // The voice's rate equals the output rate, so one block moves it exactly 690 samples.
  EXPECT_EQ(d->position(v), 690);
  d->free_voice(v);
  EXPECT_TRUE(logged("Opening readback audio...\n"));
  EXPECT_TRUE(logged("Audio opened!\n"));
}

TEST_F(AudioDriverTest, OneDriverAtATime) {
  int serial = tarn_audio_serial();
  ASSERT_NE(tarn_start_recording_audio(88320, 690), nullptr);
  // Every open changes the serial. While a driver is open, both the readback start and the device
  // start return null.
  EXPECT_NE(tarn_audio_serial(), serial);
  EXPECT_EQ(tarn_start_recording_audio(88320, 690), nullptr);
  EXPECT_EQ(tarn_start_audio(), nullptr);
  EXPECT_TRUE(logged("Audio already open\n"));
  tarn_stop_audio();
  EXPECT_FALSE(tarn_audio_open());
  EXPECT_TRUE(logged("Closing audio\n"));
  // A voice left alive when the driver closes is freed with it.
  const AudioDriver* d = tarn_start_recording_audio(22050, 100);
  ASSERT_NE(d, nullptr);
  int8_t data[8] = {};
  // This voice is still playing when TearDown's tarn_stop_audio closes the driver.
  d->start(d->new_voice(8, data, 22050));
}

TEST_F(AudioDriverTest, ReadbackRefusesAnUnusableRateOrBlock) {
  // A rate of 0 and a negative block are each refused. No driver is left open, and tarn_last_error
  // holds the reason.
  EXPECT_EQ(tarn_start_recording_audio(0, 690), nullptr);
  EXPECT_EQ(tarn_start_recording_audio(88320, -1), nullptr);
  EXPECT_FALSE(tarn_audio_open());
  EXPECT_STREQ(tarn_last_error(), "Bad readback rate or block");
}

TEST_F(AudioDriverTest, VoicesBudgetComesFromTheOption) {
  options("[sound-channels:1]");
  const AudioDriver* d = tarn_start_recording_audio(22050, 64);
  ASSERT_NE(d, nullptr);
  std::vector<int8_t> tone(64, 64);
  AudioVoice* a = d->new_voice(64, tone.data(), 22050);
  AudioVoice* b = d->new_voice(64, tone.data(), 22050);
  for (AudioVoice* v : {a, b}) {
    d->set_pan(v, -32768);
    d->set_looping(v, true);
    d->start(v);
  }
  size_t bytes = 0;
  // The first block is thrown away; changes to a voice settle within one block. Both voices are
  // panned hard left at level 31, so each would add 62, and the second block holds only one of
  // them.
  d->read_back(&bytes);
  const uint8_t* block = d->read_back(&bytes);
  EXPECT_EQ(block[0], 128 + 62);  // one voice heard, not two
}

TEST(AudioMixahead, OptionMillisecondsToFragments) {
  // 5000 ms gives 32 fragments, and 1 ms or a negative value still gives 1.
  EXPECT_EQ(audio_mixahead_fragments(125), 8);
  EXPECT_EQ(audio_mixahead_fragments(5000), 32);
  EXPECT_EQ(audio_mixahead_fragments(1), 1);
  EXPECT_EQ(audio_mixahead_fragments(-50), 1);
}

TEST(AudioMixahead, DeviceBufferStaysWellUnderTheEngineLead) {
  for (int rate : {11025, 22050, 44100, 48000, 96000}) {
    for (int fragments : {1, 8, 32}) {
      // The buffer must stay within rate / 25 samples, within max(64, rate × fragments / 64), and
      // be a power of two. For example, 22050 Hz with 8 fragments gives 512, under both 882 and
      // 2756.
      int samples = sdl_audio_buffer_samples(rate, fragments);
      EXPECT_LE(samples, rate / 25) << rate << " " << fragments;
      EXPECT_LE(samples, std::max(64, rate * fragments / 64)) << rate << " " << fragments;
      EXPECT_EQ(samples & (samples - 1), 0) << "a power of two";
    }
  }
  EXPECT_EQ(sdl_audio_buffer_samples(22050, 8), 512);
}

TEST_F(AudioDriverTest, DeviceMixesOnItsOwnThreadAndClosesCleanly) {
  const AudioDriver* d = tarn_start_audio();
  ASSERT_NE(d, nullptr) << slurp(log_path);
  EXPECT_STREQ(d->name, "waveout");
  std::vector<int8_t> tone(22050, 10);
  AudioVoice* v = d->new_voice(22050, tone.data(), 22050);
  d->set_looping(v, true);
  d->start(v);
  // The callback moves the voice on in real time.
  int position = 0;
  // Polls for up to 300 × 10 ms = 3 s, stopping as soon as the device callback has moved the
  // voice.
  for (int i = 0; i < 300 && position == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    position = d->position(v);
  }
  EXPECT_GT(position, 0);
  // Closing with the voice still playing returns once the callback is done.
  tarn_stop_audio();
  EXPECT_FALSE(tarn_audio_open());
  // These are the log lines expected with no options set: rate 22050, 16 channels and a mixahead
  // of 125.
  for (const char* line : {"Opening waveOut audio...\n", "Waveout rate: 22050\n", "Waveout channels: 16\n",
                           "Waveout mixahead: 125\n", "Audio opened!\n", "Closing audio\n", "Audio thread end\n"})
    EXPECT_TRUE(logged(line)) << line;
}

TEST_F(AudioDriverTest, DeviceOptions) {
  options("[sound-rate:11025][sound-mixahead:5000][sound-channels:4]");
  ASSERT_NE(tarn_start_audio(), nullptr);
  tarn_stop_audio();
  EXPECT_TRUE(logged("Waveout rate: 11025\n"));
  EXPECT_TRUE(logged("Waveout channels: 4\n"));
  // The log shows a mixahead of 500 for a requested 5000.
  EXPECT_TRUE(logged("Waveout mixahead: 500\n"));
}

TEST_F(AudioDriverTest, WaveoutOffStartsNothing) {
  options("[waveout:off][dsnd:on]");
  // With waveout off, tarn_start_audio opens nothing, even though dsnd is turned on.
  EXPECT_EQ(tarn_start_audio(), nullptr);
  EXPECT_FALSE(tarn_audio_open());
}

TEST_F(AudioDriverTest, FailedDeviceStartLeavesTheProgramSilent) {
  // The previous SDL_AUDIODRIVER is saved and put back afterwards, or set to "dummy" if it was
  // unset, so later tests still open a device.
  const char* before = std::getenv("SDL_AUDIODRIVER");
  std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_EQ(tarn_start_audio(), nullptr);
  EXPECT_FALSE(tarn_audio_open());
  EXPECT_TRUE(logged("No audio device\n"));
  setenv("SDL_AUDIODRIVER", saved.empty() ? "dummy" : saved.c_str(), 1);
  // The null driver still answers.
  EXPECT_EQ(tarn_audio().new_stream_voice(8, 8), nullptr);
}

// Sound-card drivers standing in for the display layer's: one whose start
// fails after its log line, one that opens a table of its own.
int g_fake_closes = 0;
// Writes its log line before failing, so the test can tell the starter was called.
const AudioDriver* failing_card() {
  tarn_log("Fake card: no device\n");
  return nullptr;
}
// Copies the null driver's table and changes only the name and close. The close lambda captures
// nothing, so it converts to a plain function pointer and counts the calls.
AudioDriver fake_table() {
  AudioDriver d = tarn_audio();  // the null driver's operations
  d.name = "fake";
  d.close = [] { ++g_fake_closes; };
  return d;
}
const AudioDriver* working_card() {
  // The table is static, so it is still alive after install for as long as the driver stays open.
  static const AudioDriver d = fake_table();
  return tarn_audio_install(&d) ? &d : nullptr;
}

TEST_F(AudioDriverTest, ASoundCardThatFailsToStartLeavesTheNullDriver) {
  tarn_set_sound_card_starter(failing_card);
  EXPECT_EQ(tarn_start_sound_card(), nullptr);
  EXPECT_FALSE(tarn_audio_open());
  EXPECT_STREQ(tarn_audio().name, "null");
  EXPECT_EQ(tarn_audio().new_stream_voice(32768, 44100), nullptr);
  EXPECT_TRUE(logged("Fake card: no device\n"));
  // Without a starter at all the program is silent too.
  tarn_set_sound_card_starter(nullptr);
  EXPECT_EQ(tarn_start_sound_card(), nullptr);
  EXPECT_TRUE(logged("No sound card\n"));
  EXPECT_FALSE(tarn_audio_open());
}

TEST_F(AudioDriverTest, TheSoundCardStarterOpensItsDriverUntilStopped) {
  tarn_set_sound_card_starter(working_card);
  g_fake_closes = 0;
  const AudioDriver* d = tarn_start_sound_card();
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(tarn_audio().name, "fake");
  // While the fake driver is open, a second start is refused. tarn_stop_audio then runs its close
  // exactly once.
  EXPECT_EQ(tarn_start_sound_card(), nullptr) << "one driver at a time";
  tarn_stop_audio();
  EXPECT_EQ(g_fake_closes, 1);
  EXPECT_FALSE(tarn_audio_open());
  // Clears the starter so later tests do not pick up working_card.
  tarn_set_sound_card_starter(nullptr);
}

}  // namespace
