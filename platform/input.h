// The input driver: what finds the devices beside the keyboard (joysticks,
// pads, the mouse as a device), takes the window system's key, text, mouse
// and device events into the event queue, and knows where the pointer is.
// A table of operations; the null driver has no devices, its pointer stays
// at the origin and nothing but injected events reaches the queue.
#pragma once

struct InputDriver {
  const char* name;
  // The roll call of devices and the start of event taking; called once
  // the window exists.
  void (*start)();
  void (*stop)();
  // The pointer in pixels of the window's client area.
  void (*pointer_position)(int* x, int* y);
  // Plays a key, character or mouse button change through the same path
  // as the player's own (scripted input); false for a code it cannot play.
  bool (*inject)(int code, bool pressed);
};

const InputDriver& null_input_driver();
void set_input_driver(const InputDriver* driver);
const InputDriver& input_driver();

// Starts the input layer: the pointer device "cursor" (two axes, x and y)
// with its aliases ("cursor-x", "cursor-y", "cursor-left", ...), then the
// driver's devices. stop_input forgets every device and stops the driver;
// open axes must be closed before.
void start_input();
void stop_input();
// The aliases of the first two joysticks and of the mouse as a device
// ("joystick-a-x" for "Joystick1.axis[0]", "mouse-left" ...): added by a
// driver once its roll call is over.
void add_device_aliases();
