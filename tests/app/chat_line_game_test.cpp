// The chat line in the running game, as a player uses it: the Chat key
// opens it over the race, a console command and a chat line are typed key
// by key and entered; the command takes effect, the chat line is not sent
// (no server), and the answers stand as message lines over the view with
// the chat line under them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/app/game_process.h"
#include "tests/app/key_script.h"
#include "tests/app/video_frames.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kFramesPerSecond = 32;
constexpr int kRows = 32;  // the overlays' text rows

// Pixels of a text row's left half where two frames differ plainly.
int changed_in_row(const RgbFrame& a, const RgbFrame& b, int row) {
  int n = 0;
  for (int y = row * a.height / kRows; y < (row + 1) * a.height / kRows; ++y)
    for (int x = 0; x < a.width / 2; ++x) {
      const uint8_t* p = a.at(x, y);
      const uint8_t* q = b.at(x, y);
      if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60) ++n;
    }
  return n;
}

TEST(ChatLineGame, ACommandAndAChatLineTypedOnTheChatLine) {
  TempDir scratch, xdg;
  const std::string home = xdg.path + "/Kiwi Ridge/";
  xdg.write("Kiwi Ridge/config", "video_mode=Windowed\nxres=320\nyres=240\nmessage_lines=2\n");
  KeyScript s;
  s.t = 0.5;
  const double before = s.t;
  s.press("t");  // Chat
  s.t += 0.2;
  s.type("/demobackups 3");
  s.press("enter");
  s.type("hello");
  s.press("enter");
  s.type("wip");  // left on the line
  s.t += 0.3;
  const double shown = s.t;
  s.t += 0.2;
  s.press("esc");
  const double closed = s.t + 0.2;
  const std::string script = scratch.write("chat.txt", s.text);
  char quit_after[32];
  std::snprintf(quit_after, sizeof quit_after, "%.2f", closed + 0.1);
  GameProcess g = start_game_process(scratch,
                                     {"--track", "rabbithill", "--race", "--input-script", script, "--lock-fps", "32",
                                      "--record-video", "--quit-after", quit_after, "--nosound"},
                                     {"KR_HOME=" KR_GAME_DIR, "XDG_DATA_HOME=" + xdg.path,
                                      "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "TARN_OPTIONS"});
  ASSERT_EQ(wait_for_game(g, kGamePatience), 0) << slurp(g.stderr_path);
  const std::string log = slurp(home + "lastlog.txt");
  EXPECT_NE(log.find("Now keeping 3 demo backups"), std::string::npos) << log;
  EXPECT_NE(log.find("Not connected to server"), std::string::npos) << "the chat line was not sent\n" << log;
  EXPECT_EQ(config_value(slurp(home + "config"), "demo_backups"), "3") << "the command took effect";

  std::string problem;
  const std::vector<RgbFrame> frames = frames_of(slurp(g.stdout_path), &problem);
  EXPECT_EQ(problem, "");
  const auto frame_at = [&](double t) { return static_cast<size_t>(t * kFramesPerSecond); };
  ASSERT_GT(frames.size(), frame_at(closed));
  const RgbFrame& open = frames[frame_at(shown)];
  save_frame_for_eyes(open, "chat_line_game");
  // The ride stands still while the chat line is open, so the frame
  // before it opened differs only by what the overlays drew: the two
  // answers where the set-up's notices stood, the ruler and the chat line
  // with what is being typed under them, nothing further down.
  const RgbFrame& first = frames[frame_at(before)];
  for (int row = 0; row < 4; ++row) EXPECT_GT(changed_in_row(open, first, row), 8) << "row " << row;
  for (int row = 4; row < 8; ++row) EXPECT_LT(changed_in_row(open, first, row), 3) << "row " << row;
  // Esc closes the chat line: the answers stay a while, the ruler and the
  // line go.
  const RgbFrame& after = frames[frame_at(closed)];
  for (int row = 0; row < 2; ++row) EXPECT_LT(changed_in_row(after, open, row), 3) << "row " << row << " after";
  for (int row = 2; row < 4; ++row)
    EXPECT_LT(changed_in_row(after, first, row), changed_in_row(open, first, row) / 4) << "row " << row << " after";
}

}  // namespace
