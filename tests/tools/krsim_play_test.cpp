// krsim race --record and krsim play: a race recorded on a generated track
// replays with every bike where the live race had it, seeks land where
// straight play stands, and bad arguments are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_env.h"
#include "tests/tools/krsim_support.h"

namespace {

// One CSV row of krsim race or play, by (slot, step).
struct Row {
  double x = 0, y = 0, z = 0;
  std::vector<std::string> cells;
};
using Rows = std::map<std::pair<int, int>, Row>;

Rows parse_rows(const std::string& csv) {
  Rows rows;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line.rfind("slot,step,t,x,y,z,", 0), 0u) << line;
  while (std::getline(in, line)) {
    Row r;
    std::istringstream cells(line);
    for (std::string c; std::getline(cells, c, ',');) r.cells.push_back(c);
    if (r.cells.size() != 20) {
      ADD_FAILURE() << "a row of " << r.cells.size() << " cells: " << line;
      continue;
    }
    r.x = std::strtod(r.cells[3].c_str(), nullptr);
    r.y = std::strtod(r.cells[4].c_str(), nullptr);
    r.z = std::strtod(r.cells[5].c_str(), nullptr);
    rows[{std::atoi(r.cells[0].c_str()), std::atoi(r.cells[1].c_str())}] = r;
  }
  return rows;
}

class KrsimPlay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One race for every case: six robots from the grid to some 500 steps
    // after the gate drop, every state printed as the demo records it.
    box_ = new DataSandbox;  // an empty home folder: only the shipped data counts
    unsetenv("KR_HOME");
    demo_ = box_->root.file("race.krdemo");
    CommandResult r = run_command(krsim_path() + " race --riders 6 --steps 2400 --csv --every 4 --record '" + demo_ + "'",
                                  box_->root.path);
    ASSERT_EQ(r.status, 0) << r.err;
    live_ = new Rows(parse_rows(r.out));
  }
  static void TearDownTestSuite() {
    delete live_;
    delete box_;
  }
  void SetUp() override {
    unsetenv("KR_HOME");
    ASSERT_TRUE(live_ && !live_->empty());
  }
  CommandResult krsim(const std::string& args) { return run_command(krsim_path() + " " + args, mine.path); }
  Rows play(const std::string& args) {
    CommandResult r = krsim("play '" + demo_ + "' --csv " + args);
    EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
    return parse_rows(r.out);
  }

  static DataSandbox* box_;
  static std::string demo_;
  static Rows* live_;
  TempDir mine;
};
DataSandbox* KrsimPlay::box_ = nullptr;
std::string KrsimPlay::demo_;
Rows* KrsimPlay::live_ = nullptr;

// A position is stored floored to 1024 ft / (2^24 - 1) and printed to six
// decimals (half a millionth off each way).
constexpr double kQuantum = 1024.0 / 16777215.0 + 1e-6;

TEST_F(KrsimPlay, EveryRecordedStepShowsEveryBikeWhereTheLiveRaceHadIt) {
  const Rows replay = play("--every 4");
  int moved = 0;
  for (const auto& [key, want] : *live_) {
    auto it = replay.find(key);
    ASSERT_NE(it, replay.end()) << "slot " << key.first << " step " << key.second << " not replayed";
    const Row& got = it->second;
    EXPECT_NEAR(got.x, want.x, kQuantum) << "slot " << key.first << " step " << key.second;
    EXPECT_NEAR(got.y, want.y, kQuantum) << "slot " << key.first << " step " << key.second;
    EXPECT_NEAR(got.z, want.z, kQuantum) << "slot " << key.first << " step " << key.second;
    EXPECT_EQ(got.cells[16], want.cells[16]) << "gear, slot " << key.first << " step " << key.second;
    EXPECT_EQ(got.cells[19], want.cells[19]) << "gates, slot " << key.first << " step " << key.second;
    auto start = live_->find({key.first, 0});
    if (start != live_->end() && std::hypot(want.x - start->second.x, want.z - start->second.z) > 1) ++moved;
  }
  EXPECT_EQ(replay.size(), live_->size());
  EXPECT_EQ(live_->size(), 6u * (2400 / 4 + 1));
  EXPECT_GT(moved, 0) << "the robots left the grid after the gate drop";
}

TEST_F(KrsimPlay, SeeksLandWhereStraightPlayStands) {
  const Rows straight = play("--every 1");
  struct Case {
    const char* seeks;
    int first_step;  // the step the first seek lands on
  } cases[] = {
      {"--seek 10 --seek -4", 1280},   // ahead over the gate drop and back
      {"--seek 15 --seek -15", 1920},  // and back to where it left
      {"--seek 16 --accurate-skip", 2048},
      {"--seek -3", 0},  // before the first states: stays at the start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seeks);
    const Rows seeked = play(std::string("--every 1 --steps 200 ") + c.seeks);
    ASSERT_FALSE(seeked.empty());
    EXPECT_TRUE(seeked.count({0, c.first_step}));
    for (const auto& [key, got] : seeked) {
      auto it = straight.find(key);
      ASSERT_NE(it, straight.end()) << "slot " << key.first << " step " << key.second;
      // Everything but the speed, which comes from the records around the
      // step (the same ones either way) and the time column's rounding.
      for (int k : {3, 4, 5, 8, 9, 10, 11, 12, 15, 16, 18, 19})
        EXPECT_EQ(got.cells[k], it->second.cells[k]) << "column " << k << ", slot " << key.first << " step " << key.second;
    }
  }
}

// Where each chunk of a demo's stream starts, and its step, walking the
// chain of lengths from the end of the header.
struct ChunkAt {
  size_t at;
  int step;
};
std::vector<ChunkAt> chunks_of(const std::string& bytes, size_t header_end) {
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v * 256 + static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  std::vector<ChunkAt> out;
  uint32_t last = 0;
  for (size_t at = header_end; at + 9 <= bytes.size();) {
    const uint32_t length = u32(at) ^ last;
    out.push_back({at, static_cast<int>(u32(at + 4))});
    at += 9 + length;
    last = length;
  }
  return out;
}

// The end of a header of `riders` riders: its two lines and four a rider.
size_t header_end(const std::string& bytes, int riders) {
  size_t at = 0;
  for (int line = 0; line < 2 + 4 * riders; ++line) at = bytes.find('\n', at) + 1;
  return at;
}

// What the player finds wrong with a demo is said on standard error, and
// the replay plays up to it: a file cut inside a chunk, and a chunk whose
// step leaps a thousand million steps ahead (which made the replay wait
// for it for days).
TEST_F(KrsimPlay, DamageFoundIsSaid) {
  const std::string bytes = slurp(demo_);
  const std::vector<ChunkAt> chunks = chunks_of(bytes, header_end(bytes, 6));
  ASSERT_GT(chunks.size(), 100u);
  const ChunkAt& mid = chunks[chunks.size() / 2];
  std::string leap = bytes;
  const uint32_t far = static_cast<uint32_t>(mid.step + 1000000000);
  for (int i = 0; i < 4; ++i) leap[mid.at + 4 + i] = static_cast<char>(far >> (8 * i));
  const struct {
    std::string bytes;
    const char* said;
  } cases[] = {
      {bytes.substr(0, mid.at + 20), "the file ends inside a chunk; played up to there"},
      {leap, "further ahead than the recording could have reached; played up to there"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    const std::string file = mine.write("damaged.krdemo", c.bytes);
    CommandResult r = krsim("play '" + file + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    // The clock stopped soon after the last sound states.
    const size_t clock = r.out.find("clock: step ");
    ASSERT_NE(clock, std::string::npos) << r.out;
    EXPECT_LE(std::atoi(r.out.c_str() + clock + 12), mid.step + 200) << r.out;
  }
  EXPECT_EQ(krsim("play '" + demo_ + "'").err.find("played up to there"), std::string::npos);
}

// A seek given after the replay has reached its end is still taken: a
// rewind from there plays the demo again, as it played the first time.
TEST_F(KrsimPlay, ASeekAfterTheEndIsTaken) {
  const Rows straight = play("--every 1");
  CommandResult r = krsim("play '" + demo_ + "' --csv --every 1 --seek 810 --seek -810");
  ASSERT_EQ(r.status, 0) << r.err;
  // The rows after the rewind are those of the first play, from the start
  // (the first row of slot 0 at step 0 is the one before the skip).
  const std::string rewound = "\n0,0,";
  const size_t again = r.out.find(rewound, r.out.find(rewound) + 1);
  ASSERT_NE(again, std::string::npos) << "no row after the rewind";
  const Rows after = parse_rows(r.out.substr(0, r.out.find('\n')) + r.out.substr(again));
  EXPECT_EQ(after.size(), straight.size());
  for (const auto& [key, got] : after) {
    auto it = straight.find(key);
    ASSERT_NE(it, straight.end()) << "slot " << key.first << " step " << key.second;
    for (int k : {3, 4, 5, 16, 19}) EXPECT_EQ(got.cells[k], it->second.cells[k]) << "slot " << key.first << " step " << key.second;
  }
}

TEST_F(KrsimPlay, BadArgumentsAndFilesAreRefused) {
  TempDir files;
  const std::string junk = files.write("junk.krdemo", "KR06 1 0 0 1792\nrabbithill\n");  // a header cut short
  struct Case {
    std::string args;
    const char* message;
  } cases[] = {
      {"play", "which demo?"},
      {"play '" + demo_ + "' --every 0", "--every"},
      {"play '" + demo_ + "' --seek nan", "--seek"},
      {"play '" + demo_ + "' --bogus", "unknown argument '--bogus'"},
      {"play '" + demo_ + "' '" + demo_ + "'", "one demo at a time"},
      {"play '" + files.file("missing.krdemo") + "'", "is not a demo that can be played"},
      {"play '" + junk + "'", "is not a demo that can be played"},
      {"race --csv --json", "choose one"},
      {"race --every -4", "--every"},
  };
  for (const Case& c : cases) {
    CommandResult r = krsim(c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
  }
  CommandResult help = krsim("play --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--accurate-skip"), std::string::npos);
}

}  // namespace
