// kr_frames turns a frame of a --record-video stream into a PNG with the
// frame's pixels, counts the frames, and says what is wrong with a stream
// it cannot read.
#include <gtest/gtest.h>

#include <string>

#include "images/image.h"
#include "tests/support/test_env.h"
#include "tests/tools/krsim_support.h"

namespace {

const std::string kFrames = std::string(KR_BINARY_DIR) + "/tools/kr_frames";

// Three 4 x 2 frames; frame k's pixels are all k * 50 + 10 in red.
std::string three_frames() {
  std::string video;
  for (int k = 0; k < 3; ++k) {
    video += "P6\n4 2\n255\n";
    // Each pixel is three bytes: red k * 50 + 10 (10, 60 or 110), green 7 and blue the pixel's
    // index 0 to 7, so the blue byte shows the pixel order.
    for (int i = 0; i < 8; ++i) video += std::string{static_cast<char>(k * 50 + 10), 7, static_cast<char>(i)};
  }
  return video;
}

TEST(KrFrames, CountsFramesAndWritesOneAsAPicture) {
  TempDir dir;
  const std::string video = dir.write("video.ppm", three_frames());
  // Paths are single-quoted for the shell; with no frame number the tool only counts frames.
  CommandResult r = run_command("'" + kFrames + "' '" + video + "'", dir.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3 frames of 4x2\n");
  r = run_command("'" + kFrames + "' '" + video + "' 1 '" + dir.file("one.png") + "'", dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  Image png;
  ASSERT_TRUE(png_read(dir.file("one.png").c_str(), png));
  EXPECT_EQ(png.width, 4);
  EXPECT_EQ(png.height, 2);
  // Red 60 is frame k = 1, so the frame argument counts from zero.
  EXPECT_EQ(png.pixels[0], 60);
  // Offset 3 * 7 + 2 is the blue byte of pixel 7, which holds 7.
  EXPECT_EQ(png.pixels[3 * 7 + 2], 7) << "the last pixel of the frame, top row first";
}

TEST(KrFrames, AStreamItCannotReadIsNamedAndNothingIsWritten) {
  TempDir dir;
  const std::string whole = three_frames();
  struct Case {
    std::string video, args, said;
  } cases[] = {
      {whole, "7", "has 3 frames; there is no frame 7"},
      {whole, "x", "'x' is no frame number"},
      {whole.substr(0, whole.size() - 5), "2", "frame 2 of"},
      {"P5\n4 2\n255\n", "0", "not a binary PPM"},
      {"P6\n4 2\n65535\n", "0", "maximum 65535"},
      {"P6\n99999999 2\n255\n", "0", "a PPM header that cannot be read"},
      {"P6\n4", "0", "a PPM header that cannot be read"},
  };
  for (const Case& c : cases) {
    // Every case overwrites the same bad.ppm, and no case may leave out.png behind; if one did,
    // the later cases' checks would fail as well.
    const std::string video = dir.write("bad.ppm", c.video);
    CommandResult r = run_command("'" + kFrames + "' '" + video + "' " + c.args + " '" + dir.file("out.png") + "'",
                                  dir.path);
    EXPECT_EQ(r.status, 1) << c.said;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(dir.file("out.png"))) << c.said;
  }
  // A path that was never written.
  CommandResult r = run_command("'" + kFrames + "' '" + dir.file("missing.ppm") + "'", dir.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("can't open"), std::string::npos);
}

}  // namespace
