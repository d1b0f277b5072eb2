/*
 * Keeps the device list and the axis names in the record put in use, and translates between event
 * codes and names. A name goes through the aliases, then three tables (the fixed names, the
 * system's key names read lazily from the driver's source, and the built-in table), exactly and
 * then loosely. After that it is tried as a hex scan code and last as a device button. Each device
 * gets a distinct code base in the upper bits, and a button's code is that base plus the button
 * number.
 */
#include "platform/input_devices.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/log.h"
#include "platform/names.h"
#include "platform/record_in_use.h"
#include "platform/window.h"

namespace {

struct FixedName {
  const char* name;
  int code;
};
// Fixed names are checked before any table, both when looking up a name and when naming a code.
const FixedName kFixedNames[] = {
    {"Close", kCloseEvent},
    {"Mouse Left", kMouseLeftCode},
    {"Mouse Middle", kMouseMiddleCode},
    {"Mouse Right", kMouseRightCode},
};

// The driver's source of the system's key names.
const char* (*g_system_source)(int) = nullptr;

InputDeviceRecord& record() { return RecordInUse<InputDeviceRecord>::get(); }

// Reads the name of every scan code from the source once per record, interning the non-empty ones.
// A missing source or an empty name leaves null, so lookups fall through to the built-in table.
// set_system_key_names clears the flag so the names are read again.
const char* const* system_key_names() {
  if (!record().system_read) {
    record().system_read = true;
    for (int scan = 0; scan < TARN_SCAN_CODES; ++scan) {
      const char* name = g_system_source ? g_system_source(scan) : nullptr;
      record().system_names[scan] = name && *name ? tarn_intern(name) : nullptr;
    }
  }
  return record().system_names;
}

using Compare = int (*)(const char*, const char*);

// The fixed names, the system's key names and the built-in table, in that
// order, under one comparison.
int code_in_tables(const char* name, Compare equal) {
  // equal returns 0 for a match, as strcmp does; the first table holding the name wins, so a fixed
  // name hides a key of the same name.
  for (const FixedName& f : kFixedNames)
    if (equal(f.name, name) == 0) return f.code;
  const char* const* system = system_key_names();
  for (int scan = 0; scan < TARN_SCAN_CODES; ++scan)
    if (system[scan] && equal(system[scan], name) == 0) return TARN_KEY_BASE + scan;
  int count = 0;
  const TarnKeyName* table = tarn_fallback_key_names(&count);
  for (int i = 0; i < count; ++i)
    if (equal(table[i].name, name) == 0) return TARN_KEY_BASE + table[i].scan_code;
  // No table has the name; 0 is the shared "unknown" result.
  return 0;
}

// "Joystick1.key[3]" or "Joystick1 button 3".
int device_button_code(const char* name) {
  // The dotted form is tried first. For "Joystick1 button 3" the first scan reads the whole text
  // and then fails on the missing ".key[", so only the second scan matches, giving device
  // Joystick1 and button 3.
  char device_name[64];
  int button = -1;
  if (std::sscanf(name, "%63[^.].key[%d]", device_name, &button) != 2 &&
      std::sscanf(name, "%63s button %d", device_name, &button) != 2) {
    return 0;
  }
  InputDevice* device = find_input_device(device_name);
  // A device with base 0 has no button codes, and buttons at or past 256 would spill into the base
  // bits.
  if (!device || device->code_base == 0 || button < 0 || button >= kMaxCodedButtons ||
      button >= device->button_count) {
    return 0;
  }
  // Resolving a button's name is what turns on polling for its device; enable_buttons runs only at
  // the first such name.
  if (!device->watch_buttons) {
    device->watch_buttons = true;
    if (device->ops && device->ops->enable_buttons) device->ops->enable_buttons(device);
  }
  return device->code_base + button;
}

bool base_taken(int base) {
  for (const InputDevice* d : record().devices)
    if (d->code_base == base) return true;
  return false;
}

// "Joystick1.axis[0]" or "Joystick1 axis 0".
bool parse_axis_name(const char* name, InputDevice** device, int* axis) {
  char device_name[64];
  int index = -1;
  if (std::sscanf(name, "%63[^.].axis[%d]", device_name, &index) != 2 &&
      std::sscanf(name, "%63s axis %d", device_name, &index) != 2) {
    return false;
  }
  InputDevice* d = find_input_device(device_name);
  // The index must lie within the device's axes; an unknown device gives false.
  if (!d || index < 0 || index >= d->axis_count) return false;
  *device = d;
  *axis = index;
  return true;
}

}  // namespace

// "Pad 1.0" becomes "Pad10"; if that name is taken, "Pad10#2", then "Pad10#3", until a name is
// free.
std::string unique_device_name(const char* instance_name) {
  std::string base;
  for (const char* c = instance_name; *c; ++c)
    if (*c != ' ' && *c != '.') base += *c;
  std::string name = base;
  for (int n = 2; find_input_device(name.c_str()); ++n) name = base + "#" + std::to_string(n);
  return name;
}

// Hashes the name into bits 16..30. Bytes at even indexes are summed into 16 bits and those at odd
// indexes into 8 bits, then combined as even + 256 * odd, masked to 15 bits and shifted up 16. For
// "ab", even 97 and odd 98 give 97 + 25088 = 25185, a base of 25185 << 16.
int device_code_base(const char* name) {
  uint16_t even = 0;
  uint8_t odd = 0;
  for (size_t i = 0; name[i]; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (i % 2 == 0) {
      even = static_cast<uint16_t>(even + c);
    } else {
      odd = static_cast<uint8_t>(odd + c);
    }
  }
  return ((even + 256 * odd) & 0x7FFF) << 16;
}

InputDevice* add_input_device(const std::string& name, int axes, int buttons, bool relative,
                              const InputDeviceOps* ops, void* data) {
  int base = device_code_base(name.c_str());
  // Steps one base (0x10000) at a time until the base is non-zero and unused; after 65535 steps
  // the device gets base 0 and so has no button codes.
  for (int step = 0; base == 0 || base_taken(base); ++step) {
    if (step == 65535) {
      base = 0;
      break;
    }
    // In unsigned arithmetic: the step past the last base wraps to 0 (and
    // on to the first) instead of overflowing.
    base = static_cast<int>((static_cast<unsigned>(base) + 0x10000u) & 0x7FFF0000u);
  }
  // The record owns the device until remove_input_devices deletes it.
  InputDevice* d = new InputDevice;
  d->name = name;
  d->code_base = base;
  d->axis_count = axes;
  d->button_count = buttons;
  d->relative = relative;
  d->ops = ops;
  d->data = data;
  // Appended at the end, so the list stays oldest first.
  record().devices.push_back(d);
  return d;
}

InputDevice* find_input_device(const char* name) {
  for (InputDevice* d : record().devices)
    if (d->name == name) return d;
  return nullptr;
}

void use_input_devices(InputDeviceRecord* devices) { RecordInUse<InputDeviceRecord>::use(devices); }

const std::vector<InputDevice*>& input_devices() { return record().devices; }

// Each device's destroy runs before it is deleted, and the axis names are dropped along with the
// devices.
void remove_input_devices() {
  for (InputDevice* d : record().devices) {
    if (d->open_count > 0) tarn_log("%s still has %d axes open\n", d->name.c_str(), d->open_count);
    if (d->ops && d->ops->destroy) d->ops->destroy(d);
    delete d;
  }
  record().devices.clear();
  record().axis_names.clear();
}

const std::vector<std::string>& input_axis_names() { return record().axis_names; }

void add_device_axis_names(const InputDevice& device) {
  char name[256];
  for (int axis = 0; axis < device.axis_count; ++axis) {
    // The device name is cut to 200 characters so that the text fits the buffer.
    std::snprintf(name, sizeof name, "%.200s axis %d", device.name.c_str(), axis);
    record().axis_names.push_back(name);
  }
}

// The exact pass over all three tables runs before the loose pass, so an exact match in a later
// table wins over a loose match in an earlier one.
int key_code_of_name(const char* name) {
  if (!name || !*name) return 0;
  name = tarn_alias_of(name);
  if (int code = code_in_tables(name, std::strcmp)) return code;
  if (int code = code_in_tables(name, tarn_names_equal)) return code;
  if (int code = tarn_hex_key_code(name)) return code;
  return device_button_code(name);
}

const char* name_of_key_code(int code) {
  for (const FixedName& f : kFixedNames)
    if (f.code == code) return f.name;
  char text[1100];
  // A code outside the keyboard range is read as a device base in the upper bits and a button in
  // the low bits; a matching device gives "<name> button <n>".
  if (code < TARN_KEY_BASE || code >= TARN_KEY_BASE + TARN_SCAN_CODES) {
    const int base = code & 0x7FFF0000;
    if (base == 0 || (code & 0xFFFF) >= kMaxCodedButtons) return nullptr;
    for (const InputDevice* d : record().devices) {
      if (d->code_base != base) continue;
      std::snprintf(text, sizeof text, "%.1000s button %d", d->name.c_str(), code & 0xFF);
      return tarn_intern(text);
    }
    return nullptr;
  }
  const int scan = code - TARN_KEY_BASE;
  // Keyboard names come from the system first, then the built-in table, then the "0x%x" form,
  // which key_code_of_name reads back through tarn_hex_key_code.
  if (const char* system = system_key_names()[scan]) return system;
  if (const char* built_in = tarn_fallback_key_name(code)) return built_in;
  std::snprintf(text, sizeof text, "0x%x", scan);
  return tarn_intern(text);
}

AxisHandle* open_axis(const char* name) {
  if (!name || !*name) return nullptr;
  InputDevice* device = nullptr;
  int axis = 0;
  if (!parse_axis_name(tarn_alias_of(name), &device, &axis)) return nullptr;
  // Only the first handle opens the device; a refused open leaves open_count unchanged and returns
  // no handle.
  if (device->open_count == 0 && device->ops && device->ops->open && !device->ops->open(device)) return nullptr;
  ++device->open_count;
  return new AxisHandle{device, axis};
}

void close_axis(AxisHandle* axis) {
  if (!axis) return;
  InputDevice* d = axis->device;
  // The device is closed when its last handle closes.
  if (--d->open_count == 0 && d->ops && d->ops->close) d->ops->close(d);
  delete axis;
}

int read_axis(AxisHandle* axis) {
  if (!axis || !axis->device->ops || !axis->device->ops->read_axis) return 0;
  return axis->device->ops->read_axis(axis->device, axis->axis);
}

void poll_watched_devices() {
  for (InputDevice* d : record().devices)
    if (d->watch_buttons && d->ops && d->ops->poll) d->ops->poll(d);
}

// The devices are polled only when the queue has nothing to give. The queue is then read once
// more, so events queued by the poll are taken in the same call.
bool read_event(double moment, bool all, InputEvent* out) {
  auto take = [&] { return all ? next_event(out) : next_event_until(moment, out); };
  if (take()) return true;
  poll_watched_devices();
  return take();
}

void set_system_key_names(const char* (*name_of_scan_code)(int scan_code)) {
  g_system_source = name_of_scan_code;
  record().system_read = false;
}
