// The input devices beside the keyboard: the pointer ("cursor") and the
// joysticks, pads and mouse that a driver finds, each with named axes and
// buttons; and the names of every event code. Names are what the
// configuration stores, so the lookups here are the interface: a key by its
// name ("Right Ctrl", "right_ctrl", "0x11d"), a device button
// ("Joystick1 button 3", "Joystick1.key[3]") and an axis ("Joystick1 axis 0",
// "Joystick1.axis[0]", or an alias such as "joystick-a-x").
#pragma once
#include <string>
#include <vector>

#include "platform/event_queue.h"
#include "platform/key_names.h"

// Fixed named codes ("Close" is the window's kCloseEvent).
constexpr int kMouseLeftCode = 0x2000;
constexpr int kMouseMiddleCode = 0x2001;
constexpr int kMouseRightCode = 0x2002;

// Buttons numbered 256 or more have no code: a code keeps the button in its
// low byte.
constexpr int kMaxCodedButtons = 256;
// Full scale of an axis: raw values run -32767..32767.
constexpr int kAxisFullScale = 32767;

struct InputDevice;

// What a driver does for one of its devices.
struct InputDeviceOps {
  // The first axis handle opens the device; false refuses the handle.
  bool (*open)(InputDevice* device);
  // The last axis handle has closed.
  void (*close)(InputDevice* device);
  // Turns button changes into events (devices whose changes arrive as
  // window system events need none).
  void (*poll)(InputDevice* device);
  // Raw value -32767..32767; a relative axis gives the motion summed since
  // its last reading and starts again from 0.
  int (*read_axis)(InputDevice* device, int axis);
  // A button of the device has been bound: its changes are wanted.
  void (*enable_buttons)(InputDevice* device);
  void (*destroy)(InputDevice* device);
};

struct InputDevice {
  std::string name;
  int code_base = 0;  // low 16 bits zero; 0 when none could be given
  int axis_count = 0;
  int button_count = 0;
  bool relative = false;
  int open_count = 0;
  // Set once a button has been bound by name: only such devices are polled
  // and queue button events.
  bool watch_buttons = false;
  const InputDeviceOps* ops = nullptr;
  void* data = nullptr;  // the driver's own
};

struct AxisHandle {
  InputDevice* device;
  int axis;
};

// A device's name from the system's name for it: blanks and "." removed,
// then "#2", "#3"... appended while a device of that name exists.
std::string unique_device_name(const char* instance_name);
// The code base of a name before collisions are stepped over.
int device_code_base(const char* name);
// Adds a device with a code base no other device has (stepping on from the
// name's own). The device lives until remove_input_devices.
InputDevice* add_input_device(const std::string& name, int axes, int buttons, bool relative,
                              const InputDeviceOps* ops, void* data);
InputDevice* find_input_device(const char* name);
// The program's input devices: what the driver's roll call found, the
// names of their absolute axes, and the system's key names, read once at
// the first look-up after the driver gave their source (interned, so the
// pointers live on). The game's App owns the record and puts it in use;
// tools and tests with no App use the library's own.
struct InputDeviceRecord {
  std::vector<InputDevice*> devices;  // oldest first
  std::vector<std::string> axis_names;
  const char* system_names[TARN_SCAN_CODES] = {};
  bool system_read = false;
};
// Null: the library's own again. Put in use before the first device is
// added, and kept until the devices are removed.
void use_input_devices(InputDeviceRecord* devices);

// Every device, oldest first.
const std::vector<InputDevice*>& input_devices();
// Destroys every device. Axis handles must be closed before.
void remove_input_devices();

// The names of the absolute axes the capture of a binding watches
// ("%s axis %d"), in the order the devices were found.
const std::vector<std::string>& input_axis_names();
void add_device_axis_names(const InputDevice& device);

// Event code of a name, 0 when unknown. Aliases first, then the fixed
// names, the system's key names, the built-in key table (exactly, then
// loosely), a "0x%x" scan code and a device button; naming a device's
// button starts watching that device's buttons.
int key_code_of_name(const char* name);
// Name of an event code (interned), or null when it has none: characters,
// unknown devices.
const char* name_of_key_code(int code);

// Opens an axis by name; null when no device has it or it will not open.
AxisHandle* open_axis(const char* name);
void close_axis(AxisHandle* axis);
// Raw value of an open axis; 0 for null.
int read_axis(AxisHandle* axis);

// Polls the devices whose buttons are watched.
void poll_watched_devices();
// The oldest event stamped at or before the moment (any event when all is
// set); when none is waiting, the watched devices are polled and the queue
// is tried once more.
bool read_event(double moment, bool all, InputEvent* out);

// The system's name of a scan code ("" when it has none); null restores
// the built-in table alone. The names are read again at the next lookup.
void set_system_key_names(const char* (*name_of_scan_code)(int scan_code));
