/*
 * Holds the current input driver and falls back to a null driver, whose pointer stays at the
 * origin and whose inject queues the event stamped with the platform clock now. start_input
 * rebuilds the device list with the pointer device first, then starts the driver; the pointer
 * device's axis reads ask the driver for the pointer position. stop_input removes the devices
 * before stopping the driver. Each alias list is registered at most once per run, guarded by its
 * own flag.
 */
#include "platform/input.h"

#include "platform/clock.h"
#include "platform/event_queue.h"
#include "platform/input_devices.h"
#include "platform/log.h"
#include "platform/names.h"

namespace {
void nothing() {}
void at_origin(int* x, int* y) { *x = *y = 0; }
bool queue_now(int code, bool pressed) { return queue_event({code, pressed, tarn_seconds()}); }

const InputDriver kNull = {
    .name = "null",
    .start = nothing,
    .stop = nothing,
    .pointer_position = at_origin,
    .inject = queue_now,
};
const InputDriver* g_driver = &kNull;

// Axis 0 is x; any other axis index gives y.
int read_pointer_axis(InputDevice*, int axis) {
  int x = 0, y = 0;
  g_driver->pointer_position(&x, &y);
  return axis == 0 ? x : y;
}
// Only read_axis is given. With no open, opening a cursor axis always succeeds, and with no poll
// the pointer device is never polled.
const InputDeviceOps kPointerOps = {
    .open = nullptr,
    .close = nullptr,
    .poll = nullptr,
    .read_axis = read_pointer_axis,
    .enable_buttons = nullptr,
    .destroy = nullptr,
};

struct Alias {
  const char* name;
  const char* meaning;
};
// Aliases live for the program's life: each list is added once.
void add_once(const Alias* aliases, int count, bool* added) {
  if (*added) return;
  *added = true;
  for (int i = 0; i < count; ++i) tarn_add_alias(aliases[i].name, aliases[i].meaning);
}
bool g_pointer_aliases = false, g_device_aliases = false;

}  // namespace

const InputDriver& null_input_driver() { return kNull; }
// Null restores the null driver, so g_driver is never null and callers need no check.
void set_input_driver(const InputDriver* driver) { g_driver = driver ? driver : &kNull; }
const InputDriver& input_driver() { return *g_driver; }

void start_input() {
  // The devices of an earlier start are destroyed first, so the list starts again from the cursor.
  remove_input_devices();
  // Two axes, no buttons, absolute; the device is added before the driver's start so that it comes
  // first in the list.
  add_input_device("cursor", 2, 0, false, &kPointerOps, nullptr);
  static const Alias kPointer[] = {
      {"cursor-x", "cursor.axis[0]"},  {"cursor-y", "cursor.axis[1]"},         {"cursor-left", "Mouse Left"},
      {"cursor-middle", "Mouse Middle"}, {"cursor-right", "Mouse Right"},
  };
  add_once(kPointer, sizeof kPointer / sizeof kPointer[0], &g_pointer_aliases);
  g_driver->start();
}

void stop_input() {
  tarn_log("Closing input devices\n");
  remove_input_devices();
  g_driver->stop();
}

void add_device_aliases() {
  static const Alias kDevices[] = {
      {"mouse-x", "Mouse.axis[0]"},         {"mouse-y", "Mouse.axis[1]"},
      {"mouse-left", "Mouse.key[0]"},       {"mouse-right", "Mouse.key[1]"},
      {"mouse-middle", "Mouse.key[2]"},     {"joystick-a-x", "Joystick1.axis[0]"},
      {"joystick-a-y", "Joystick1.axis[1]"}, {"joystick-a-1", "Joystick1.key[0]"},
      {"joystick-a-2", "Joystick1.key[1]"}, {"joystick-b-x", "Joystick2.axis[0]"},
      {"joystick-b-y", "Joystick2.axis[1]"}, {"joystick-b-1", "Joystick2.key[0]"},
      {"joystick-b-2", "Joystick2.key[1]"},
  };
  add_once(kDevices, sizeof kDevices / sizeof kDevices[0], &g_device_aliases);
}
