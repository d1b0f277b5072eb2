#include "platform/sdl/input_sdl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/input_devices.h"
#include "platform/log.h"
#include "platform/sdl/event_time.h"
#include "platform/sdl/scan_codes.h"
#include "platform/sdl/window_sdl.h"

namespace {

constexpr int kMaxAxes = 100;
constexpr int kMaxButtons = 500;
constexpr int kF10 = 0x44, kLeftAlt = 0x38, kRightAlt = 0x138;
constexpr int kWheelNotch = 120;  // the wheel's motion per notch, as the system counts it
constexpr int kMouseAxes = 3, kMouseButtons = 5;

// A joystick or pad found by the roll call or plugged in later. Unplugged,
// it keeps its device (and the bindings that name it) and reads centred;
// plugged in again, the same kind of stick takes its place back.
struct Stick {
  SDL_JoystickID instance = -1;
  SDL_JoystickGUID guid{};
  SDL_Joystick* joystick = nullptr;        // null while unplugged
  SDL_GameController* pad = nullptr;       // mapped pads
  InputDevice* device = nullptr;
};

struct InputState {
  bool started = false;
  bool sticks_on = false;  // the joystick subsystems are ours to close
  // Keys whose press was queued: their release is queued too.
  bool key_down[TARN_SCAN_CODES] = {};
  int pointer_x = 0, pointer_y = 0;
  std::vector<Stick*> sticks;
  InputDevice* mouse = nullptr;
  int mouse_motion[kMouseAxes] = {};
};
InputState g;

void queue(int code, bool pressed, Uint32 stamp) { queue_event({code, pressed, platform_time_of(stamp)}); }

// The characters the keys type themselves: text input never sends them.
int typed_by_key(int scan) {
  switch (scan) {
    case 0x0F: return 9;    // Tab
    case 0x1C:              // Enter
    case 0x11C: return 13;  // keypad Enter
    case 0x0E: return 8;    // Backspace
    case 0x01: return 27;   // Esc
    default: return 0;
  }
}

void take_key(const SDL_KeyboardEvent& key) {
  const int scan = set1_scan_code(key.keysym.scancode);
  if (scan < 0 || scan == kF10 || scan == kLeftAlt || scan == kRightAlt) return;
  if (key.type == SDL_KEYDOWN) {
    // The system keeps keys held with Alt for its own (window menus,
    // switching windows).
    if (key.keysym.mod & KMOD_ALT) return;
    g.key_down[scan] = true;
    queue(TARN_KEY_BASE + scan, true, key.timestamp);
    if (int c = typed_by_key(scan)) queue(c, true, key.timestamp);
  } else if (g.key_down[scan]) {
    g.key_down[scan] = false;
    queue(TARN_KEY_BASE + scan, false, key.timestamp);
  }
}

void take_text(const SDL_TextInputEvent& text) {
  int characters[SDL_TEXTINPUTEVENT_TEXT_SIZE];
  int count = latin1_of_utf8(text.text, characters, SDL_TEXTINPUTEVENT_TEXT_SIZE);
  for (int i = 0; i < count; ++i) queue(characters[i], true, text.timestamp);
}

// The mouse as a device numbers its buttons left, right, middle, then the
// side buttons.
int mouse_device_button(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

void take_mouse_button(const SDL_MouseButtonEvent& b) {
  g.pointer_x = b.x;
  g.pointer_y = b.y;
  const bool pressed = b.type == SDL_MOUSEBUTTONDOWN;
  if (b.button == SDL_BUTTON_LEFT) queue(kMouseLeftCode, pressed, b.timestamp);
  if (b.button == SDL_BUTTON_MIDDLE) queue(kMouseMiddleCode, pressed, b.timestamp);
  if (b.button == SDL_BUTTON_RIGHT) queue(kMouseRightCode, pressed, b.timestamp);
  int button = mouse_device_button(b.button);
  if (g.mouse && g.mouse->watch_buttons && g.mouse->code_base && button >= 0) {
    queue(g.mouse->code_base + button, pressed, b.timestamp);
  }
}

Stick* stick_of(SDL_JoystickID instance) {
  for (Stick* s : g.sticks)
    if (s->joystick && s->instance == instance) return s;
  return nullptr;
}

void take_stick_button(SDL_JoystickID instance, int button, bool pressed, bool from_pad, Uint32 stamp) {
  Stick* s = stick_of(instance);
  // A mapped pad's buttons come as the pad's; its raw joystick buttons
  // would number them differently.
  if (!s || (s->pad != nullptr) != from_pad) return;
  InputDevice* d = s->device;
  if (!d->watch_buttons || d->code_base == 0 || button < 0 || button >= kMaxCodedButtons) return;
  queue(d->code_base + button, pressed, stamp);
}

// --- devices ---------------------------------------------------------------

int clamp_axis(int raw) { return std::clamp(raw, -kAxisFullScale, kAxisFullScale); }

int read_stick_axis(InputDevice* device, int axis) {
  const Stick* s = static_cast<const Stick*>(device->data);
  if (!s->joystick) return 0;
  if (s->pad) return clamp_axis(SDL_GameControllerGetAxis(s->pad, static_cast<SDL_GameControllerAxis>(axis)));
  return clamp_axis(SDL_JoystickGetAxis(s->joystick, axis));
}

void close_stick(Stick* s) {
  if (s->pad) {
    SDL_GameControllerClose(s->pad);
  } else if (s->joystick) {
    SDL_JoystickClose(s->joystick);
  }
  s->pad = nullptr;
  s->joystick = nullptr;
}

void destroy_stick(InputDevice* device) {
  Stick* s = static_cast<Stick*>(device->data);
  tarn_log("Killing %s\n", device->name.c_str());
  close_stick(s);
  g.sticks.erase(std::remove(g.sticks.begin(), g.sticks.end(), s), g.sticks.end());
  delete s;
}

const InputDeviceOps kStickOps = {
    .open = nullptr,
    .close = nullptr,
    .poll = nullptr,  // button changes arrive as SDL events through the pump
    .read_axis = read_stick_axis,
    .enable_buttons = nullptr,
    .destroy = destroy_stick,
};

int read_mouse_axis(InputDevice*, int axis) {
  int motion = g.mouse_motion[axis];
  g.mouse_motion[axis] = 0;
  return motion;
}

void destroy_mouse(InputDevice* device) {
  tarn_log("Killing %s\n", device->name.c_str());
  g.mouse = nullptr;
}

const InputDeviceOps kMouseOps = {
    .open = nullptr,
    .close = nullptr,
    .poll = nullptr,
    .read_axis = read_mouse_axis,
    .enable_buttons = nullptr,
    .destroy = destroy_mouse,
};

bool same_guid(const SDL_JoystickGUID& a, const SDL_JoystickGUID& b) { return std::memcmp(a.data, b.data, 16) == 0; }

// Opens the stick at a device index: as a pad when SDL has its mapping.
bool open_stick(Stick* s, int index) {
  if (SDL_IsGameController(index)) {
    s->pad = SDL_GameControllerOpen(index);
    s->joystick = s->pad ? SDL_GameControllerGetJoystick(s->pad) : nullptr;
  } else {
    s->joystick = SDL_JoystickOpen(index);
  }
  if (!s->joystick) return false;
  s->instance = SDL_JoystickInstanceID(s->joystick);
  return true;
}

// A stick plugged in again takes back the device of an unplugged one of
// its kind.
bool reattach_stick(int index) {
  SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(index);
  for (Stick* s : g.sticks) {
    if (s->joystick || !same_guid(s->guid, guid)) continue;
    if (!open_stick(s, index)) return false;
    tarn_log("%s is back\n", s->device->name.c_str());
    return true;
  }
  return false;
}

void add_stick(int index) {
  SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
  if (instance >= 0 && stick_of(instance)) return;  // found already
  if (reattach_stick(index)) return;
  char instance_name[32];
  std::snprintf(instance_name, sizeof instance_name, "Joystick %d", static_cast<int>(g.sticks.size()) + 1);
  const char* product = SDL_JoystickNameForIndex(index);
  tarn_log("%s (%s)\n", instance_name, product ? product : "");
  Stick* s = new Stick;
  s->guid = SDL_JoystickGetDeviceGUID(index);
  if (!open_stick(s, index)) {
    tarn_log("Can't create \"%s\"\n", instance_name);
    delete s;
    return;
  }
  int axes = s->pad ? SDL_CONTROLLER_AXIS_MAX : SDL_JoystickNumAxes(s->joystick);
  int buttons = s->pad ? SDL_CONTROLLER_BUTTON_MAX : SDL_JoystickNumButtons(s->joystick);
  axes = std::max(axes, 0);
  buttons = std::max(buttons, 0);
  if (axes == 0 && buttons == 0) {
    tarn_log("Ignoring Dunsel device\n");
    close_stick(s);
    delete s;
    return;
  }
  if (axes > kMaxAxes) {
    tarn_log("Wow! This thing has a lot of axes!\nThe first ignored axis is called \"axis %d\"\n", kMaxAxes);
    axes = kMaxAxes;
  }
  if (buttons > kMaxButtons) {
    tarn_log("Wow! This thing has a lot of buttons!\nThe first ignored button is called \"button %d\"\n",
             kMaxButtons);
    buttons = kMaxButtons;
  }
  tarn_log("%d axes, %d keys\n", axes, buttons);
  for (int axis = 0; axis < axes; ++axis) tarn_log("axis %d is absolute\n", axis);
  s->device = add_input_device(unique_device_name(instance_name), axes, buttons, false, &kStickOps, s);
  g.sticks.push_back(s);
  const size_t before = input_axis_names().size();
  add_device_axis_names(*s->device);
  for (size_t i = before; i < input_axis_names().size(); ++i) tarn_log("Adding axis \"%s\"\n", input_axis_names()[i].c_str());
}

void unplug_stick(SDL_JoystickID instance) {
  Stick* s = stick_of(instance);
  if (!s) return;
  tarn_log("%s unplugged\n", s->device->name.c_str());
  close_stick(s);
}

void add_mouse_device() {
  tarn_log("Mouse (system mouse)\n");
  tarn_log("%d axes, %d keys\n", kMouseAxes, kMouseButtons);
  for (int axis = 0; axis < kMouseAxes; ++axis) tarn_log("axis %d is relative\n", axis);
  std::fill(g.mouse_motion, g.mouse_motion + kMouseAxes, 0);
  g.mouse = add_input_device(unique_device_name("Mouse"), kMouseAxes, kMouseButtons, true, &kMouseOps, nullptr);
}

// --- the driver -------------------------------------------------------------

void take_event(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: take_key(e.key); break;
    case SDL_TEXTINPUT: take_text(e.text); break;
    case SDL_MOUSEMOTION:
      g.pointer_x = e.motion.x;
      g.pointer_y = e.motion.y;
      if (g.mouse) {
        g.mouse_motion[0] += e.motion.xrel;
        g.mouse_motion[1] += e.motion.yrel;
      }
      break;
    case SDL_MOUSEWHEEL:
      if (g.mouse) g.mouse_motion[2] += e.wheel.y * kWheelNotch;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: take_mouse_button(e.button); break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      take_stick_button(e.jbutton.which, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN, false, e.jbutton.timestamp);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      take_stick_button(e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN, true,
                        e.cbutton.timestamp);
      break;
    case SDL_JOYDEVICEADDED:
      if (g.sticks_on) add_stick(e.jdevice.which);
      break;
    case SDL_JOYDEVICEREMOVED: unplug_stick(e.jdevice.which); break;
    default: break;
  }
}

// The system's key names follow the keyboard's layout once the display is
// open; before, the names of the key positions.
const char* system_key_name(int scan) {
  SDL_Scancode key = sdl_scancode_of(scan);
  if (key == SDL_SCANCODE_UNKNOWN) return "";
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    const char* name = SDL_GetKeyName(SDL_GetKeyFromScancode(key));
    if (name && *name) return name;
  }
  return SDL_GetScancodeName(key);
}

bool headless_display() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

void roll_call() {
  if (!tarn_option_flag("dinput", 1)) {
    tarn_log("DirectInput disabled\n");
    return;
  }
  // Sticks are read while the window has the focus; a display with no
  // focus to give (headless) reads them always.
  if (headless_display()) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
    tarn_log("Can't open the joysticks: %s\n", SDL_GetError());
    return;
  }
  g.sticks_on = true;
  tarn_log("DirectInput roll call...\n");
  for (int i = 0; i < SDL_NumJoysticks(); ++i) add_stick(i);
  if (!tarn_option_flag("dinputsticksonly", 1)) add_mouse_device();
  tarn_log("End of DirectInput roll call\n");
  add_device_aliases();
}

void stop();

void start() {
  if (g.started) stop();  // a second roll call starts afresh
  g = InputState();
  g.started = true;
  set_system_key_names(system_key_name);
  roll_call();
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
  set_sdl_event_handler(take_event);
}

void stop() {
  if (!g.started) return;
  set_sdl_event_handler(nullptr);
  set_system_key_names(nullptr);
  // The devices are gone already (stop_input removes them first); a stick
  // left over is closed here.
  for (Stick* s : g.sticks) {
    close_stick(s);
    delete s;
  }
  g.sticks.clear();
  if (g.sticks_on) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
  g = InputState();
}

void pointer_position(int* x, int* y) {
  *x = g.pointer_x;
  *y = g.pointer_y;
}

Uint32 window_id() { return sdl_window() ? SDL_GetWindowID(sdl_window()) : 0; }

bool push(SDL_Event& e) { return SDL_PushEvent(&e) == 1; }

// Scripted input: the SDL events the player's own key, character or mouse
// button would make.
bool inject(int code, bool pressed) {
  SDL_Event e;
  SDL_zero(e);
  if (code >= TARN_KEY_BASE && code < TARN_KEY_BASE + TARN_SCAN_CODES) {
    SDL_Scancode key = sdl_scancode_of(code - TARN_KEY_BASE);
    if (key == SDL_SCANCODE_UNKNOWN) return false;
    e.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window_id();
    e.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = key;
    e.key.keysym.sym = SDL_GetKeyFromScancode(key);
    if (!push(e)) return false;
    // A key that types a character types it, as the system's text input
    // would (the keys that type control characters do so by themselves).
    const SDL_Keycode typed = e.key.keysym.sym;
    if (!pressed || typed < ' ' || typed > '~') return true;
    return inject(typed, true);
  }
  if (code >= kMouseLeftCode && code <= kMouseRightCode) {
    static const Uint8 kButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT};
    e.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window_id();
    e.button.button = kButtons[code - kMouseLeftCode];
    e.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = g.pointer_x;
    e.button.y = g.pointer_y;
    return push(e);
  }
  if (code >= 1 && code <= 255) {
    if (!pressed) return true;  // characters are typed, never released
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window_id();
    // The character as UTF-8.
    if (code < 0x80) {
      e.text.text[0] = static_cast<char>(code);
    } else {
      e.text.text[0] = static_cast<char>(0xC0 | (code >> 6));
      e.text.text[1] = static_cast<char>(0x80 | (code & 0x3F));
    }
    return push(e);
  }
  return false;
}

const InputDriver kSdl = {
    .name = "sdl",
    .start = start,
    .stop = stop,
    .pointer_position = pointer_position,
    .inject = inject,
};

}  // namespace

const InputDriver& sdl_input_driver() { return kSdl; }

const char* sdl_input_device_name(SDL_JoystickID instance) {
  const Stick* s = stick_of(instance);
  return s ? s->device->name.c_str() : nullptr;
}

int latin1_of_utf8(const char* text, int* out, int max) {
  int count = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p && count < max) {
    unsigned c = *p;
    int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0) {  // a stray continuation byte or an impossible lead
      ++p;
      continue;
    }
    unsigned code = length == 1 ? c : c & (0x7F >> length);
    int i = 1;
    for (; i < length && (p[i] & 0xC0) == 0x80; ++i) code = (code << 6) | (p[i] & 0x3F);
    if (i < length) {  // cut short: skip what was read and go on
      p += i;
      continue;
    }
    p += length;
    // Overlong forms (a Latin-1 character in more bytes than it needs)
    // are broken sequences too.
    const bool shortest = length == 1 || (length == 2 && code >= 0x80);
    if (code >= 1 && code <= 0xFF && shortest) out[count++] = static_cast<int>(code);
  }
  return count;
}
