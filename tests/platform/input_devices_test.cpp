// The input devices and the names of event codes, over devices made here.
#include "platform/input_devices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/input.h"
#include "platform/names.h"
#include "platform/window.h"

namespace {

// A device whose axes read what the test puts in them, and which counts
// what it was asked.
struct FakeDevice {
  int axes[4] = {};
  int opens = 0, closes = 0, polls = 0, enables = 0;
  bool refuse_open = false;
  int poll_code = 0;  // queued by each poll when non-zero
};

int read_fake(InputDevice* d, int axis) {
  FakeDevice* f = static_cast<FakeDevice*>(d->data);
  int v = f->axes[axis];
  if (d->relative) f->axes[axis] = 0;
  return v;
}

const InputDeviceOps kFakeOps = {
    .open = [](InputDevice* d) { auto* f = static_cast<FakeDevice*>(d->data); f->opens++; return !f->refuse_open; },
    .close = [](InputDevice* d) { static_cast<FakeDevice*>(d->data)->closes++; },
    .poll =
        [](InputDevice* d) {
          auto* f = static_cast<FakeDevice*>(d->data);
          f->polls++;
          if (f->poll_code) queue_event({f->poll_code, true, 0});
        },
    .read_axis = read_fake,
    .enable_buttons = [](InputDevice* d) { static_cast<FakeDevice*>(d->data)->enables++; },
    .destroy = nullptr,
};

// System names as a display would give them: some differ from the table.
const char* fake_system_name(int scan) {
  switch (scan) {
    case 0x1C: return "Return";
    case 0x2D: return "X";
    case 0x149: return "PageUp";
    default: return "";
  }
}

struct DevicesFixture : ::testing::Test {
  FakeDevice stick, other;
  void SetUp() override {
    clear_events();
    set_input_driver(nullptr);
    start_input();  // the pointer device and its aliases
  }
  void TearDown() override {
    stop_input();
    set_system_key_names(nullptr);
    clear_events();
  }
  InputDevice* add(const char* name, FakeDevice* f, int axes = 2, int buttons = 8, bool relative = false) {
    return add_input_device(unique_device_name(name), axes, buttons, relative, &kFakeOps, f);
  }
};

TEST_F(DevicesFixture, KeyNamesResolveInTheirOrder) {
  set_system_key_names(fake_system_name);
  struct {
    const char* name;
    int code;
  } cases[] = {
      {"right ctrl", 0x111D}, {"Right Ctrl", 0x111D}, {"right_ctrl", 0x111D},
      {"Return", 0x101C},      // the system's name
      {"enter", 0x101C},       // the table's, loosely
      {"pageup", 0x1149},      // the system's, loosely
      {"Page Up", 0x1149},     // the table's
      {"x", 0x102D},           {"n", 0x1031},           {"m", 0x1032},
      {"0x45", 0x1045},        {"0x1ff", 0x11FF},       {"0x200", 0},
      {"Close", kCloseEvent},  {"mouse left", kMouseLeftCode},
      {"cursor-left", kMouseLeftCode}, {"cursor-right", kMouseRightCode},
      {"", 0},                 {"nothing at all", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(key_code_of_name(c.name), c.code) << "'" << c.name << "'";
}

TEST_F(DevicesFixture, CodesGiveTheNamesThatResolveBackToThem) {
  set_system_key_names(fake_system_name);
  EXPECT_STREQ(name_of_key_code(0x101C), "Return") << "the system's name first";
  EXPECT_STREQ(name_of_key_code(0x111D), "Right Ctrl") << "then the table's";
  EXPECT_STREQ(name_of_key_code(0x11FE), "0x1fe") << "then the scan code";
  EXPECT_STREQ(name_of_key_code(kCloseEvent), "Close");
  EXPECT_EQ(name_of_key_code('a'), nullptr) << "a typed character has no name";
  EXPECT_EQ(name_of_key_code(0x12340005), nullptr) << "no such device";
  // Every key code's name leads back to it.
  for (int code = TARN_KEY_BASE; code < TARN_KEY_BASE + TARN_SCAN_CODES; ++code) {
    const char* name = name_of_key_code(code);
    ASSERT_NE(name, nullptr);
    int back = key_code_of_name(name);
    // The blank and "Space" are one key; some table names are a second
    // name of the same scan code.
    EXPECT_EQ(back, code) << name;
  }
}

TEST_F(DevicesFixture, DevicesOfOneNameAreNumberedAndCodeBasesNeverCollide) {
  InputDevice* a = add("Joystick 1", &stick);
  InputDevice* b = add("Joy.stick 1", &other);  // blanks and "." go: the same name
  EXPECT_EQ(a->name, "Joystick1");
  EXPECT_EQ(b->name, "Joystick1#2");
  EXPECT_EQ(a->code_base, device_code_base("Joystick1"));
  EXPECT_EQ(a->code_base & 0xFFFF, 0);
  EXPECT_NE(a->code_base, 0);
  // Names made to share a base: swapping two characters of even places
  // keeps both sums.
  FakeDevice f1, f2, f3;
  InputDevice* c = add("abcd", &f1);
  InputDevice* d = add("cbad", &f2);
  InputDevice* e = add("adcb", &f3);
  ASSERT_EQ(device_code_base("abcd"), device_code_base("cbad"));
  ASSERT_EQ(device_code_base("abcd"), device_code_base("adcb"));
  EXPECT_EQ(d->code_base, c->code_base + 0x10000) << "the next free base";
  EXPECT_EQ(e->code_base, c->code_base + 0x20000);
}

TEST_F(DevicesFixture, ABaseWrapsWithinItsBitsAndIsNeverZero) {
  // 'U' three times at even places and '?' + '@' at odd ones give the
  // last base; the same letters in another order give it too.
  ASSERT_EQ(device_code_base("U?U@U"), 0x7FFF0000);
  ASSERT_EQ(device_code_base("U@U?U"), 0x7FFF0000);
  InputDevice* last = add_input_device("U?U@U", 1, 1, false, &kFakeOps, &stick);
  InputDevice* wrapped = add_input_device("U@U?U", 1, 1, false, &kFakeOps, &other);
  EXPECT_EQ(last->code_base, 0x7FFF0000);
  EXPECT_EQ(wrapped->code_base, 0x10000) << "past the last base comes the first, never 0";
}

TEST_F(DevicesFixture, ButtonsByNameWatchTheirDeviceAndNameTheirCodes) {
  InputDevice* d = add("Joystick 1", &stick, 2, 300);
  EXPECT_FALSE(d->watch_buttons);
  EXPECT_EQ(key_code_of_name("Joystick1 button 3"), d->code_base + 3);
  EXPECT_TRUE(d->watch_buttons);
  EXPECT_EQ(stick.enables, 1);
  EXPECT_EQ(key_code_of_name("Joystick1.key[255]"), d->code_base + 255);
  EXPECT_EQ(stick.enables, 1) << "enabled once";
  EXPECT_EQ(key_code_of_name("joystick-a-1"), 0) << "the aliases come with a driver's roll call";
  add_device_aliases();
  EXPECT_EQ(key_code_of_name("joystick-a-1"), d->code_base + 0);
  EXPECT_EQ(key_code_of_name("joystick-a-2"), d->code_base + 1);
  // Button 300 would share the low byte of button 44.
  EXPECT_EQ(key_code_of_name("Joystick1 button 300"), 0);
  EXPECT_EQ(key_code_of_name("Joystick1 button -1"), 0);
  EXPECT_EQ(key_code_of_name("Joystick9 button 1"), 0);
  EXPECT_STREQ(name_of_key_code(d->code_base + 3), "Joystick1 button 3");
  EXPECT_EQ(key_code_of_name(name_of_key_code(d->code_base + 3)), d->code_base + 3);
}

TEST_F(DevicesFixture, OnlyWatchedDevicesArePolledWhenTheQueueIsEmpty) {
  InputDevice* a = add("Joystick 1", &stick);
  add("Joystick 2", &other);
  stick.poll_code = a->code_base + 1;
  InputEvent e;
  EXPECT_FALSE(read_event(0, true, &e));
  EXPECT_EQ(stick.polls + other.polls, 0) << "no device has a bound button";
  key_code_of_name("Joystick1 button 1");
  queue_event({0x1010, true, 0});
  ASSERT_TRUE(read_event(0, true, &e));
  EXPECT_EQ(e.code, 0x1010);
  EXPECT_EQ(stick.polls, 0) << "polled only when nothing waits";
  ASSERT_TRUE(read_event(0, true, &e));
  EXPECT_EQ(e.code, a->code_base + 1);
  EXPECT_EQ(stick.polls, 1);
  EXPECT_EQ(other.polls, 0);
}

TEST_F(DevicesFixture, AxesOpenTheirDeviceOnceAndCloseItWithTheLast) {
  add("Joystick 1", &stick, 3);
  stick.axes[2] = -20000;
  AxisHandle* one = open_axis("Joystick1 axis 2");
  AxisHandle* two = open_axis("Joystick1.axis[2]");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(read_axis(one), -20000);
  EXPECT_EQ(stick.opens, 1);
  EXPECT_EQ(open_axis("Joystick1 axis 3"), nullptr) << "the device has three";
  EXPECT_EQ(open_axis("Joystick1 axis -1"), nullptr);
  EXPECT_EQ(open_axis("Joystick2 axis 0"), nullptr);
  close_axis(one);
  EXPECT_EQ(stick.closes, 0);
  close_axis(two);
  EXPECT_EQ(stick.closes, 1);
  EXPECT_EQ(read_axis(nullptr), 0);
  stick.refuse_open = true;
  EXPECT_EQ(open_axis("Joystick1 axis 0"), nullptr) << "a device that will not open gives no handle";
}

TEST_F(DevicesFixture, ARelativeAxisGivesTheMotionSinceItsLastReadingOnce) {
  add("Mouse", &stick, 3, 5, true);
  AxisHandle* x = open_axis("Mouse axis 0");
  ASSERT_NE(x, nullptr);
  stick.axes[0] += 7;
  stick.axes[0] += -3;
  EXPECT_EQ(read_axis(x), 4);
  EXPECT_EQ(read_axis(x), 0);
  close_axis(x);
}

TEST_F(DevicesFixture, ThePointerIsADeviceWithItsAliases) {
  AxisHandle* x = open_axis("cursor-x");
  AxisHandle* y = open_axis("cursor-y");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(read_axis(x), 0) << "the null driver's pointer stays at the origin";
  close_axis(x);
  close_axis(y);
  EXPECT_TRUE(input_axis_names().empty()) << "the pointer is not offered to a capture";
}

TEST_F(DevicesFixture, OnlyAbsoluteAxesAreOfferedToACapture) {
  InputDevice* a = add("Joystick 1", &stick, 2);
  add_device_axis_names(*a);
  ASSERT_EQ(input_axis_names().size(), 2u);
  EXPECT_EQ(input_axis_names()[0], "Joystick1 axis 0");
  EXPECT_EQ(input_axis_names()[1], "Joystick1 axis 1");
}

// The program's record, once in use, holds what the roll call finds; the
// library's own is left as it was and answers again when it is let go.
TEST_F(DevicesFixture, DevicesGoIntoTheRecordInUse) {
  const size_t own_devices = input_devices().size();
  InputDeviceRecord program;
  use_input_devices(&program);
  start_input();
  InputDevice* a = add("Joystick 1", &stick, 2);
  add_device_axis_names(*a);
  EXPECT_EQ(program.devices.size(), 2u) << "the pointer and the stick";
  EXPECT_EQ(program.axis_names.size(), 2u);
  EXPECT_EQ(find_input_device("Joystick1"), a);
  stop_input();
  EXPECT_TRUE(program.devices.empty());
  use_input_devices(nullptr);
  EXPECT_EQ(input_devices().size(), own_devices);
  EXPECT_EQ(find_input_device("Joystick1"), nullptr);
}

}  // namespace
