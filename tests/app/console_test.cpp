// The console: every command run from a line as typed, with its effect and
// its message exactly; hostile arguments refused with a message and
// nothing written outside the home folder; and the chat rule.
#include "app/console.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "config/bike_setup.h"
#include "config/config_file.h"
#include "config/settings.h"
#include "camera/camera_keys.h"
#include "camera/cameras.h"
#include "session/session_sound.h"
#include "platform/messages.h"
#include "render/render_stats.h"
#include "sound/engine_params.h"
#include "tests/session/session_fixture.h"

namespace {

// Reads a setting's stored value by key, as a double or as an int, so that a row's effect can
// check what a command wrote.
double setting_number(const char* key) { return find_setting(key)->number; }
int setting_integer(const char* key) { return find_setting(key)->integer; }

// The taps a pipe gives over other parameters.
EngineParams with_pipe(EngineParams p, float length, float spread, float gain, int first, int last) {
  // p arrives by value, so only the returned copy carries the taps that set_pipe_taps derives from
  // the shape; the caller's parameters stay as they were.
  set_pipe_taps(p, PipeShape{length, spread, gain, first, last});
  return p;
}

// "hash=" and the track digest's 20 bytes in hex end the track info.
bool ends_with_hash(const std::string& info) {
  // The hash line must be the file's last line: "\nhash=" takes 6 characters, then come 40 hex
  // digits and a final newline. If "\nhash=" starts at index 100, the info must be exactly 147
  // characters long, with the digits at indices 106 to 145 and '\n' at 146.
  const size_t at = info.rfind("\nhash=");
  if (at == std::string::npos || info.size() != at + 6 + 40 + 1 || info.back() != '\n') return false;
  // Checks the 40 digit positions; the unsigned char cast keeps isxdigit defined for bytes above
  // 127.
  for (size_t i = at + 6; i < at + 46; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(info[i]))) return false;
  return true;
}
// Compares delay and gain exactly for every tap, so the console must produce the very values that
// with_pipe derives from the same numbers.
bool same_taps(const EngineParams& a, const EngineParams& b) {
  for (int i = 0; i < kPipeTaps; ++i)
    if (a.tap_delay[i] != b.tap_delay[i] || a.tap_gain[i] != b.tap_gain[i]) return false;
  return true;
}

// Each test starts from default settings and setup, a fresh App and free camera, a reset console
// and an empty message ring limited to 5 lines. SessionTest supplies the sandbox box and the
// session.
class Console : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    settings_defaults();
    setup_defaults();
    // The whole App is replaced first, so watched_slot and camera_keys have to be set after it or
    // the reset would wipe them.
    app() = App();
    app().loop.watched_slot = 0;
    app().camera_keys = CameraKeys();
    cameras().free_camera = CameraRecord();
    console_reset_for_tests();
    set_message_line_limit(5);
    clear_messages();
  }
  // The message limit and ring are global and outlive the test, so they are restored before the
  // base teardown; other tests change the limit too.
  void TearDown() override {
    set_message_line_limit(5);
    clear_messages();
    SessionTest::TearDown();
  }
  // The player in slot 0 and a robot beside him, recorded.
  void player_race() {
    // Empties every slot, then puts a human in slot 0 and a robot in slot 1; request.table points
    // at the fixture's own kinds array. record_demo makes a recording exist for the namedemo rows.
    for (int& k : kinds) k = EmptySlot;
    kinds[0] = HumanSlot;
    kinds[1] = RobotSlot;
    request.table = &kinds;
    request.track = "rabbithill";
    request.line_skill = -1;
    request.record_demo = true;
    ASSERT_TRUE(session_setup(current_session(), request));
    ASSERT_TRUE(slot_bike(0));
    // Drops the messages that the session setup showed, so they do not reach the first row's
    // expectations.
    clear_messages();
  }
  // Runs a command line; the messages it showed.
  std::vector<std::string> run(const std::string& line, int* handled) {
    // Clearing first makes recent_messages return only what this one line said.
    clear_messages();
    *handled = run_console_line(line.c_str());
    return recent_messages();
  }
  // Reads a file under the sandbox home folder, which is where writesetup and savetrackinfo are
  // expected to write.
  std::string home_file(const std::string& rel) { return slurp(box.home() + "/" + rel); }
};

using Said = std::vector<std::string>;

// Rows run in order on one session: a row may count on those before it.
TEST_F(Console, EveryCommandDoesWhatItSaysAndSaysItExactly) {
  player_race();
  // Frame histogram bucket 0 prints as 128=3 and bucket 7 as 1=1 in the fpshist row. The free
  // camera position shows up again as "{ 1.50, 2.25, -3.00 }" in listkeys.
  app().loop.frames.histogram[0] = 3;
  app().loop.frames.histogram[7] = 1;
  cameras().free_camera.position[0] = 1.5;
  cameras().free_camera.position[1] = 2.25;
  cameras().free_camera.position[2] = -3;
  // A bare "pipe" must leave the taps equal to this shape on the bike's parameters. given is what
  // "pipe 4 0.5 -0.5 2 9" must produce, and the refused pipe rows after it must leave it
  // untouched.
  const EngineParams four_stroke_default = with_pipe(*slot_engine_params(current_session(), 0), 1.75f, 0.3f, -0.75f, 0, 15);
  const EngineParams given = with_pipe(four_stroke_default, 4, 0.5f, -0.5f, 2, 9);
  // 5000 characters: namedemo answers "Name too long", while writesetup echoes only the first 60
  // characters followed by "...".
  const std::string long_name(5000, 'n');
  // handled is run_console_line's expected return value and said the exact messages; a null effect
  // skips the extra check.
  struct Row {
    std::string line;
    int handled;
    Said said;
    std::function<bool()> effect;
  };
  const Row rows[] = {
      {"savetrackinfo", 1, {"Track info saved to rabbithill.trackinfo"},
       [&] {
         // rfind(..., 0) == 0 tests for a prefix. The file must start with the directory and long
         // name, hold normallap and a gatecount equal to the track's start slot count, and end
         // with the hash line.
         const std::string info = home_file("rabbithill.trackinfo");
         return info.rfind("dir=rabbithill\nlongname=Rabbit Hill\nfirstlap=", 0) == 0 &&
                info.find("\nnormallap=") != std::string::npos &&
                info.find("\ngatecount=" + std::to_string(current_track().gates.start_slots.size()) + "\n") !=
                    std::string::npos &&
                ends_with_hash(info);
       }},
      {"renderstats", 1, {}, [] { return app().options.draw_render_stats.value_or(0) == 1; }},
      {"renderstats please", 0, {}, nullptr},
      {"togglespy", 1, {"Spy mode ON"}, [] { return setting_integer("spy") == 1; }},
      {"togglespy", 1, {"Spy mode OFF"}, [] { return setting_integer("spy") == 0; }},
      {"bbopt12", 1, {"Billboard optimization window is now 12"},
       [] { return setting_integer("billboard_optimize_lookahead") == 12; }},
      {"bbopt 7", 1, {"Billboard optimization window is now 7"},
       [] { return setting_integer("billboard_optimize_lookahead") == 7; }},
      {"bbopt 99999999999", 1, {"Usage: bbopt <steps>"},
       [] { return setting_integer("billboard_optimize_lookahead") == 7; }},
      {"pipe", 1, {"Pipe updated"}, [&] { return same_taps(*slot_engine_params(current_session(), 0), four_stroke_default); }},
      {"pipe 4 0.5 -0.5 2 9", 1, {"Pipe updated"}, [&] { return same_taps(*slot_engine_params(current_session(), 0), given); }},
      {"pipe nan", 1, {"Usage: pipe [length spread gain first last]"},
       [&] { return same_taps(*slot_engine_params(current_session(), 0), given); }},
      {"pipe 1e999", 1, {"Usage: pipe [length spread gain first last]"},
       [&] { return same_taps(*slot_engine_params(current_session(), 0), given); }},
      {"namedemo first race", 1, {"Demo name updated"},
       [] { return demo_recorder().rename_to == "@demos/first race.krdemo"; }},
      {"namedemo second.krdemo", 1, {"Demo name updated"},
       [] { return demo_recorder().rename_to == "@demos/second.krdemo"; }},
      {"namedemo ../../outside", 1, {"Refused '../../outside': not a plain file name"},
       [] { return demo_recorder().rename_to == "@demos/second.krdemo"; }},
      {"namedemo " + long_name, 1, {"Name too long"}, [] { return demo_recorder().rename_to == "@demos/second.krdemo"; }},
      {"namedemo", 1, {"Usage: namedemo <name>"}, nullptr},
      {"camangle 90 -30", 1, {"Camera aimed"},
       [] {
         const CameraRecord& c = cameras().free_camera;
         // Degrees become radians, so 90 and -30 give a yaw of pi/2 and a pitch of -pi/6. Both
         // spin rates must be zeroed so the camera stays where it was aimed.
         return std::fabs(c.yaw - M_PI / 2) < 1e-12 && std::fabs(c.pitch + M_PI / 6) < 1e-12 && c.yaw_rate == 0 &&
                c.pitch_rate == 0;
       }},
      {"camangle 5", 1, {"Usage: camangle <yaw> <pitch>"}, [] { return std::fabs(cameras().free_camera.yaw - M_PI / 2) < 1e-12; }},
      {"camangle inf 0", 1, {"Usage: camangle <yaw> <pitch>"}, nullptr},
      {"fov95", 1, {"fov set"}, [] { return setting_number("fov") == 95; }},
      {"fov 500", 1, {"fov set"}, [] { return setting_number("fov") == 170; }},
      {"fov", 1, {"Usage: fov <degrees>"}, [] { return setting_number("fov") == 170; }},
      {"fov nan", 1, {"Usage: fov <degrees>"}, [] { return setting_number("fov") == 170; }},
      {"fov 1e999", 1, {"Usage: fov <degrees>"}, [] { return setting_number("fov") == 170; }},
      {"fov 90", 1, {"fov set"}, nullptr},
      {"fpshist", 1, {"128=3 64=0 32=0 16=0 8=0 4=0 2=0 1=1 "},
       [] {
         // After printing, fpshist must also empty every bucket.
         for (unsigned n : app().loop.frames.histogram)
           if (n) return false;
         return true;
       }},
      {"forcereload", 1, {"Track will be reloaded on next restart"}, [] { return track_reload_pending(current_session()); }},
      {"writesetup mine", 1, {"Setup written"},
       [&] { return home_file("setups/mine").find("\nbrake_torque=") != std::string::npos; }},
      {"readsetup mine  ", 1, {"Setup updated"}, nullptr},
      {"readsetup nosuch", 1, {"Error reading setup"}, nullptr},
      {"readsetup", 1, {"Usage: readsetup <name>"}, nullptr},
      {"readsetup ../config", 1, {"Refused '../config': not a plain file name"}, nullptr},
      {"writesetup ../../escaped", 1, {"Refused '../../escaped': not a plain file name"},
       [&] { return !file_exists(box.home() + "/../escaped") && !file_exists(box.root.path + "/escaped"); }},
      {"writesetup /tmp/kr-console-escaped", 1, {"Refused '/tmp/kr-console-escaped': not a plain file name"},
       [] { return !file_exists("/tmp/kr-console-escaped"); }},
      {"writesetup ..", 1, {"Refused '..': not a plain file name"}, nullptr},
      {"writesetup " + long_name, 1, {"Refused '" + std::string(60, 'n') + "...': not a plain file name"}, nullptr},
      {"randdump", 1, {"Not connected to server"}, nullptr},
      {"addkey", 1, {"Keyframe added"}, [] { return app().camera_keys.keys.size() == 1 && app().camera_keys.keys[0].fov == 90; }},
      {"listkeys", 1, {"pos = { 1.50, 2.25, -3.00 }, rot = { -0.18, 0.68, 0.18, 0.68 }, time = 0.00"}, nullptr},
      {"togglekeycam", 1, {"Keycam mode ON"}, [] { return app().camera_keys.keycam; }},
      {"addkey", 1, {"Keyframe added"}, nullptr},
      {"deletekey", 1, {"Keyframe deleted"}, [] { return app().camera_keys.keys.size() == 1; }},
      {"rmkey", 1, {"Keyframe deleted"}, [] { return app().camera_keys.keys.empty(); }},
      {"addkey", 1, {"Keyframe added"}, nullptr},
      {"clearkeys", 1, {"Keyframes cleared"}, [] { return app().camera_keys.keys.empty(); }},
      {"togglekeycam", 1, {"Keycam mode OFF"}, [] { return !app().camera_keys.keycam; }},
      {"togglefps", 1, {"FPS display ON"}, [] { return setting_integer("draw_fps") == 1; }},
      {"toggletime", 1, {"Time display ON"}, [] { return setting_integer("draw_time") == 1; }},
      {"toggleping", 1, {"Ping display OFF"}, [] { return setting_integer("draw_ping") == 0; }},
      {"sendfile mine", 1, {"Not connected to server"}, nullptr},
      {"sendfilemine", 0, {}, nullptr},
      {"messagelines 3", 1, {"Maximum showing messages is now 3"}, [] { return setting_integer("message_lines") == 3; }},
      {"messagelines3", 0, {}, nullptr},
      {"messagelines -4", 1, {"Maximum showing messages is now 0"}, [] { return setting_integer("message_lines") == 0; }},
      {"messagelines 5", 1, {"Maximum showing messages is now 5"}, nullptr},
      {"demobackups 4", 1, {"Now keeping 4 demo backups"}, [] { return setting_integer("demo_backups") == 4; }},
      {"demobackups lots", 1, {"Usage: demobackups <count>"}, [] { return setting_integer("demo_backups") == 4; }},
      {"mapscale 20", 1, {"Map scale set to 8.000000"}, [] { return setting_number("map_scale") == 8; }},
      {"mapscale\t0.01", 1, {"Map scale set to 0.125000"}, [] { return setting_number("map_scale") == 0.125; }},
      {"mapscale nan", 1, {"Usage: mapscale <scale>"}, [] { return setting_number("map_scale") == 0.125; }},
      {"mapscale -1e999", 1, {"Usage: mapscale <scale>"}, [] { return setting_number("map_scale") == 0.125; }},
      {"mapscale 2", 1, {"Map scale set to 2.000000"}, nullptr},
      {"nosuchcommand", 0, {}, nullptr},
      {"", 0, {}, nullptr},
  };
  // Collects the command name of each handled row, which is the line up to its first space, tab or
  // digit. "bbopt12" and "fov95" count as bbopt and fov, and "mapscale\t0.01" counts as mapscale.
  std::set<std::string> tried;
  for (const Row& row : rows) {
    int handled = -1;
    const Said said = run(row.line, &handled);
    // Caps the text shown on a failure at 40 characters, so the long_name rows stay readable.
    const std::string shown = row.line.substr(0, 40);
    EXPECT_EQ(handled, row.handled) << shown;
    EXPECT_EQ(said, row.said) << shown;
    if (row.effect) {
      EXPECT_TRUE(row.effect()) << shown;
    }
    if (handled) tried.insert(row.line.substr(0, row.line.find_first_of(" \t0123456789")));
  }
  // Any registered command that no handled row reached fails here, so a new command needs a row;
  // listfiles alone is excused.
  for (const ConsoleCommandInfo& c : console_commands())
    EXPECT_TRUE(tried.count(c.name) || std::string(c.name) == "listfiles") << c.name << " is in no row (listfiles has its own test)";
}

TEST_F(Console, ListFilesShowsTheDataFilesWhoseLineHoldsTheText) {
  int handled = 0;
  const Said all = run("listfiles", &handled);
  EXPECT_EQ(handled, 1);
  // The filter is upper case yet must match the lower-case path, and every listed line must map a
  // name with " -> ".
  const Said some = run("listfiles RABBITHILL/TERRAIN", &handled);
  ASSERT_FALSE(some.empty());
  EXPECT_LT(some.size(), all.size());
  for (const std::string& line : some) {
    EXPECT_NE(line.find(" -> "), std::string::npos) << line;
    EXPECT_NE(line.find("rabbithill/terrain"), std::string::npos) << line;
  }
}

// Without a watched bike, a track or a recording, the commands that need
// one do nothing, or say why.
TEST_F(Console, CommandsThatNeedARaceWaitForOne) {
  // These rows run before player_race, so no bike is watched, no track is loaded and nothing is
  // recorded; each line is still handled.
  const struct {
    const char* line;
    Said said;
  } rows[] = {
      {"pipe", {}},
      {"camangle 10 10", {}},
      {"savetrackinfo", {}},
      {"namedemo mine", {"Not currently recording a demo"}},
      {"readsetup nosuch", {"Error reading setup"}},
  };
  for (const auto& row : rows) {
    int handled = 0;
    EXPECT_EQ(run(row.line, &handled), row.said) << row.line;
    EXPECT_EQ(handled, 1) << row.line;
  }
  // SetUp reset the free camera to yaw 0, so an unchanged yaw shows that "camangle 10 10" was
  // ignored.
  EXPECT_EQ(cameras().free_camera.yaw, 0) << "no bike watched: the camera is not aimed";
  player_race();
  // Even with a recording running, a time trial refuses a demo rename; the flag is cleared
  // afterwards.
  current_session().time_trial = true;
  int handled = 0;
  EXPECT_EQ(run("namedemo mine", &handled), Said{"Not currently recording a demo"}) << "not in a time trial";
  current_session().time_trial = false;
}

TEST_F(Console, ASetupWrittenReadsBackAndReachesThePlayersBike) {
  player_race();
  // Writes the file with 300, changes the item to 200, then reads it back; getting 300 again shows
  // that the read reaches the live setup items.
  find_setup_item("brake_torque")->number = 300;
  int handled = 0;
  ASSERT_EQ(run("writesetup stiff", &handled), Said{"Setup written"});
  find_setup_item("brake_torque")->number = 200;
  EXPECT_EQ(run("readsetup stiff", &handled), Said{"Setup updated"});
  EXPECT_DOUBLE_EQ(find_setup_item("brake_torque")->number, 300);
  // A broken file changes nothing, and says where it is broken.
  const double torque = find_setup_item("rear_brake_torque")->number;
  box.write_home("setups/broken", "brake_torque=nan\nno equals sign\n\x01\x02=3\nrear_brake_torque=" +
                                      std::to_string(torque + 20) + "\n");
  box.rescan();
  const Said said = run("readsetup broken", &handled);
  ASSERT_GE(said.size(), 2u);
  EXPECT_EQ(said[0], "Error reading setup");
  EXPECT_NE(said[1].find("@setups/broken:1: "), std::string::npos) << said[1];
  EXPECT_DOUBLE_EQ(find_setup_item("brake_torque")->number, 300);
  EXPECT_DOUBLE_EQ(find_setup_item("rear_brake_torque")->number, torque);
}

TEST_F(Console, ChatLinesAreCommandsOrChatNoMoreThanOneEveryTwoSeconds) {
  const struct {
    double clock;
    const char* line;
    Said said;
  } rows[] = {
      {10, "hello", {"Not connected to server"}},
      {11, "again", {"No one likes a spammer"}},
      {12, "once more", {"No one likes a spammer"}},
      {12.5, "later", {"Not connected to server"}},
      {12.5, "/togglefps", {"FPS display ON"}},
      {12.5, "\\togglefps", {"FPS display OFF"}},
      {12.5, "/nosuchcommand", {}},
      {12.5, "", {}},
  };
  for (const auto& row : rows) {
    // The rate limit reads the game clock, so it is set before each submit.
    app().loop.game_clock = row.clock;
    clear_messages();
    submit_chat_line(row.line);
    EXPECT_EQ(recent_messages(), row.said) << row.line << " at " << row.clock;
  }
}

}  // namespace
