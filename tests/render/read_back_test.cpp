// Reading the frame back: rows come out in the right order for each user
// (GL's bottom-first, the video's and the PNG's top-first) with the right
// colours.
#include "render/read_back.h"

#include <gtest/gtest.h>

#include <string>

#include "images/image.h"
#include "render/gl_api.h"
#include "tests/support/gl/gl_window.h"
#include "tests/support/test_env.h"

namespace {

// Red over the top quarter, blue elsewhere, a green pixel at the top left.
void draw_marked_frame(int width, int height) {
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, height - height / 4, width, height / 4);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(0, height - 1, 1, 1);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

// An odd width: rows of 3-byte pixels are not a multiple of 4 bytes.
constexpr int kWidth = 37, kHeight = 24;

TEST(ReadBack, RowsComeTopFirstWhereTheUserWantsThem) {
  GlTestWindow window(kWidth, kHeight);
  ASSERT_TRUE(window.ok()) << window.why();
  draw_marked_frame(kWidth, kHeight);
  RgbFrame f = window.read();
  ASSERT_EQ(f.rgb.size(), static_cast<size_t>(kWidth * kHeight * 3));
  save_frame_for_eyes(f, "read_back");
  const uint8_t* corner = f.at(0, 0);
  EXPECT_EQ(corner[1], 255) << "the top-left pixel is green";
  EXPECT_EQ(f.count_near(0, 255, 0), 1);
  EXPECT_EQ(f.count_near(255, 0, 0), kWidth * kHeight / 4 - 1);
  EXPECT_EQ(f.count_near(0, 0, 255), kWidth * (kHeight - kHeight / 4));
  MeanColour bottom = f.mean(0, kHeight - 1, kWidth, kHeight);
  EXPECT_EQ(bottom.blue, 255);
  EXPECT_TRUE(read_frame_rgb(0, 10).empty());
}

TEST(ReadBack, AVideoFrameIsAP6ImageTopRowFirst) {
  GlTestWindow window(kWidth, kHeight);
  ASSERT_TRUE(window.ok()) << window.why();
  draw_marked_frame(kWidth, kHeight);
  TempDir dir;
  std::string path = dir.file("frame.ppm");
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(out);
  ASSERT_TRUE(write_ppm_frame(out, kWidth, kHeight));
  std::fclose(out);
  std::string bytes = slurp(path);
  const std::string header = "P6\n37 24\n255\n";
  ASSERT_EQ(bytes.size(), header.size() + kWidth * kHeight * 3);
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  RgbFrame f = window.read();
  EXPECT_EQ(bytes.substr(header.size()), std::string(f.rgb.begin(), f.rgb.end()));
}

TEST(ReadBack, ASavedPngReadsBackWithTheFramesPixels) {
  DataSandbox sandbox;
  GlTestWindow window(kWidth, kHeight);
  ASSERT_TRUE(window.ok()) << window.why();
  draw_marked_frame(kWidth, kHeight);
  ASSERT_TRUE(save_frame_png("@shot.png", kWidth, kHeight));
  Image png;
  ASSERT_TRUE(png_read((sandbox.home() + "/shot.png").c_str(), png));
  EXPECT_EQ(png.width, kWidth);
  EXPECT_EQ(png.height, kHeight);
  EXPECT_EQ(png.channels, 3);
  RgbFrame f = window.read();
  EXPECT_EQ(png.pixels, f.rgb);
}

}  // namespace
