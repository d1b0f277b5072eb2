// Resolving bindings and capturing new ones, on SDL's virtual sticks found
// by the SDL input driver's roll call (no window: the sticks' state is
// brought in by SDL's joystick update).
#include "config/binding_capture.h"

#include <gtest/gtest.h>

#include <memory>

#include "config/config_file.h"
#include "config/settings.h"
#include "platform/input_devices.h"
#include "platform/window.h"
#include "tests/support/sdl/virtual_stick.h"

namespace {

// Uses two virtual sticks: one with two axes, both centred, and a one-axis lever held at full
// travel. The binding under test starts as the key x.
struct CaptureFixture : ::testing::Test {
  std::unique_ptr<VirtualStick> stick, resting;
  ControlBinding binding;

  void SetUp() override {
    // Only the joystick subsystem is started, and SDL leaves the process's signal handling alone.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    settings_defaults();
    stick = std::make_unique<VirtualStick>(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 2, 4, "centred stick");
    resting = std::make_unique<VirtualStick>(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 1, 0, "throttle lever");
    ASSERT_GE(resting->index, 0) << SDL_GetError();
    // The driver is set before start_input, so its roll call can see both sticks.
    set_input_driver(&sdl_input_driver());
    start_input();  // the roll call finds both
    ASSERT_TRUE(stick->found());
    ASSERT_TRUE(resting->found());
    // The lever rests at full travel, as a throttle lever or a trigger
    // read raw does.
    resting->set(0, 32767);
    // SDL_JoystickUpdate brings the lever's new position into SDL's joystick state before anything
    // reads it.
    SDL_JoystickUpdate();
    binding_from_text(binding, "(k)x");
    resolve_binding(binding);
  }
  // Every axis handle is closed, by cancelling the capture and closing the binding's and the
  // controls' axes, before input stops and the sticks are detached. Settings then go back to their
  // defaults for the next test.
  void TearDown() override {
    cancel_binding_capture();
    close_axis(binding.axis);
    binding.axis = nullptr;
    close_control_axes();
    stop_input();
    set_input_driver(nullptr);
    detach_virtual_sticks();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    settings_defaults();
  }
  // Each move is followed by an update, because the capture reads SDL's state, not the stick.
  void move(VirtualStick& s, int axis, int value) {
    s.set(axis, value);
    SDL_JoystickUpdate();
  }
};

TEST_F(CaptureFixture, APushedStickBindsInTheDirectionItWasPushed) {
  ASSERT_EQ(binding.key_code, 0x102D);
  start_binding_capture(binding, true);
  EXPECT_FALSE(capture_watch_axes()) << "nothing moved yet";
  move(*stick, 1, 12000);  // a little past a third: not yet
  EXPECT_FALSE(capture_watch_axes());
  // -20000 is about 61% of full travel, far enough for the capture to take it.
  move(*stick, 1, -20000);
  EXPECT_TRUE(capture_watch_axes());
  EXPECT_FALSE(binding_capture_active());
  EXPECT_EQ(binding.key_name, "");
  EXPECT_EQ(binding.key_code, 0);
  EXPECT_EQ(binding.axis_name, stick->axis(1));
  ASSERT_NE(binding.axis, nullptr) << "the candidate's handle is kept";
  // The range takes the sign of the push: a negative push gives a low of -0.0625 and a high of
  // -0.9375.
  EXPECT_DOUBLE_EQ(binding.low, -0.0625);
  EXPECT_DOUBLE_EQ(binding.high, -0.9375);
  // The axis form prints both ends with six decimals in brackets before the axis name, in place of
  // the (k) key form.
  EXPECT_EQ(binding_to_text("throttle_key", binding), "throttle_key=(-0.062500,-0.937500)" + stick->axis(1) + "\n");
  EXPECT_EQ(read_axis(binding.axis), -20000);
  // Read again from its text, the binding opens the same axis.
  ControlBinding again;
  // With the key k, the text begins with k=, which substr(2) drops to leave only the value.
  binding_from_text(again, binding_to_text("k", binding).substr(2).c_str());
  again.axis_name.pop_back();  // the line's end
  resolve_binding(again);
  EXPECT_EQ(read_axis(again.axis), -20000);
  close_axis(again.axis);
}

TEST_F(CaptureFixture, TheLargestDeflectionWinsAndAPositivePushGivesAPositiveRange) {
  start_binding_capture(binding, false);
  // Both axes move in one update; axis 1 at 30000 beats axis 0 at 17000.
  stick->set(0, 17000);
  stick->set(1, 30000);
  SDL_JoystickUpdate();
  ASSERT_TRUE(capture_watch_axes());
  EXPECT_EQ(binding.axis_name, stick->axis(1));
  EXPECT_DOUBLE_EQ(binding.low, 0.0625);
  EXPECT_DOUBLE_EQ(binding.high, 0.9375);
}

TEST_F(CaptureFixture, AStickRestingAtFullDeflectionIsIgnored) {
  start_binding_capture(binding, true);
  // The lever at full travel would be the largest deflection of all.
  EXPECT_FALSE(capture_watch_axes());
  // Swinging the lever to its other end still does not bind it: an axis found deflected when the
  // capture began stays out of it.
  move(*resting, 0, -32768);
  EXPECT_FALSE(capture_watch_axes()) << "left out for the whole capture";
  EXPECT_TRUE(binding_capture_active());
  // A stick resting at centre still binds once it moves.
  move(*stick, 0, 25000);
  EXPECT_TRUE(capture_watch_axes());
  EXPECT_EQ(binding.axis_name, stick->axis(0));
}

TEST_F(CaptureFixture, CancellingKeepsTheOldBindingAndClosesTheCandidates) {
  InputDevice* device = find_input_device(stick->device.c_str());
  ASSERT_NE(device, nullptr);
  start_binding_capture(binding, false);
  EXPECT_EQ(device->open_count, 2) << "its two axes are candidates";
  // Cancelling closes both candidate handles and leaves the binding as it was, with no axis.
  cancel_binding_capture();
  EXPECT_EQ(device->open_count, 0);
  move(*stick, 0, 30000);
  EXPECT_FALSE(capture_watch_axes()) << "no capture runs";
  EXPECT_EQ(binding.key_name, "x");
  EXPECT_EQ(binding.key_code, 0x102D);
  EXPECT_EQ(binding.axis, nullptr);
}

TEST_F(CaptureFixture, KeysWithANameBindAndTheCloseButtonNever) {
  start_binding_capture(binding, false);
  // The close button and a plain typed character are refused without ending the capture.
  EXPECT_FALSE(capture_key_binding(kCloseEvent));
  EXPECT_FALSE(capture_key_binding('q')) << "a typed character has no key name";
  EXPECT_TRUE(binding_capture_active());
  EXPECT_EQ(binding.key_name, "x");
  // A stick button has a key name built from the device name, so it binds as a key.
  const int button = key_code_of_name((stick->device + " button 3").c_str());
  ASSERT_NE(button, 0);
  EXPECT_TRUE(capture_key_binding(button));
  EXPECT_EQ(binding.key_name, stick->device + " button 3");
  EXPECT_EQ(binding.key_code, button);
  EXPECT_FALSE(binding_capture_active());
}

TEST_F(CaptureFixture, AKeyReplacesABoundAxisAndClosesIt) {
  binding_from_text(binding, ("(0.0625,0.9375)" + stick->axis(0)).c_str());
  resolve_binding(binding);
  ASSERT_NE(binding.axis, nullptr);
  InputDevice* device = find_input_device(stick->device.c_str());
  start_binding_capture(binding, false);
  // Binding a key clears the axis name and closes the old handle, so the device's open count falls
  // to zero.
  EXPECT_TRUE(capture_key_binding(0x111D));
  EXPECT_EQ(binding.key_name, "Right Ctrl");
  EXPECT_EQ(binding.axis_name, "");
  EXPECT_EQ(binding.axis, nullptr);
  EXPECT_EQ(device->open_count, 0);
}

TEST_F(CaptureFixture, AnUnpluggedAxisKeepsItsNameAndGivesNothing) {
  // The axis names a device that is not there: resolving leaves the handle null but keeps the
  // name, so writing still gives the line back and reading gives 0.
  binding_from_text(binding, "(0.1,0.9)Joystick9 axis 0");
  resolve_binding(binding);
  EXPECT_EQ(binding.axis, nullptr);
  EXPECT_EQ(binding_to_text("throttle_key", binding), "throttle_key=(0.100000,0.900000)Joystick9 axis 0\n");
  EXPECT_EQ(read_axis(binding.axis), 0);
}

TEST_F(CaptureFixture, TheDefaultsAndTheMenuKeysResolve) {
  bind_controls();
  // After bind_controls every control has a nonzero key code, and the menu keys resolve to the
  // codes checked below.
  for (int i = 0; i < kControlCount; ++i) EXPECT_NE(control_binding(i).key_code, 0) << control_key(i);
  EXPECT_EQ(find_setting("dab_key")->binding.key_code, 0x111D);
  bind_menu_keys();
  const MenuKeys& k = menu_keys();
  EXPECT_EQ(k.keypad_enter, 0x111C);
  EXPECT_EQ(k.esc, 0x1001);
  EXPECT_EQ(k.pointer_left, 0x2000);
  EXPECT_EQ(k.pointer_right, 0x2002);
  EXPECT_EQ(k.page_down, 0x1151);
}

}  // namespace
