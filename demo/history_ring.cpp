/*
 * Holds each slot's last kHistoryLength states in a circular array: newest indexes the latest
 * entry, back_index counts back from it, and step -1 marks an empty entry, which ends any walk
 * back. add_state_to_history keeps steps rising from oldest to newest by dropping later entries
 * first. pending counts entries not yet written, which record_demo_step drains.
 */
#include "demo/history_ring.h"

#include <cstdlib>

#include "platform/log.h"

namespace {
// The double modulo keeps the index in 0..127 when newest - i is negative: newest 2 and i 5 give
// ((-3 % 128) + 128) % 128 = 125.
int back_index(const HistoryRing& r, int i) { return ((r.newest - i) % kHistoryLength + kHistoryLength) % kHistoryLength; }
}  // namespace

const HistoryEntry* history_entry_back(const HistoryRing& r, int i) {
  if (i < 0 || i >= kHistoryLength) return nullptr;
  const HistoryEntry& e = r.entries[back_index(r, i)];
  return e.step == -1 ? nullptr : &e;
}

int history_count(const HistoryRing& r) {
  int n = 0;
  while (history_entry_back(r, n)) ++n;
  return n;
}

bool history_has_state_near(const HistoryRing& r, int step, int within) {
  for (const HistoryEntry& e : r.entries)
    if (e.step != -1 && std::abs(e.step - step) <= within) return true;
  return false;
}

bool add_state_to_history(HistoryRings& rings, int slot, const StateBytes& state, int step) {
  if (slot < 0 || slot >= kSlotCount) {
    tarn_log("History: no ring for slot %d\n", slot);
    return false;
  }
  if (step < 0) {
    tarn_log("History: slot %d refused a state at step %d\n", slot, step);
    return false;
  }
  HistoryRing& r = rings.slots[slot];
  // Walks back while entries are at or after the step: an entry at that very step leaves the ring
  // as it is, and each later one is emptied as newest steps back.
  for (int i = 0; i < kHistoryLength; ++i) {
    HistoryEntry& e = r.entries[r.newest];
    if (e.step == -1 || e.step < step) break;
    if (e.step == step) return true;
    // A later state is superseded; when it had not been written yet it no
    // longer counts as pending.
    e.step = -1;
    if (r.pending > 0) --r.pending;
    r.newest = back_index(r, 1);
  }
  // The new entry goes after newest, overwriting the oldest when the ring is full; its jump flag
  // starts clear.
  r.newest = (r.newest + 1) % kHistoryLength;
  r.entries[r.newest] = {step, state, false};
  // Capped at the ring length, since no more entries than that can be drained.
  if (r.pending < kHistoryLength) ++r.pending;
  return true;
}

bool mark_history_jump(HistoryRings& rings, int slot, int step) {
  if (slot < 0 || slot >= kSlotCount) return false;
  HistoryRing& r = rings.slots[slot];
  for (int i = 0; i < kHistoryLength; ++i) {
    HistoryEntry& e = r.entries[back_index(r, i)];
    // Steps fall while walking back, so an empty entry or an earlier step means the step is not
    // held.
    if (e.step == -1 || e.step < step) return false;
    if (e.step == step) {
      e.jump = true;
      return true;
    }
  }
  return false;
}

void clear_history(HistoryRing& r) {
  // With every entry empty, newest can restart at 0.
  for (HistoryEntry& e : r.entries) e.step = -1;
  r.newest = 0;
  r.pending = 0;
}

void clear_all_history(HistoryRings& rings) {
  for (HistoryRing& r : rings.slots) clear_history(r);
}
