// krsim track: the summary of a loaded track, and the loader's messages
// when it does not load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/hostile_files.h"
#include "tests/support/test_env.h"
#include "tests/tools/krsim_support.h"

namespace {

// Each test gets its own sandbox and scratch folder, and krsim always runs with the scratch folder
// as its working directory, so any files the binary writes stay out of the sandboxed home.
struct KrsimTrack : ::testing::Test {
  DataSandbox box;  // an empty home folder, so only the shipped data counts
  TempDir scratch;
  void SetUp() override { unsetenv("KR_HOME"); }  // krsim finds the data beside the game
  CommandResult krsim(const std::string& args) { return run_command(krsim_path() + " " + args, scratch.path); }
};

TEST_F(KrsimTrack, SummarisesTheShippedTracks) {
  for (const char* name : {"rabbithill", "gullyrun"}) {
    CommandResult r = krsim(std::string("track ") + name);
    EXPECT_EQ(r.status, 0) << name << "\n" << r.err;
    for (const char* part : {"track: ", "ground: 1024 x 1024 ft", "tiles: ", "gates: 40 start slots", "statues: ",
                             "cameras: ", "digest: "}) {
      EXPECT_NE(r.out.find(part), std::string::npos) << name << " lacks '" << part << "'\n" << r.out;
    }
    size_t digest = r.out.find("digest: ");
    ASSERT_NE(digest, std::string::npos);
    // `digest + 8` skips the "digest: " label, and find_first_not_of must return exactly 40. That
    // means 40 lowercase hex digits followed by some other character such as the newline. A digest
    // ending the output with nothing after it would give npos and fail, as would one of 39 or 41
    // digits.
    EXPECT_EQ(r.out.substr(digest + 8).find_first_not_of("0123456789abcdef"), 40u) << "40 hex digits";
  }
}

TEST_F(KrsimTrack, ATrackThatDoesNotLoadGivesTheLoadersMessages) {
  // Both files are written over an otherwise empty home, so each track folder holds only a height
  // field and loading stops there with the loader's own message.
  box.write_home("broken/terrain.hf", "2 4 0\n");  // a header short of a number
  box.write_home("toobig/terrain.hf", "12 2 0 10:");
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"track nothere", "Can't open '@nothere/terrain.hf'"},
      {"track broken", "Bad height field parameters"},
      {"track toobig", "Bad height field parameters"},
  };
  // A track that fails to load must exit 1, name the reason on standard error, and print no
  // partial summary on standard output.
  for (const Case& c : cases) {
    CommandResult r = krsim(c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
}

// A shipped track with one hostile file in it, in the home folder.
TEST_F(KrsimTrack, ATrackHoldingAHostileFileIsRefusedWithTheLoadersMessage) {
  struct Case {
    const char* file;  // written over the shipped file
    std::string content;
    const char* dropped;  // a shipped file taken away, or null
    const char* message;
  } cases[] = {
      {"terrain.png", png_with_huge_text_chunk(), nullptr, "Refused '@hostile/terrain.png': PNG chunk of 2147483647 bytes"},
      {"terrain.png", png_of_huge_image(), nullptr, "PNG data too short for 16384 x 4096 pixels"},
      {"shadingx2.ppm", ppm_of_huge_image(), nullptr, "Error reading shading"},
      // The console's short words, and the reader's reason after them.
      {"shadingx2.ppm", "P6\n1024 1024\n255\nshort", nullptr, "Error reading shading\nthe last error: Truncated PPM data"},
      {"statues", "[ 300 0 300 ] 0 @haybale.jm @haybale.png /dev/zero\n", nullptr, "Refused '/dev/zero': not a data file"},
      {"tileinfo", "texture /dev/zero\naddtile\n", nullptr, "Refused '/dev/zero': not a data file"},
      {"decals", "[ 10 10 ] 0 4 1 /dev/zero\n", nullptr, "Refused '/dev/zero': not a data file"},
      {"statues.gz", statues_gz_of_a_gigabyte(), "statues", "Refused '@hostile/statues': larger than 4 MiB"},
      {"terrain.hf", height_field_of_infinite_range(), nullptr, "Bad height field parameters"},
  };
  // Every case rebuilds the track from the shipped Rabbit Hill, so no hostile file from an earlier
  // case is still there when the next one runs.
  const std::filesystem::path track = box.home() + "/hostile";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::filesystem::remove_all(track);
    std::filesystem::copy(std::string(KR_GAME_DIR) + "/rabbithill", track);
    // The statues.gz case takes away the plain statues file, so the compressed copy is the one
    // left for the loader to read.
    if (c.dropped) std::filesystem::remove(track / c.dropped);
    // The hostile content replaces the shipped file of the same name, leaving the rest of the
    // track intact, so any refusal comes from that one file.
    box.write_home(std::string("hostile/") + c.file, c.content);
    CommandResult r = krsim("track hostile");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

TEST_F(KrsimTrack, BadArgumentsAreRefusedWithExitOne) {
  // The cases are no verb, an unknown verb, track without a name, an unknown option and two names;
  // each one only has to exit 1 with some text on standard error.
  for (const char* args : {"", "nosuchverb", "track", "track --bogus", "track a b"}) {
    CommandResult r = krsim(args);
    EXPECT_EQ(r.status, 1) << "'" << args << "'";
    EXPECT_FALSE(r.err.empty()) << "'" << args << "'";
  }
  CommandResult help = krsim("track --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: krsim track NAME"), std::string::npos);
  EXPECT_EQ(krsim("--help").status, 0);
}

}  // namespace

namespace {
// The headless runner carries the simulation stack only.
TEST(KrsimLinks, NeitherSdlNorGl) {
  TempDir scratch;
  // These are plain substring searches on the ldd listing, so "libGL" also catches any library
  // whose name starts with it, such as libGLX or libGLU.
  CommandResult r = run_command("ldd " + krsim_path(), scratch.path);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("libSDL2"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("libGL"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("libOpenGL"), std::string::npos) << r.out;
}
}  // namespace
