/*
 * Holds input events in one process-wide ring under a mutex, kept sorted by stamp. queue_event
 * inserts by shifting later-stamped entries up one slot, and next_event and next_event_until take
 * from the head, which always holds the oldest stamp.
 */
#include "platform/event_queue.h"

#include <mutex>

namespace {

// A fixed ring: queuing allocates nothing, and placing an event by its
// stamp moves only the entries stamped later than it.
struct EventRing {
  std::mutex lock;
  InputEvent entries[kEventQueueSize];
  int head = 0;
  int count = 0;
};

EventRing& ring() {
  static EventRing r;
  return r;
}

// Slot of the i-th oldest entry, wrapping past the end: head 250 and i 10 give slot 4 of 256.
int at(const EventRing& r, int i) { return (r.head + i) % kEventQueueSize; }

// Callers check count first; take never fails on its own and always returns true, so it can end a
// && chain.
bool take(EventRing& r, InputEvent* out) {
  *out = r.entries[r.head];
  r.head = (r.head + 1) % kEventQueueSize;
  --r.count;
  return true;
}

}  // namespace

bool queue_event(const InputEvent& event) {
  EventRing& r = ring();
  std::lock_guard<std::mutex> guard(r.lock);
  if (r.count >= kEventQueueSize) return false;
  int place = r.count;
  // The strict > stops the new event behind any entry with the same stamp, which keeps equal
  // stamps in arrival order.
  while (place > 0 && r.entries[at(r, place - 1)].time > event.time) {
    r.entries[at(r, place)] = r.entries[at(r, place - 1)];
    --place;
  }
  r.entries[at(r, place)] = event;
  ++r.count;
  return true;
}

bool next_event(InputEvent* out) {
  EventRing& r = ring();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.count > 0 && take(r, out);
}

bool next_event_until(double moment, InputEvent* out) {
  EventRing& r = ring();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.count > 0 && r.entries[r.head].time <= moment && take(r, out);
}

void clear_events() {
  EventRing& r = ring();
  std::lock_guard<std::mutex> guard(r.lock);
  // The entries are left in place; a count of 0 makes them unreachable.
  r.head = r.count = 0;
}

int queued_event_count() {
  EventRing& r = ring();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.count;
}
