#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "config/binding_capture.h"
#include "config/config_file.h"
#include "config/settings.h"
#include "platform/event_queue.h"
#include "platform/input_devices.h"
#include "platform/window.h"
#include "tests/pacing/scripted_clock.h"
#include "tests/support/sdl/virtual_stick.h"

namespace {

constexpr int kThrottleKey = TARN_KEY_BASE + 0x2D;
constexpr int kPauseKey = TARN_KEY_BASE + 0x45;

// What the loop did to the world: the frame steps it ran and the throttle
// each rider input carried.
struct World {
  bool track = true;
  bool live = true;
  int frame_steps = 0;
  std::vector<double> throttles;
  // --warp: the leader's finish, and the restarts it caused with the slot
  // each new race watched.
  bool leader_finished = false;
  std::vector<int> restarts;
  // The frame steps run before each frame was drawn, and each video frame.
  std::vector<int> shown;
  int video_frames = 0;
  // Real seconds each frame step takes: a slow machine's steps.
  double step_seconds = 0;
  ScriptedClock* clock = nullptr;
};
World* world;

struct MainLoopFixture : ::testing::Test {
  World w;
  ScriptedClock scripted;
  PacingClock clock = scripted.clock();
  LoopParts parts = idle_loop_parts();
  LoopContext context{&parts, &clock, nullptr, SitToggle()};
  App a;

  void SetUp() override {
    w = World();
    w.clock = &scripted;
    world = &w;
    clear_events();
    settings_defaults();
    control_binding(ThrottleControl).key_code = kThrottleKey;
    control_binding(PauseControl).key_code = kPauseKey;
    parts.sim.track_loaded = [] { return world->track; };
    parts.sim.slot_has_bike = [](int) { return world->live; };
    parts.sim.slot_is_live = [](int) { return world->live; };
    parts.sim.frame_step = [] {
      world->frame_steps++;
      world->clock->time += world->step_seconds;
    };
    parts.sim.set_rider_input = [](int, const RiderInput& in) { world->throttles.push_back(in.throttle); };
    parts.sim.leader_finished = [] { return world->leader_finished; };
    parts.sim.rotate_lineup = [] {
      world->leader_finished = false;
      world->restarts.push_back(world->frame_steps);
      return 7;  // the rotated lineup watches another slot
    };
    a = App();
    a.loop.menu = -1;
    a.loop.view = RiderView;
    scripted.time = 1.0;
    a.loop.frames.previous = 1.0;
  }
  void TearDown() override {
    clear_events();
    settings_defaults();
  }
  // A frame that took this long in real time.
  void frame(double seconds) {
    scripted.time += seconds;
    run_frame(a, context);
  }
  void key(int code, bool pressed, double stamp) { queue_event({code, pressed, stamp}); }
};

TEST_F(MainLoopFixture, AFrameRunsTheStepsItsTimeCallsFor) {
  frame(3 * kStep);
  EXPECT_EQ(w.frame_steps, 3);
  frame(2.5 * kStep);  // a part of a step is simulated ahead, as a whole step
  EXPECT_EQ(w.frame_steps, 6);
  frame(0.5 * kStep + 2 * kStep);  // and not again
  EXPECT_EQ(w.frame_steps, 8);
}

TEST_F(MainLoopFixture, ASlowFrameCatchesUpAtMostAnEighthOfASecond) {
  frame(0.5);
  EXPECT_EQ(w.frame_steps, 16);
  frame(10.0);
  EXPECT_EQ(w.frame_steps, 32);
  frame(kStep);
  EXPECT_EQ(w.frame_steps, 33);
}

TEST_F(MainLoopFixture, EachStepTakesTheEventsStampedUpToItsMoment) {
  // Four steps stand for the moments 1 + k/128, k = 1..4; a key pressed
  // between the second and third reaches the third step first.
  key(kThrottleKey, true, 1.0 + 2.5 * kStep);
  frame(4 * kStep);
  EXPECT_EQ(w.throttles, (std::vector<double>{0, 0, 1, 1}));
  key(kThrottleKey, false, 1.0 + 4.25 * kStep);
  frame(2 * kStep);
  EXPECT_EQ(w.throttles, (std::vector<double>{0, 0, 1, 1, 0, 0}));
}

TEST_F(MainLoopFixture, PauseHoldsTheSimulationButStillTakesKeys) {
  a.loop.paused = true;
  frame(4 * kStep);
  EXPECT_EQ(w.frame_steps, 0);
  key(kPauseKey, true, 1.0 + 5.5 * kStep);
  frame(4 * kStep);
  EXPECT_FALSE(a.loop.paused);
  EXPECT_EQ(w.frame_steps, 3) << "the steps from the key press on run";
}

TEST_F(MainLoopFixture, WithoutATrackTheTitleShowsAndNothingIsSimulated) {
  w.track = false;
  frame(8 * kStep);
  EXPECT_EQ(a.loop.view, TitleView);
  EXPECT_EQ(w.frame_steps, 0);
  w.track = true;
  frame(2 * kStep);
  EXPECT_EQ(a.loop.view, RiderView);
  EXPECT_EQ(w.frame_steps, 2);
}

TEST_F(MainLoopFixture, AnOpenMenuFreezesTheLiveRideButNotASpectatorsView) {
  a.loop.menu = 0;
  key(kThrottleKey, true, 1.0 + kStep);
  frame(4 * kStep);
  EXPECT_EQ(w.frame_steps, 0);
  EXPECT_TRUE(w.throttles.empty()) << "no input reaches the frozen bike";
  w.live = false;  // watching another rider: the race goes on under the menu
  frame(4 * kStep);
  EXPECT_EQ(w.frame_steps, 4);
}

TEST_F(MainLoopFixture, TheFrameRateDoesNotChangeHowMuchIsSimulated) {
  // Two seconds drawn at either rate (a frame quicker than a step waits for
  // the rest of it) simulate the same steps.
  for (double fps : {30.0, 144.0}) {
    SetUp();
    while (scripted.time < 3.0 - 1e-9) frame(1.0 / fps);
    EXPECT_NEAR(w.frame_steps, 256, 1) << fps << " frames a second";
  }
}

TEST_F(MainLoopFixture, WarpRunsAHundredStepsAFrameAndRestartsAFinishedRaceRotated) {
  a.options.warp = true;
  a.loop.watched_slot = 6;
  frame(kStep);
  EXPECT_EQ(w.frame_steps, 100) << "whatever time the frame took";
  EXPECT_TRUE(w.restarts.empty()) << "nobody has finished";
  w.leader_finished = true;
  frame(kStep);
  EXPECT_TRUE(w.restarts.empty()) << "the next frame draws the results";
  EXPECT_TRUE(a.loop.warp_results_drawn);
  frame(kStep);
  EXPECT_EQ(w.restarts, std::vector<int>{300}) << "once, after that frame's steps";
  EXPECT_EQ(a.loop.watched_slot, 7) << "the loop watches the slot the new race watches";
  frame(kStep);
  EXPECT_EQ(w.restarts.size(), 1u);
  EXPECT_FALSE(a.loop.warp_results_drawn);

  // Without --warp, or without a track, a finished race stays as it is.
  for (bool warp : {false, true}) {
    SetUp();
    a.options.warp = warp;
    w.track = !warp;  // warp on, but no track
    w.leader_finished = true;
    frame(kStep);
    EXPECT_TRUE(w.restarts.empty()) << warp;
  }
}

// A window that can always be drawn, without a display.
const WindowDriver& drawable_window() {
  static const WindowDriver driver = [] {
    WindowDriver d = null_window_driver();
    d.name = "drawable";
    d.begin_frame = [](int* width, int* height) {
      *width = 64;
      *height = 48;
      return true;
    };
    d.end_frame = [] { return true; };
    return d;
  }();
  return driver;
}

// With --lock-fps 32 on a fast machine each frame stands for four steps:
// frame k shows step 4k, whatever the frames really took.
TEST_F(MainLoopFixture, ALockedRateOf32ShowsEveryFourthStep) {
  set_window_driver(&drawable_window());
  a.options.lock_fps = 32;
  parts.draw.render_view = [](ViewMode, bool) { world->shown.push_back(world->frame_steps); };
  for (double took : {0.001, 0.02, 0.0, 0.03, 0.001, 0.01}) frame(took);
  EXPECT_EQ(w.shown, (std::vector<int>{0, 4, 8, 12, 16, 20}));
  EXPECT_EQ(w.frame_steps, 24);
  set_window_driver(nullptr);
}

// With a locked rate the steps do not follow the real clock: a key that
// came before a frame reaches its first step, and its release the first
// step of the frame after, whether the machine draws and steps fast
// enough to sleep out each frame or its steps take so long that the next
// frame's steps begin soon after the keys came.
TEST_F(MainLoopFixture, ALockedRateTakesTheKeysAtTheSameStepsOnAFastAndASlowMachine) {
  const struct {
    double drawing, step;  // real seconds a frame's drawing and each step take
  } machines[] = {{0.001, 0}, {0.001, 0.005}, {0.001, 0.01}, {0.03, 0.02}, {0.2, 0.1}};
  for (const auto& m : machines) {
    SCOPED_TRACE(testing::Message() << "drawing " << m.drawing << " s, steps " << m.step << " s");
    SetUp();
    a.options.lock_fps = 32;
    w.step_seconds = m.step;
    frame(m.drawing);
    // Stamped as the frame begins, as the window's pump stamps the keys a
    // script plays.
    key(kThrottleKey, true, scripted.time);
    frame(m.drawing);
    key(kThrottleKey, false, scripted.time);
    frame(m.drawing);
    EXPECT_EQ(w.throttles, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0}));
  }
}

TEST_F(MainLoopFixture, VideoIsRecordedWhileTheRaceIsShownAndNotPaused) {
  set_window_driver(&drawable_window());
  a.options.record_video = true;
  parts.draw.write_video_frame = [](FILE*, int width, int height) {
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    world->video_frames++;
  };
  struct Case {
    bool paused, track;
    int frames;
  } cases[] = {{false, true, 1}, {true, true, 0}, {false, false, 0}};
  for (const Case& c : cases) {
    w.video_frames = 0;
    w.track = c.track;
    a.loop.paused = c.paused;
    a.loop.view = RiderView;
    frame(kStep);
    EXPECT_EQ(w.video_frames, c.frames) << "paused " << c.paused << ", track " << c.track;
  }
  set_window_driver(nullptr);
}

// The ride's video leaves the menus out (they are drawn after the frame is
// written); with --record-menus every frame not paused is written as the
// player sees it, the title and the menus included.
TEST_F(MainLoopFixture, RecordMenusRecordsTheFramesAsShown) {
  set_window_driver(&drawable_window());
  a.options.record_video = true;
  static int menus_drawn;
  parts.menus.draw_menus = [](int, int) { menus_drawn++; };
  parts.draw.write_video_frame = [](FILE*, int, int) {
    world->video_frames++;
    world->shown.push_back(menus_drawn);
  };
  struct Case {
    bool as_shown, paused, track;
    int menu;
    int frames, menus_in_frame;
  } cases[] = {
      {false, false, true, 0, 1, 0},        {false, false, false, 0, 0, 0}, {true, false, true, -1, 1, 0},
      {true, true, true, 0, 0, 0},          {true, false, false, -1, 1, 0}, {true, false, false, 0, 1, 1},
      {true, false, true, kChatMenu, 1, 1},
  };
  for (const Case& c : cases) {
    a.options.record_menus = c.as_shown;
    w.video_frames = 0;
    w.shown.clear();
    menus_drawn = 0;
    w.track = c.track;
    a.loop.paused = c.paused;
    a.loop.view = RiderView;
    a.loop.menu = c.menu;
    frame(kStep);
    SCOPED_TRACE(testing::Message() << "as shown " << c.as_shown << ", paused " << c.paused << ", track " << c.track
                                    << ", menu " << c.menu);
    EXPECT_EQ(w.video_frames, c.frames);
    if (c.frames == 1) {
      EXPECT_EQ(w.shown, std::vector<int>{c.menus_in_frame});
    }
  }
  set_window_driver(nullptr);
}

// The capture of a binding as the loop runs it, with the real capture and a
// virtual stick: keys and the stick are taken a step at a time.
struct CaptureLoopFixture : MainLoopFixture {
  std::unique_ptr<VirtualStick> stick;
  int closes = 0;
  static CaptureLoopFixture* self;

  void SetUp() override {
    MainLoopFixture::SetUp();
    self = this;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    stick = std::make_unique<VirtualStick>(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 2, 2, "loop stick");
    set_input_driver(&sdl_input_driver());
    start_input();
    ASSERT_TRUE(stick->found());
    parts.capture.active = binding_capture_active;
    parts.capture.cancel = cancel_binding_capture;
    parts.capture.key = capture_key_binding;
    parts.capture.watch_axes = capture_watch_axes;
    parts.menus.window_close = [] { self->closes++; };
  }
  void TearDown() override {
    close_control_axes();
    stop_input();
    set_input_driver(nullptr);
    detach_virtual_sticks();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    MainLoopFixture::TearDown();
  }
  void move(int axis, int value) {
    stick->set(axis, value);
    SDL_JoystickUpdate();
  }
  double last_throttle() const { return w.throttles.empty() ? -1 : w.throttles.back(); }
};
CaptureLoopFixture* CaptureLoopFixture::self = nullptr;

TEST_F(CaptureLoopFixture, APushedStickBecomesTheThrottleAndRidesTheBike) {
  ControlBinding& throttle = control_binding(ThrottleControl);
  start_binding_capture(throttle, false);
  // The close button binds nothing: it ends the capture and asks whether
  // to quit; Esc keeps playing, and the capture starts again.
  key(kCloseEvent, true, 1.0 + kStep);
  frame(2 * kStep);
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(a.loop.menu, kQuitMenu);
  EXPECT_FALSE(binding_capture_active());
  EXPECT_EQ(throttle.key_code, kThrottleKey);
  key(kEscKey, true, a.loop.frames.previous);
  frame(kStep);
  EXPECT_EQ(a.loop.menu, -1);
  start_binding_capture(throttle, false);
  move(1, -20000);
  frame(kStep);
  ASSERT_FALSE(binding_capture_active());
  EXPECT_EQ(throttle.axis_name, stick->axis(1));
  EXPECT_DOUBLE_EQ(throttle.low, -0.0625);
  EXPECT_DOUBLE_EQ(throttle.high, -0.9375);
  // The stick's travel is the throttle's: none up to a sixteenth, all of
  // it from fifteen sixteenths of full scale.
  struct {
    int raw;
    double throttle;
  } cases[] = {{0, 0}, {-2048, 0}, {-16384, (0.5 - 0.0625) / 0.875}, {-30720, 1}, {-32767, 1}, {20000, 0}};
  for (const auto& c : cases) {
    move(1, c.raw);
    frame(kStep);
    EXPECT_NEAR(last_throttle(), c.throttle, 1e-9) << c.raw;
  }
  EXPECT_EQ(throttle.key_code, 0);
  key(kThrottleKey, true, a.loop.frames.previous);
  move(1, 0);
  frame(kStep);
  EXPECT_EQ(last_throttle(), 0) << "the old key no longer opens the throttle";
}

TEST_F(CaptureLoopFixture, EscDuringACaptureKeepsTheOldBindingAndLeavesTheMenuAlone) {
  ControlBinding& throttle = control_binding(ThrottleControl);
  start_binding_capture(throttle, false);
  key(kEscKey, true, 1.0 + kStep);
  frame(2 * kStep);
  EXPECT_FALSE(binding_capture_active());
  EXPECT_EQ(a.loop.menu, -1);
  EXPECT_EQ(throttle.key_code, kThrottleKey);
  EXPECT_EQ(throttle.axis, nullptr);
  move(0, 30000);
  frame(kStep);
  EXPECT_EQ(throttle.axis, nullptr) << "a stick pushed after the capture binds nothing";
  key(kThrottleKey, true, a.loop.frames.previous);
  frame(kStep);
  EXPECT_EQ(last_throttle(), 1);
}

TEST_F(CaptureLoopFixture, AKeyPressedDuringACaptureBindsItAndReachesNothingElse) {
  ControlBinding& pause = control_binding(PauseControl);
  start_binding_capture(pause, false);
  const int f12 = TARN_KEY_BASE + 0x58;
  key(kThrottleKey, true, 1.0 + kStep);  // the throttle's key: taken by the capture
  key(f12, true, 1.0 + kStep);
  frame(2 * kStep);
  EXPECT_FALSE(binding_capture_active());
  EXPECT_EQ(pause.key_code, kThrottleKey);
  EXPECT_EQ(pause.key_name, "X");
  key(f12, true, a.loop.frames.previous);
  frame(kStep);
  key(kThrottleKey, true, a.loop.frames.previous);
  frame(kStep);
  EXPECT_TRUE(a.loop.paused) << "the new pause key pauses";
}

}  // namespace
