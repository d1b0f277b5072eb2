/*
 * Keeps the current window driver in one pointer that starts at a null table. Every null operation
 * does nothing or reports failure, except create, which reports success.
 */
#include "platform/window.h"

namespace {
std::vector<std::string> no_modes() { return {}; }
// Creating succeeds so that start-up goes on without a display.
bool create_nothing(const WindowRequest&) { return true; }
bool no() { return false; }
bool no_frame(int*, int*) { return false; }
void no_change(int, int, bool) {}
void* no_proc(const char*) { return nullptr; }
void nothing() {}

const WindowDriver kNull = {
    .name = "null",
    .display_modes = no_modes,
    .create = create_nothing,
    .exists = no,
    .begin_frame = no_frame,
    .end_frame = no,
    .change_mode = no_change,
    .pump_events = nothing,
    .gl_proc = no_proc,
    .destroy = nothing,
};
const WindowDriver* g_driver = &kNull;
}  // namespace

const WindowDriver& null_window_driver() { return kNull; }
// A null argument puts the null table back, so window_driver never dereferences a null pointer.
void set_window_driver(const WindowDriver* driver) { g_driver = driver ? driver : &kNull; }
const WindowDriver& window_driver() { return *g_driver; }
