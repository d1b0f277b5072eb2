// The SDL input driver, headless: SDL events pushed as the system would
// send them, taken through the window's pump into the event queue; the
// joysticks and pads are SDL's virtual ones.
#include "platform/sdl/input_sdl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/input_devices.h"
#include "platform/log.h"
#include "platform/sdl/scan_codes.h"
#include "platform/sdl/window_sdl.h"
#include "platform/window.h"
#include "tests/support/sdl/virtual_stick.h"

namespace {

// Only the code and the press are compared, so expected lists ignore timestamps; the full events
// are kept in stamped.
struct Taken {
  int code;
  bool pressed;
  bool operator==(const Taken& o) const { return code == o.code && pressed == o.pressed; }
};
// Codes print in hex so a failed comparison shows them as the tables write them.
std::ostream& operator<<(std::ostream& out, const Taken& t) {
  return out << "{0x" << std::hex << t.code << std::dec << (t.pressed ? " down}" : " up}");
}
using Events = std::vector<Taken>;

struct SdlInputFixture : ::testing::Test {
  // Holds the full events read by the last taken(), times included, in the order they were read;
  // each call clears it.
  std::vector<InputEvent> stamped;

  // SDL_HINT_NO_SIGNAL_HANDLERS keeps SDL from installing its own signal handlers. Both drivers
  // are set before the window is created and input is started on it.
  void SetUp() override {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    set_window_driver(&sdl_window_driver());
    set_input_driver(&sdl_input_driver());
    clear_events();
    WindowRequest r;
    r.title = "input test";
    r.width = 64;
    r.height = 48;
    ASSERT_TRUE(window_driver().create(r)) << SDL_GetError();
    start_input();
    taken();  // whatever the window said on opening
  }
  // Undoes SetUp in reverse, after the virtual sticks are detached. The drivers are reset to null
  // so the next test sets its own.
  void TearDown() override {
    detach_virtual_sticks();
    stop_input();
    window_driver().destroy();
    set_input_driver(nullptr);
    set_window_driver(nullptr);
    clear_events();
  }

  // The key symbol is looked up from the scancode, as a real key event would carry it. A non-zero
  // repeat marks an auto-repeat. A failed ASSERT ends only this helper, not the calling test.
  static void key(SDL_Scancode code, bool down, Uint16 mod = 0, Uint8 repeat = 0) {
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // strncpy copies one byte less than the buffer holds, so the byte zeroed by SDL_zero always ends
  // the string.
  static void text(const char* utf8) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  // The position travels with the button; the pointer axes later read the position of the last
  // such event.
  static void mouse_button(Uint8 button, bool down, int x, int y) {
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  // Pumps the window and empties the queue.
  Events taken() {
    // Pumping first is what moves the pushed SDL events into the queue; next_event then drains it.
    window_driver().pump_events();
    Events out;
    stamped.clear();
    InputEvent e;
    while (next_event(&e)) {
      out.push_back({e.code, e.pressed});
      stamped.push_back(e);
    }
    return out;
  }
};

// A key's code is K plus its PC scan code; extended keys carry 0x100, as Right Ctrl's 0x11D beside
// Left Ctrl's 0x1D.
constexpr int K = TARN_KEY_BASE;

// The pairs share a low byte and differ only in the extended bit: Pause and Num Lock, keypad 4 and
// the left arrow. Each press and release gives exactly two events, with no character.
TEST_F(SdlInputFixture, KeysGiveTheirPcScanCodes) {
  struct {
    SDL_Scancode key;
    int code;
  } cases[] = {
      {SDL_SCANCODE_RCTRL, 0x111D},  {SDL_SCANCODE_LCTRL, 0x101D},   {SDL_SCANCODE_PAUSE, 0x1045},
      {SDL_SCANCODE_NUMLOCKCLEAR, 0x1145}, {SDL_SCANCODE_X, 0x102D}, {SDL_SCANCODE_N, 0x1031},
      {SDL_SCANCODE_M, 0x1032},      {SDL_SCANCODE_LEFT, 0x114B},    {SDL_SCANCODE_KP_4, 0x104B},
      {SDL_SCANCODE_BACKSLASH, 0x102B}, {SDL_SCANCODE_F12, 0x1058},  {SDL_SCANCODE_KP_DIVIDE, 0x1135},
  };
  for (const auto& c : cases) {
    key(c.key, true);
    key(c.key, false);
    EXPECT_EQ(taken(), (Events{{c.code, true}, {c.code, false}})) << SDL_GetScancodeName(c.key);
  }
}

// Each of these keys queues its key code and then its character (9, 13, 8, 27). Keypad Enter types
// 13 as Return does. A release queues no character.
TEST_F(SdlInputFixture, TabEnterBackspaceAndEscTypeTheirCharacters) {
  key(SDL_SCANCODE_TAB, true);
  key(SDL_SCANCODE_TAB, false);
  EXPECT_EQ(taken(), (Events{{K + 0x0F, true}, {9, true}, {K + 0x0F, false}}));
  key(SDL_SCANCODE_RETURN, true);
  key(SDL_SCANCODE_KP_ENTER, true);
  key(SDL_SCANCODE_BACKSPACE, true);
  key(SDL_SCANCODE_ESCAPE, true);
  EXPECT_EQ(taken(), (Events{{K + 0x1C, true}, {13, true}, {K + 0x11C, true}, {13, true}, {K + 0x0E, true},
                             {8, true}, {K + 0x01, true}, {27, true}}));
  key(SDL_SCANCODE_X, true);
  EXPECT_EQ(taken(), (Events{{K + 0x2D, true}})) << "other characters come from text input";
}

TEST_F(SdlInputFixture, AltKeysHeldWithAltAndF10AreNotQueued) {
  key(SDL_SCANCODE_LALT, true);
  key(SDL_SCANCODE_X, true, KMOD_LALT);
  key(SDL_SCANCODE_X, false, KMOD_LALT);
  key(SDL_SCANCODE_LALT, false);
  key(SDL_SCANCODE_RALT, true);
  key(SDL_SCANCODE_TAB, true, KMOD_RALT);
  key(SDL_SCANCODE_TAB, false, KMOD_RALT);
  key(SDL_SCANCODE_RALT, false);
  key(SDL_SCANCODE_F10, true);
  key(SDL_SCANCODE_F10, false);
  // Alt pressed alone, keys held with either Alt, and F10 all queue nothing, presses and releases
  // alike.
  EXPECT_EQ(taken(), Events{});
  // A key pressed before Alt is released with it: the release still
  // comes, or the throttle would stay open.
  key(SDL_SCANCODE_X, true);
  key(SDL_SCANCODE_LALT, true);
  key(SDL_SCANCODE_X, false, KMOD_LALT);
  EXPECT_EQ(taken(), (Events{{K + 0x2D, true}, {K + 0x2D, false}}));
}

// Each auto-repeat queues another press. The release with no key down is dropped, so one release
// follows three presses.
TEST_F(SdlInputFixture, RepeatsQueuePressesAndOnlyOneRelease) {
  key(SDL_SCANCODE_X, true);
  key(SDL_SCANCODE_X, true, 0, 1);
  key(SDL_SCANCODE_X, true, 0, 1);
  key(SDL_SCANCODE_X, false);
  key(SDL_SCANCODE_X, false);  // a second release without a press
  EXPECT_EQ(taken(), (Events{{K + 0x2D, true}, {K + 0x2D, true}, {K + 0x2D, true}, {K + 0x2D, false}}));
}

// The first X and the repeats fill the queue exactly, so the Z is one too many and the last event
// read is still an X.
TEST_F(SdlInputFixture, The257thEventBeforeAnyIsReadIsDropped) {
  key(SDL_SCANCODE_X, true);
  for (int i = 1; i < kEventQueueSize; ++i) key(SDL_SCANCODE_X, true, 0, 1);
  key(SDL_SCANCODE_Z, true);
  Events got = taken();
  ASSERT_EQ(got.size(), static_cast<size_t>(kEventQueueSize));
  EXPECT_EQ(got.back(), (Taken{K + 0x2D, true})) << "the Z came 257th";
}

TEST_F(SdlInputFixture, EventsAreStampedOnTheProgramClockInTheirOrder) {
  const double before = tarn_seconds();
  key(SDL_SCANCODE_X, true);
  SDL_Delay(20);
  key(SDL_SCANCODE_C, true);
  text("a");
  const double after = tarn_seconds();
  Events got = taken();
  ASSERT_EQ(got, (Events{{K + 0x2D, true}, {K + 0x2E, true}, {'a', true}}));
  // Both clocks count whole milliseconds.
  const double slack = 0.002;
  for (const InputEvent& e : stamped) {
    EXPECT_GE(e.time, before - slack);
    EXPECT_LE(e.time, after + slack);
  }
  EXPECT_GE(stamped[1].time - stamped[0].time, 0.020 - slack);
  EXPECT_LE(stamped[1].time, stamped[2].time);
}

TEST_F(SdlInputFixture, TextArrivesAsLatin1Characters) {
  // The e acute (C3 A9) becomes 0xE9. The euro sign has no Latin-1 code and queues nothing, so
  // four characters give three events.
  text("a\xC3\xA9\xE2\x82\xAC!");  // a, e acute, the euro sign (not Latin-1), !
  EXPECT_EQ(taken(), (Events{{'a', true}, {0xE9, true}, {'!', true}}));
}

// latin1_of_utf8 returns how many codes it wrote. A sequence that is cut short, overlong, stray or
// above U+00FF writes nothing. The plain byte after it is still read, as "\xC3z" gives 'z'.
TEST(Latin1, BrokenAndForeignSequencesAreLeftOut) {
  struct {
    const char* utf8;
    std::vector<int> latin1;
  } cases[] = {
      {"abc", {'a', 'b', 'c'}},
      {"\xC3\xBF", {0xFF}},
      {"\xC2\xA0x", {0xA0, 'x'}},
      {"\xC4\x80", {}},             // U+0100, beyond Latin-1
      {"\xC1\x81", {}},             // 'A' written overlong
      {"\xC3", {}},                 // cut short at the end
      {"\xC3z", {'z'}},             // cut short before a plain letter
      {"\x80\xBFq", {'q'}},         // stray continuation bytes
      {"\xF0\x9F\x8F\x81y", {'y'}},  // a flag, then a letter
  };
  for (const auto& c : cases) {
    int out[32];
    int n = latin1_of_utf8(c.utf8, out, 32);
    EXPECT_EQ(std::vector<int>(out, out + n), c.latin1) << c.utf8;
  }
  // With room for one, "abc" yields only 'a' and returns 1.
  int one[1];
  EXPECT_EQ(latin1_of_utf8("abc", one, 1), 1) << "never more than asked";
}

TEST_F(SdlInputFixture, MouseButtonsAndThePointer) {
  mouse_button(SDL_BUTTON_LEFT, true, 10, 20);
  mouse_button(SDL_BUTTON_MIDDLE, true, 10, 20);
  mouse_button(SDL_BUTTON_RIGHT, true, 30, 40);
  mouse_button(SDL_BUTTON_LEFT, false, 30, 40);
  mouse_button(SDL_BUTTON_X1, true, 30, 40);
  // Left, middle and right are 0x2000, 0x2001 and 0x2002; X1 queues nothing.
  EXPECT_EQ(taken(), (Events{{0x2000, true}, {0x2001, true}, {0x2002, true}, {0x2000, false}}));
  AxisHandle* x = open_axis("cursor-x");
  AxisHandle* y = open_axis("cursor-y");
  // The pointer reads 30 and 40, the position carried by the last button event.
  EXPECT_EQ(read_axis(x), 30);
  EXPECT_EQ(read_axis(y), 40);
  close_axis(x);
  close_axis(y);
  EXPECT_STREQ(name_of_key_code(0x2002), "Mouse Right");
}

TEST_F(SdlInputFixture, KeyNamesAreTheSystemsAndLeadBackToTheirKeys) {
  EXPECT_STREQ(name_of_key_code(0x111D), "Right Ctrl");
  EXPECT_STREQ(name_of_key_code(0x102D), "X");
  EXPECT_EQ(key_code_of_name("right ctrl"), 0x111D);
  EXPECT_EQ(key_code_of_name("enter"), 0x101C) << "the table's name of the system's \"Return\"";
  EXPECT_EQ(key_code_of_name("esc"), 0x1001);
  // Each scan code has a name under the SDL driver, and that name resolves back to the same code.
  for (int scan = 0; scan < TARN_SCAN_CODES; ++scan) {
    const char* name = name_of_key_code(K + scan);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(key_code_of_name(name), K + scan) << name;
  }
  // Every built-in name names the key of that name: the table and the
  // keyboard agree.
  int count = 0;
  // For each single-character table name other than the blank, SDL's name for the key at that scan
  // code must be the same character.
  const TarnKeyName* table = tarn_fallback_key_names(&count);
  for (int i = 0; i < count; ++i) {
    const char* position = SDL_GetScancodeName(sdl_scancode_of(table[i].scan_code));
    if (std::strlen(table[i].name) == 1 && table[i].name[0] != ' ') {
      EXPECT_STREQ(position, table[i].name) << std::hex << table[i].scan_code;
    }
  }
}

// The first taken() lets the new stick be found as a device whose name starts with "Joystick". The
// press before any binding is drained with its release. Resolving "<device> button 2" then turns
// on watching, so the next press and release are queued and the press is stamped after the
// binding.
TEST_F(SdlInputFixture, AJoysticksButtonsAreQueuedOnceABindingNamesOne) {
  VirtualStick stick(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 2, 6, "test stick");
  ASSERT_GE(stick.index, 0) << SDL_GetError();
  taken();
  ASSERT_TRUE(stick.found());
  EXPECT_EQ(stick.device.rfind("Joystick", 0), 0u) << stick.device;
  SDL_JoystickSetVirtualButton(stick.joystick, 2, SDL_PRESSED);
  EXPECT_EQ(taken(), Events{}) << "no binding names its buttons yet";
  SDL_JoystickSetVirtualButton(stick.joystick, 2, SDL_RELEASED);
  taken();
  const int code = key_code_of_name((stick.device + " button 2").c_str());
  ASSERT_NE(code, 0);
  const double before = tarn_seconds();
  SDL_JoystickSetVirtualButton(stick.joystick, 2, SDL_PRESSED);
  Events got = taken();
  ASSERT_EQ(got, (Events{{code, true}}));
  EXPECT_GE(stamped[0].time, before - 0.002);
  SDL_JoystickSetVirtualButton(stick.joystick, 2, SDL_RELEASED);
  EXPECT_EQ(taken(), (Events{{code, false}}));
  EXPECT_EQ(name_of_key_code(code), stick.device + " button 2");
  // The axes are offered to a capture under the device's name.
  bool offered = false;
  // Any of the offered names may match; their order is not checked.
  for (const std::string& n : input_axis_names()) offered |= n == stick.device + " axis 1";
  EXPECT_TRUE(offered);
}

// The pad has all the controller axes, so its axis 4 is SDL's left trigger. -32768 reads as
// -32767, keeping the range symmetric about zero.
TEST_F(SdlInputFixture, AxesReadFullScaleClampedAndAPadsTriggersRestAtZero) {
  VirtualStick plain(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 3, 1, "plain stick");
  VirtualStick pad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, 4, "test pad");
  ASSERT_GE(pad.index, 0) << SDL_GetError();
  taken();
  ASSERT_TRUE(plain.found());
  ASSERT_TRUE(pad.found());
  EXPECT_NE(plain.device, pad.device);
  // A trigger's travel on the raw stick: -32768 at rest.
  SDL_JoystickSetVirtualAxis(plain.joystick, 2, -32768);
  SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
  SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
  SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_LEFTY, 20000);
  taken();
  AxisHandle* raw_trigger = open_axis((plain.device + " axis 2").c_str());
  AxisHandle* trigger = open_axis((pad.device + " axis 4").c_str());
  AxisHandle* x = open_axis((pad.device + " axis 0").c_str());
  AxisHandle* y = open_axis((pad.device + " axis 1").c_str());
  ASSERT_TRUE(raw_trigger && trigger && x && y);
  EXPECT_EQ(read_axis(raw_trigger), -32767) << "clamped to full scale";
  EXPECT_EQ(read_axis(trigger), 0) << "a mapped pad's trigger rests at 0";
  EXPECT_EQ(read_axis(x), -32767);
  EXPECT_EQ(read_axis(y), 20000);
  // Unplugged, the device stays and reads centred.
  SDL_JoystickDetachVirtual(pad.index);
  taken();
  EXPECT_EQ(read_axis(y), 0);
  EXPECT_NE(find_input_device(pad.device.c_str()), nullptr);
  for (AxisHandle* a : {raw_trigger, trigger, x, y}) close_axis(a);
}

TEST_F(SdlInputFixture, TheMouseAsADeviceSumsItsMotionUntilRead) {
  // Off by default: only joysticks are devices.
  EXPECT_EQ(find_input_device("Mouse"), nullptr);
  // Input is stopped and started again so the option in TARN_OPTIONS is read. The log is reset
  // around the change so the option's messages are not carried into later tests.
  setenv("TARN_OPTIONS", "[dinputsticksonly:no]", 1);
  tarn_log_reset_for_tests();
  stop_input();
  start_input();
  unsetenv("TARN_OPTIONS");
  tarn_log_reset_for_tests();
  InputDevice* mouse = find_input_device("Mouse");
  ASSERT_NE(mouse, nullptr);
  EXPECT_TRUE(mouse->relative);
  // The three motions sum to 5 - 2 + 7 = 10, read once and then 0.
  for (int dx : {5, -2, 7}) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    e.motion.yrel = 1;
    e.motion.x = 12;
    e.motion.y = 13;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  taken();
  AxisHandle* x = open_axis("mouse-x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(read_axis(x), 10) << "the motion since the last reading, once";
  EXPECT_EQ(read_axis(x), 0);
  close_axis(x);
  // Its buttons are queued once one is bound: left, right, middle.
  const int right = key_code_of_name("mouse-right");
  ASSERT_EQ(right, mouse->code_base + 1);
  mouse_button(SDL_BUTTON_RIGHT, true, 12, 13);
  EXPECT_EQ(taken(), (Events{{0x2002, true}, {right, true}}));
}

TEST_F(SdlInputFixture, InjectedKeysComeAsTheSystemWouldSendThem) {
  const InputDriver& driver = input_driver();
  // inject returns whether the key could be sent. Injected keys take the same path as real ones:
  // key code, then character.
  EXPECT_TRUE(driver.inject(0x1002, true));  // the 1 key types its digit
  EXPECT_TRUE(driver.inject(0x1002, false));
  EXPECT_TRUE(driver.inject(0x100F, true));  // Tab types 9 by itself
  EXPECT_TRUE(driver.inject(0x111D, true));
  EXPECT_TRUE(driver.inject(0x2001, true));
  EXPECT_TRUE(driver.inject(0xE9, true));    // a character alone
  // Nothing is queued for the two refused injections.
  EXPECT_FALSE(driver.inject(0x1000 + 0x1FF, true)) << "no key gives that scan code";
  EXPECT_FALSE(driver.inject(kCloseEvent, true));
  EXPECT_EQ(taken(), (Events{{K + 0x02, true}, {'1', true}, {K + 0x02, false}, {K + 0x0F, true}, {9, true},
                             {K + 0x11D, true}, {0x2001, true}, {0xE9, true}}));
}

// In each burst, i selects B for even and A for odd values, and both go down for i/2 even and up
// otherwise. That gives B down, A down, B up, A up, repeated, with each press followed by its
// character.
TEST_F(SdlInputFixture, KeysPressedInOneBurstComeOutInTheOrderTheyWerePressed) {
  // SDL stamps whole milliseconds and our clock runs finer, so a burst read
  // across a millisecond's turn must not come out reordered.
  const InputDriver& driver = input_driver();
  for (int burst = 0; burst < 40; ++burst) {
    Events pressed;
    for (int i = 0; i < 100; ++i) {
      const int code = K + (i % 2 ? 0x1E : 0x30);  // A and B
      const bool down = (i / 2) % 2 == 0;
      ASSERT_TRUE(driver.inject(code, down));
      pressed.push_back({code, down});
      if (down) pressed.push_back({i % 2 ? 'a' : 'b', true});
    }
    ASSERT_EQ(taken(), pressed) << "burst " << burst;
  }
}

}  // namespace
