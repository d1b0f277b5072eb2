// 'krsim ride --record-audio': the engine note recorded while the bike runs
// through the gears at full throttle, measured on the recorded samples
// against the rpm the CSV prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/sound/signal.h"
#include "tests/support/test_env.h"
#include "tests/tools/krsim_support.h"

namespace {

// The recording: 8-bit unsigned stereo, one block of 690 samples a step.
constexpr int kRate = 88320;
constexpr int kBlock = 690;
// The note is written 0.1 s of its own 44100 Hz ahead of the play
// position; the listener rides with the bike, so it plays at that rate and
// the samples heard at a moment were made from the rpm of 0.1 s before.
constexpr double kLeadSamples = 0.1 * kRate;
// A four-stroke fires once every second revolution.
constexpr double kFiringsPerRevolution = 0.5;
// Periods searched, in recorded samples: from 300 (a four-stroke at 35000
// rpm, or once a revolution at 17700) to 4000 (2650 rpm); the note is
// measured where the engine runs above 3000 rpm.
constexpr int kShortestLag = 300;
constexpr int kLongestLag = 4000;
constexpr int kWindow = kLongestLag + 2400;
constexpr double kLowestRpm = 3000;
// A firing period is only defined while the rpm holds still for a few
// firings: windows over which it moves more than this share are listed
// but not checked (the launch from idle sweeps 3000 to 9800 rpm in half a
// second).
constexpr double kSteadyRpmShare = 0.05;

struct Row {
  long step;
  double rpm;
  int gear;
};

struct Recorded {
  int status = -1;
  std::string err;
  std::vector<Row> rows;
  std::vector<uint8_t> bytes;
};

Recorded ride_recording(const std::string& args, long steps) {
  TempDir dir;
  const std::string script = dir.write("script", "0 throttle=1\n");
  const std::string audio = dir.file("engine.raw");
  const CommandResult r = run_command("KR_HOME='" + std::string(KR_GAME_DIR) + "' '" + krsim_path() +
                                          "' ride " + args + " --steps " + std::to_string(steps) +
                                          " --every 1 --script '" + script + "' --record-audio '" + audio + "'",
                                      dir.path);
  Recorded out;
  out.status = r.status;
  out.err = r.err;
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);
  std::vector<std::string> names;
  std::istringstream header(line);
  for (std::string cell; std::getline(header, cell, ',');) names.push_back(cell);
  const auto column = [&](const char* name) {
    return size_t(std::find(names.begin(), names.end(), name) - names.begin());
  };
  const size_t step = column("step"), rpm = column("rpm"), gear = column("gear");
  while (std::getline(lines, line)) {
    std::vector<double> cells;
    std::istringstream values(line);
    for (std::string cell; std::getline(values, cell, ',');) cells.push_back(std::stod(cell));
    if (cells.size() == names.size()) out.rows.push_back({long(cells[step]), cells[rpm], int(cells[gear])});
  }
  const std::string raw = slurp(audio);
  out.bytes.assign(raw.begin(), raw.end());
  return out;
}

// The CSV's rpm at a moment given in steps, between its rows.
double rpm_at(const std::vector<Row>& rows, double step) {
  if (step <= double(rows.front().step)) return rows.front().rpm;
  for (size_t k = 1; k < rows.size(); ++k) {
    if (double(rows[k].step) < step) continue;
    const Row& a = rows[k - 1];
    const Row& b = rows[k];
    return a.rpm + (b.rpm - a.rpm) * (step - double(a.step)) / double(b.step - a.step);
  }
  return rows.back().rpm;
}

// The step whose rpm is heard at recorded sample i: the block of step S
// holds samples 690 (S - 1) .. 690 S - 1.
double step_heard_at(double sample) { return (sample - kLeadSamples) / kBlock + 1; }

// Samples correlated at each lag.
constexpr int kCorrelated = kWindow - kLongestLag - 1;

// The recorded note's firing period in the window that starts at `from`,
// and the sample its measurement stands for: the middle of the samples
// compared at that lag.
struct Measured {
  double period = 0;
  double at = 0;
};
Measured period_from(const std::vector<float>& x, long from) {
  Measured m;
  if (from < 0 || from + kWindow > long(x.size())) return m;
  m.period = measured_period(std::vector<float>(x.begin() + from, x.begin() + from + kWindow), kShortestLag,
                             kLongestLag);
  m.at = double(from) + (kCorrelated + m.period) / 2;
  return m;
}

double expected_period(double rpm) { return kRate * 60 / (rpm * kFiringsPerRevolution); }

// The mean rpm heard over the samples a measurement compared: right after
// a shift the driveline winds up and the rpm swings by a few percent within
// one window, more than the moment in its middle tells.
double rpm_heard_over(const std::vector<Row>& rows, const Measured& m, long from) {
  double sum = 0;
  int n = 0;
  for (double i = double(from); i <= double(from) + kCorrelated + m.period; i += kBlock / 4.0, ++n)
    sum += rpm_at(rows, step_heard_at(i));
  return n > 0 ? sum / n : 0;
}

// How far the rpm heard moves over the samples a window starting at from
// compares, as a share of it.
double rpm_spread_over(const std::vector<Row>& rows, long from) {
  double low = 1e30, high = 0;
  for (double i = double(from); i <= double(from) + kWindow; i += kBlock / 4.0) {
    const double rpm = rpm_at(rows, step_heard_at(i));
    low = std::min(low, rpm);
    high = std::max(high, rpm);
  }
  return high > 0 ? (high - low) / high : 1;
}

// Comparing periods to a percent needs an rpm that holds to about 2 % over
// the window. Right after a shift the driveline winds up and the rpm swings
// by up to 5 % for a few steps; the window after a shift starts at the
// first block where it has settled, at most this many blocks on.
constexpr double kShiftSteadyShare = 0.02;
constexpr int kShiftSettleBlocks = 24;

// A 450 four-stroke through the gears on the player's own setup, which
// shifts by itself.
TEST(KrsimRideSound, TheNoteFollowsTheRpmThroughTheGears) {
  const long steps = 1280;
  const Recorded r = ride_recording("--flat --bike 'crf450(2013)' --stop-wheelies --at 2048,4090,0", steps);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.rows.size(), size_t(steps + 1));
  ASSERT_EQ(r.bytes.size(), size_t(steps) * kBlock * 2) << "one stereo block a step";
  const std::vector<float> left = channel_of(r.bytes, 0);
  EXPECT_EQ(left, channel_of(r.bytes, 1)) << "heard from the bike itself: in the middle";
  ASSERT_GT(rms(left), 5) << "the note is there";

  // Every sixteenth step where the engine runs, the period the rpm calls
  // for against the one measured, as a table for the eye when it fails.
  std::ostringstream table;
  table << "  step gear   rpm  spread expected measured\n";
  int measured_windows = 0, moving_windows = 0;
  double worst = 0;
  for (long from = 0; from + kWindow <= long(left.size()); from += 16 * kBlock) {
    const Measured m = period_from(left, from);
    const double step = step_heard_at(m.at);
    const double rpm = rpm_at(r.rows, step);
    if (rpm < kLowestRpm) continue;
    // How far the rpm moves over the samples compared.
    double low = rpm, high = rpm;
    for (double i = double(from); i <= double(from) + kCorrelated + m.period; i += kBlock / 4.0) {
      low = std::min(low, rpm_at(r.rows, step_heard_at(i)));
      high = std::max(high, rpm_at(r.rows, step_heard_at(i)));
    }
    const double expected = expected_period(rpm);
    char line[128];
    std::snprintf(line, sizeof line, "%6.1f %4d %6.0f %6.3f %8.1f %8.1f\n", step, r.rows[size_t(std::max(0.0, step))].gear, rpm,
                  (high - low) / rpm, expected, m.period);
    table << line;
    if ((high - low) / rpm > kSteadyRpmShare) {
      ++moving_windows;
      continue;
    }
    worst = std::max(worst, std::abs(m.period / expected - 1));
    ++measured_windows;
  }
  EXPECT_GT(measured_windows, 60) << table.str();
  EXPECT_LE(moving_windows, 3) << table.str();
  EXPECT_LT(worst, 0.02) << table.str();

  // The pitch falls at each upshift: the period heard right after the
  // shift is longer than right before it, by as much as the rpm fell.
  int upshifts = 0;
  for (size_t k = 1; k < r.rows.size(); ++k) {
    if (r.rows[k].gear <= r.rows[k - 1].gear) continue;
    ++upshifts;
    const long shift_heard = long(kLeadSamples) + (r.rows[k].step - 1) * kBlock;
    const long before_from = shift_heard - kWindow - kBlock;
    long after_from = shift_heard + kBlock;
    for (int b = 0; b < kShiftSettleBlocks && rpm_spread_over(r.rows, after_from) > kShiftSteadyShare; ++b)
      after_from += kBlock;
    const Measured before = period_from(left, before_from);
    const Measured after = period_from(left, after_from);
    const double rpm_before = rpm_heard_over(r.rows, before, before_from);
    const double rpm_after = rpm_heard_over(r.rows, after, after_from);
    SCOPED_TRACE("upshift into gear " + std::to_string(r.rows[k].gear) + " at step " + std::to_string(r.rows[k].step) +
                 ", measured from " + std::to_string((after_from - shift_heard) / kBlock) + " blocks after it");
    ASSERT_LT(rpm_after, rpm_before) << "the rpm falls";
    EXPECT_GT(after.period, before.period) << "rpm " << rpm_before << " -> " << rpm_after;
    EXPECT_NEAR(after.period / before.period, rpm_before / rpm_after, 0.01);
  }
  EXPECT_EQ(upshifts, 4) << "first to fifth";
}

// Three bikes abreast, heard from the one on the left: the same ride
// records the same samples, and the other two sound from the right.
TEST(KrsimRideSound, TheSameRideRecordsTheSameSamples) {
  const std::string args = "--flat --stop-wheelies --at 2048,4090,0 --bikes 3 --watch 0";
  const Recorded first = ride_recording(args, 256), second = ride_recording(args, 256);
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(first.bytes.size(), size_t(256) * kBlock * 2);
  EXPECT_TRUE(first.bytes == second.bytes);
  const double left = rms(channel_of(first.bytes, 0)), right = rms(channel_of(first.bytes, 1));
  EXPECT_GT(right, 1.2 * left);
}

}  // namespace

// 'krsim race --record-audio': the field's engines heard from the first
// rider, one stereo block a step, through the same readback driver; a file
// that cannot be written is refused before the race runs.
namespace {

TEST(KrsimRaceSound, RecordsTheEnginesABlockAStep) {
  TempDir dir;
  const std::string audio = dir.file("race.raw");
  const long steps = 400;
  const CommandResult r = run_command("KR_HOME='" + std::string(KR_GAME_DIR) + "' '" + krsim_path() +
                                          "' race --riders 3 --steps " + std::to_string(steps) + " --record-audio '" +
                                          audio + "'",
                                      dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("ODE messages: 0"), std::string::npos) << r.err;
  const std::string raw = slurp(audio);
  ASSERT_EQ(raw.size(), size_t(steps) * kBlock * 2) << "one stereo block a step";
  const std::vector<uint8_t> bytes(raw.begin(), raw.end());
  EXPECT_GT(rms(channel_of(bytes, 0)), 1) << "the engines are heard";

  const CommandResult bad = run_command("KR_HOME='" + std::string(KR_GAME_DIR) + "' '" + krsim_path() +
                                            "' race --riders 3 --steps 10 --record-audio '" + dir.path +
                                            "/no/such/folder/race.raw'",
                                        dir.path);
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("can't write"), std::string::npos) << bad.err;
}

std::string race_recording(int riders, long steps, const TempDir& dir, const std::string& name) {
  const std::string audio = dir.file(name);
  const CommandResult r = run_command("KR_HOME='" + std::string(KR_GAME_DIR) + "' '" + krsim_path() + "' race --riders " +
                                          std::to_string(riders) + " --steps " + std::to_string(steps) +
                                          " --record-audio '" + audio + "'",
                                      dir.path);
  EXPECT_EQ(r.status, 0) << r.err;
  return slurp(audio);
}

// Forty riders at the gate, heard from the first at one end of it: the
// field's engines sum to far more than a byte holds, most of them on the
// right. The mix is turned down instead of clipped (a clipped sample is 0
// or 255), and stays loud.
TEST(KrsimRaceSound, FortyAtTheGateDoNotClip) {
#if defined(__SANITIZE_ADDRESS__)
  const long steps = 640;  // the first 5 s, where the gate is loudest
#else
  const long steps = 2560;  // 20 s: the gate, its drop and the first turns
#endif
  TempDir dir;
  const std::string raw = race_recording(40, steps, dir, "forty.raw");
  ASSERT_EQ(raw.size(), size_t(steps) * kBlock * 2);
  const std::vector<uint8_t> bytes(raw.begin(), raw.end());
  for (int channel = 0; channel < 2; ++channel) {
    const std::vector<float> c = channel_of(bytes, channel);
    const long clipped = std::count_if(c.begin(), c.end(), [](float v) { return v == -128 || v == 127; });
    EXPECT_LE(clipped, 4) << (channel ? "right" : "left") << " channel, of " << c.size() << " samples";
  }
  EXPECT_GT(rms(channel_of(bytes, 1)), 20) << "the field is heard loud on the right";
}

// The same race, the same samples: every engine's note follows from the
// race alone.
TEST(KrsimRaceSound, TheSameRaceRecordsTheSameSamples) {
  TempDir dir;
  const std::string first = race_recording(40, 256, dir, "first.raw"), second = race_recording(40, 256, dir, "second.raw");
  ASSERT_EQ(first.size(), size_t(256) * kBlock * 2);
  EXPECT_TRUE(first == second);
}

}  // namespace
