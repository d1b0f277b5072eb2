/*
 * Checks how dispatch_event routes key, pointer and close events, how fix_view_mode corrects the
 * view, and how the event queue orders events. Each test builds a LoopParts from fake_parts, whose
 * callbacks read answers from a FakeWorld and count the requests made of it. The tests press and
 * release codes through the fixture and then check the LoopState, the ControlState values and the
 * fake's counters. The callbacks capture nothing and reach the fake only through the global world
 * pointer, so SetUp must point it at the fixture's fake before any event is dispatched.
 */
#include "app/event_dispatch.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "platform/window.h"

namespace {

// The world as the dispatch sees it, with counters of what it asked for.
struct FakeWorld {
  bool track = true;
  bool has_bike = true;
  bool live = true;
  bool connected = false;
  bool warmup = false;
  int cameras = 2;
  bool capturing = false;
  int captured_key = 0;
  int cancels = 0;
  int menu_keys = 0;
  bool menu_frees_track = false;
  bool editor_takes = false;
  int frame_steps = 0;
  double seek = 0;
  int screenshots = 0;
  int left_editor = 0;
  int closes = 0;
  int camera = 0;  // the track camera shown
  int opening_key = 0;  // a key that makes the menu open another
  int opens = 0;
};
// Set by SetUp; the callbacks only dereference it when they are called, so building parts before
// SetUp runs does no harm.
FakeWorld* world;

LoopParts fake_parts() {
  // idle_loop_parts fills every part these lines do not replace.
  LoopParts p = idle_loop_parts();
  p.sim.track_loaded = [] { return world->track; };
  p.sim.slot_has_bike = [](int) { return world->has_bike; };
  p.sim.slot_is_live = [](int) { return world->live; };
  p.net.connected = [] { return world->connected; };
  p.net.warmup = [] { return world->warmup; };
  p.sim.track_camera_count = [] { return world->cameras; };
  p.sim.select_track_camera = [](int camera) { world->camera = camera; };
  p.capture.active = [] { return world->capturing; };
  p.capture.cancel = [] { world->cancels++; world->capturing = false; };
  // A captured key also ends the capture, so exactly one press is taken.
  p.capture.key = [](int code) { world->captured_key = code; world->capturing = false; return true; };
  // Counts each menu key, drops the track when menu_frees_track is set, and switches *menu to
  // opens only for opening_key.
  p.menus.menu_key = [](int* menu, int*, int code, int, int) {
    world->menu_keys++;
    if (world->menu_frees_track) world->track = false;
    if (code == world->opening_key) *menu = world->opens;
  };
  p.editor.key = [](int, bool) { return world->editor_takes; };
  p.sim.frame_step = [] { world->frame_steps++; };
  // Seeks add up, so a test checks the net sum of several rewinds and skips.
  p.sim.seek_demo = [](double s) { world->seek += s; };
  // Slot 5 with direction +1 gives slot 6, which is what the bike-watching test expects.
  p.sim.neighbour_slot = [](int slot, int direction) { return slot + direction; };
  p.draw.take_screenshot = [] { world->screenshots++; };
  p.editor.leave = [] { world->left_editor++; };
  p.menus.window_close = [] { world->closes++; };
  return p;
}

struct DispatchFixture : ::testing::Test {
  FakeWorld fake;
  LoopParts parts = fake_parts();
  LoopState loop;
  CommandLine options;
  ControlState controls[kPlayerControlCount];

  void SetUp() override {
    // Must run before any event, since every callback goes through world.
    world = &fake;
    // Menu -1 means no menu is open; watched slot 5 gives the bike switches room to move both
    // ways.
    loop.menu = -1;
    loop.watched_slot = 5;
    // Each control gets its own code, so a press matches a single binding; ThrottleControl's code
    // is the one the analog test presses directly.
    controls[PauseControl].key_code = 0x1045;
    controls[StepControl].key_code = 0x1034;
    controls[ChatControl].key_code = 0x1014;
    controls[RewindControl].key_code = 0x102B;
    controls[SkipControl].key_code = 0x1035;
    controls[PreviousBikeControl].key_code = 0x101A;
    controls[NextBikeControl].key_code = 0x101B;
    controls[ScreenshotControl].key_code = 0x101F;
    controls[ThrottleControl].key_code = 0x102D;
  }
  // Events carry a stamp of 0, since dispatch_event does not queue them.
  void press(int code) { dispatch_event(loop, options, parts, controls, {code, true, 0}); }
  void release(int code) { dispatch_event(loop, options, parts, controls, {code, false, 0}); }
};

TEST_F(DispatchFixture, EscOpensAndClosesTheMainMenu) {
  press(kEscKey);
  EXPECT_EQ(loop.menu, 0);
  // Closing the menu must also reset the item to 0.
  loop.menu_item = 3;
  press(kEscKey);
  EXPECT_EQ(loop.menu, -1);
  EXPECT_EQ(loop.menu_item, 0);
  release(kEscKey);
  EXPECT_EQ(loop.menu, -1);
}

TEST_F(DispatchFixture, MenuTakesPressesAndFallsBackToTitleWhenTrackIsGone) {
  loop.menu = 0;
  press(controls[PauseControl].key_code);
  EXPECT_EQ(fake.menu_keys, 1);
  EXPECT_FALSE(loop.paused) << "global keys are the menu's while it is open";
  // The next key the menu takes unloads the track, and dispatch must then fall back to the title
  // view.
  fake.menu_frees_track = true;
  press('x');
  EXPECT_EQ(loop.view, TitleView);
}

TEST_F(DispatchFixture, AnalogKeysWorkEvenUnderAMenu) {
  loop.menu = 0;
  press(0x102D);
  EXPECT_EQ(controls[ThrottleControl].value, 1);
  release(0x102D);
  EXPECT_EQ(controls[ThrottleControl].value, 0);
}

TEST_F(DispatchFixture, CaptureTakesTheNextKeyOrEsc) {
  fake.capturing = true;
  press(kEscKey);
  EXPECT_EQ(fake.cancels, 1);
  EXPECT_EQ(loop.menu, -1) << "esc only cancels the capture";
  fake.capturing = true;
  // A release is not captured; only the press that follows is.
  release(0x1010);
  EXPECT_EQ(fake.captured_key, 0);
  press(0x1010);
  EXPECT_EQ(fake.captured_key, 0x1010);
}

TEST_F(DispatchFixture, PauseStepAndTab) {
  press(controls[StepControl].key_code);
  EXPECT_EQ(fake.frame_steps, 0) << "step only while paused";
  press(controls[PauseControl].key_code);
  EXPECT_TRUE(loop.paused);
  press(controls[StepControl].key_code);
  EXPECT_EQ(fake.frame_steps, 1);
  // With a server connected, the pause key leaves the loop paused.
  fake.connected = true;
  press(controls[PauseControl].key_code);
  EXPECT_TRUE(loop.paused) << "no pausing a server's race";

  // Starting from the default view, Tab cycles through orbit, track and rider.
  press(kTabCharacter);
  EXPECT_EQ(loop.view, OrbitCamera);
  press(kTabCharacter);
  EXPECT_EQ(loop.view, TrackCamera);
  press(kTabCharacter);
  EXPECT_EQ(loop.view, RiderView);
}

TEST_F(DispatchFixture, TabThroughTheEditorSettlesTheBikes) {
  // With the editor enabled, Tab passes through the editor view, and leaving it calls editor.leave
  // once.
  options.editor = true;
  press(kTabCharacter);
  EXPECT_EQ(loop.view, EditorView);
  press(kTabCharacter);
  EXPECT_EQ(loop.view, OrbitCamera);
  EXPECT_EQ(fake.left_editor, 1);
}

TEST_F(DispatchFixture, EditorTakesKeysFirst) {
  loop.view = EditorView;
  // The editor takes the Tab, and the chat key never opens chat while the editor view is shown.
  fake.editor_takes = true;
  press(kTabCharacter);
  EXPECT_EQ(loop.view, EditorView);
  press(controls[ChatControl].key_code);
  EXPECT_EQ(loop.menu, -1) << "no chat in the editor";
}

TEST_F(DispatchFixture, ChatOpensAndTitleIgnoresTheRest) {
  loop.view = TitleView;
  press(controls[PauseControl].key_code);
  press(kTabCharacter);
  EXPECT_FALSE(loop.paused);
  EXPECT_EQ(loop.view, TitleView);
  press(controls[ChatControl].key_code);
  EXPECT_EQ(loop.menu, kChatMenu);
}

TEST_F(DispatchFixture, DigitsPickTrackCameras) {
  // Digit n picks camera n-1, clamped to the last of the 2 cameras, so '3' gives 1; '0' gives -1,
  // the free camera.
  press('1');
  EXPECT_EQ(fake.camera, 0);
  press('3');
  EXPECT_EQ(fake.camera, 1) << "past the last camera: the last";
  press('0');
  EXPECT_EQ(fake.camera, -1) << "the free camera";
  EXPECT_EQ(track_camera_for_digit(4, 0), -1) << "no track cameras: the free camera";
}

TEST_F(DispatchFixture, WatchingOtherBikesIsRefusedWhileRiding) {
  // A live rider cannot watch another bike, but the spy setting allows it. With the rider no
  // longer live, the previous-bike key works without spy and brings 6 back to 5.
  press(controls[NextBikeControl].key_code);
  EXPECT_EQ(loop.watched_slot, 5);
  find_setting("spy")->integer = 1;  // the spectator's setting
  press(controls[NextBikeControl].key_code);
  EXPECT_EQ(loop.watched_slot, 6);
  find_setting("spy")->integer = 0;
  fake.live = false;
  press(controls[PreviousBikeControl].key_code);
  EXPECT_EQ(loop.watched_slot, 5);
}

TEST_F(DispatchFixture, SeekScreenshotAndPointer) {
  press(controls[RewindControl].key_code);
  press(controls[SkipControl].key_code);
  press(controls[SkipControl].key_code);
  EXPECT_EQ(fake.seek, 1);
  press(controls[ScreenshotControl].key_code);
  // The screenshot is only requested here; no screenshot is taken during dispatch. In the editor
  // view the key requests nothing.
  EXPECT_TRUE(loop.screenshot_requested) << "saved when the next frame is drawn";
  EXPECT_EQ(fake.screenshots, 0);
  loop.screenshot_requested = false;
  loop.view = EditorView;
  press(controls[ScreenshotControl].key_code);
  EXPECT_FALSE(loop.screenshot_requested);
  press(kPointerLeftButton);
  EXPECT_TRUE(loop.pointer_drag);
  release(kPointerLeftButton);
  EXPECT_FALSE(loop.pointer_drag);
}

// The close button asks whether to quit whatever is open, and is never
// taken as a key: not by a binding being captured, a menu or the editor.
// A second press, with the question open, quits.
TEST_F(DispatchFixture, TheCloseButtonAsksToQuitAndASecondPressQuits) {
  struct Case {
    const char* state;
    int menu;
    bool capturing;
    ViewMode view;
  } cases[] = {{"riding", -1, false, RiderView},
               {"a menu open", 0, false, RiderView},
               {"capturing a binding", 3, true, RiderView},
               {"the title", -1, false, TitleView},
               {"the editor", -1, false, EditorView}};
  for (const Case& c : cases) {
    // Each case starts from a fresh fake. editor_takes is true, so the editor would swallow the
    // close event if it were offered.
    fake = FakeWorld();
    fake.capturing = c.capturing;
    fake.editor_takes = true;
    loop.menu = c.menu;
    loop.view = c.view;
    press(kCloseEvent);
    EXPECT_EQ(fake.closes, 0) << c.state;
    EXPECT_EQ(loop.menu, kQuitMenu) << c.state;
    EXPECT_FALSE(fake.capturing) << c.state << ": the capture ends";
    release(kCloseEvent);
    // The second press, with the quit menu open, calls window_close.
    press(kCloseEvent);
    EXPECT_EQ(fake.closes, 1) << c.state;
    EXPECT_EQ(fake.captured_key, 0) << c.state;
    EXPECT_EQ(fake.menu_keys, 0) << c.state;
    release(kCloseEvent);
    EXPECT_EQ(fake.closes, 1) << c.state << ": it has no release";
  }
}

// The Enter that opens a menu must not also act in it: once the open menu
// changed, the menus take no more keys until the next frame.
TEST_F(DispatchFixture, AMenuThatChangedTakesNoMoreKeysThatFrame) {
  loop.menu = 0;
  // Code 0x101C switches the menu to the quit menu and sets menu_changed. The typed 13 of that
  // same press must then reach no menu.
  fake.opening_key = 0x101C;
  fake.opens = kQuitMenu;
  press(0x101C);
  EXPECT_EQ(loop.menu, kQuitMenu);
  EXPECT_TRUE(loop.menu_changed);
  press(13);
  EXPECT_EQ(fake.menu_keys, 1) << "the typed Enter of the same press is not an answer";
  loop.menu_changed = false;  // the next frame
  press('y');
  EXPECT_EQ(fake.menu_keys, 2);
}

TEST_F(DispatchFixture, ViewFixUps) {
  loop.view = TitleView;
  // A loaded track moves the title to the rider view, a live rider moves a track camera to the
  // rider view, and orbit stays. Without a bike the view falls to the track camera, and without a
  // track to the title.
  fix_view_mode(loop, parts);
  EXPECT_EQ(loop.view, RiderView) << "a loaded track leaves the title";
  loop.view = TrackCamera;
  fix_view_mode(loop, parts);
  EXPECT_EQ(loop.view, RiderView) << "a live rider is ridden";
  loop.view = OrbitCamera;
  fix_view_mode(loop, parts);
  EXPECT_EQ(loop.view, OrbitCamera);
  fake.has_bike = false;
  fake.live = false;
  fix_view_mode(loop, parts);
  EXPECT_EQ(loop.view, TrackCamera);
  fake.track = false;
  fix_view_mode(loop, parts);
  EXPECT_EQ(loop.view, TitleView);
}

TEST(EventQueue, KeepsStampOrderAndDropsWhenFull) {
  // Events come out by stamp: nothing is due until 0.5, and the stamp-1.0 event comes first. The
  // queue accepts kEventQueueSize events and refuses the next.
  clear_events();
  queue_event({1, true, 2.0});
  queue_event({2, true, 1.0});
  queue_event({3, true, 2.0});
  InputEvent e;
  EXPECT_FALSE(next_event_until(0.5, &e));
  ASSERT_TRUE(next_event_until(1.0, &e));
  EXPECT_EQ(e.code, 2);
  ASSERT_TRUE(next_event(&e));
  EXPECT_EQ(e.code, 1);
  ASSERT_TRUE(next_event(&e));
  EXPECT_EQ(e.code, 3) << "equal stamps keep their arrival order";
  EXPECT_FALSE(next_event(&e));
  for (int i = 0; i < kEventQueueSize; ++i) EXPECT_TRUE(queue_event({i, true, 0}));
  EXPECT_FALSE(queue_event({999, true, 0}));
  clear_events();
}

}  // namespace
