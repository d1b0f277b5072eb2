/*
 * Turns a race into a demo file. start_demo_recording sorts and checks the riders, opens the file
 * and writes the header. record_demo_step then samples states into the slots' history rings and,
 * on chunk steps, drains each ring's pending entries into a states chunk, followed by a race chunk
 * of the events queued by record_demo_event and note_demo_jump. record_demo_text adds text chunks,
 * and finish_demo_recording closes the file and applies any name set by name_demo. Each chunk is
 * encoded with last_length, the previous chunk's payload length, so every chunk must go out
 * through write_chunk in file order.
 */
#include "demo/demo_recorder.h"

#include <algorithm>
#include <array>

#include "demo/demo_chunk.h"
#include "demo/demo_files.h"
#include "platform/log.h"
#include "platform/messages.h"

namespace {

// One chunk, head and payload, in one write, then flushed: a crash leaves
// either the whole chunk on disk or none of it past the last flush.
bool write_chunk(DemoRecorder& r, int step, uint8_t type, const std::vector<uint8_t>& payload) {
  // A failed write or flush drops the file, so demo_recording turns false and every later call
  // does nothing.
  std::vector<uint8_t> chunk = encode_chunk(r.last_length, step, type, payload);
  bool ok = write_block(r.file.get(), chunk.data(), chunk.size()) == chunk.size() && flush_data_file(r.file.get()) == 0;
  if (!ok) {
    show_message("Demo recording stopped: cannot write %s\n", r.file_name.c_str());
    r.file.reset();
    return false;
  }
  // Updated only after a successful write, so the next chunk's head carries this payload's length.
  r.last_length = static_cast<uint32_t>(payload.size());
  return true;
}

}  // namespace

bool demo_recording(const DemoRecorder& r) { return r.file != nullptr; }

bool start_demo_recording(DemoRecorder& r, RecordingStart start) {
  // Finishing also applies a pending rename of the recording being closed.
  if (demo_recording(r)) finish_demo_recording(r);
  if (start.riders.empty() || start.riders.size() > static_cast<size_t>(kSlotCount)) {
    show_message("Demo not recorded: no riders to record\n");
    return false;
  }
  // Sorting makes the rider index follow slot order, and puts a slot taken twice next to itself,
  // so the loop below finds it by comparing neighbours.
  std::sort(start.riders.begin(), start.riders.end(),
            [](const RecordedRider& a, const RecordedRider& b) { return a.slot < b.slot; });
  for (size_t i = 0; i < start.riders.size(); ++i) {
    int slot = start.riders[i].slot;
    if (slot < 0 || slot >= kSlotCount || (i > 0 && start.riders[i - 1].slot == slot)) {
      show_message("Demo not recorded: bad rider slot %d\n", slot);
      return false;
    }
  }
  std::string name;
  if (!start.file_name.empty()) {
    name = start.file_name;
  } else if (start.time_trial) {
    name = time_trial_demo_name(start.track, kLastLapDemo);
  } else {
    // Only the default name rotates backups; a chosen file or a time-trial lap file keeps none.
    rotate_demo_backups(start.demo_backups);
    name = kDefaultDemo;
  }
  DataFilePtr f(open_data_file(name.c_str(), "wb"));
  if (!f) {
    show_message("Demo not recorded: cannot write %s\n", name.c_str());
    return false;
  }
  DemoHeader h;
  h.track = start.track;
  h.time_limit_steps = start.time_limit_steps;
  h.extra_laps = start.extra_laps;
  h.start_step = start.start_step;
  h.race_events = start.race_events;
  for (const RecordedRider& rider : start.riders) h.riders.push_back(rider.description);
  std::string text = format_demo_header(h);
  // On failure the recorder is left with no file, since any previous recording was already
  // finished above.
  if (write_block(f.get(), text.data(), text.size()) != text.size() || flush_data_file(f.get()) != 0) {
    show_message("Demo not recorded: cannot write %s\n", name.c_str());
    return false;
  }
  r.file = std::move(f);
  r.file_name = name;
  r.last_length = 0;
  r.riders = std::move(start.riders);
  r.race_events = start.race_events;
  r.pending_events.clear();
  // One jump flag per rider, all clear.
  r.jumped.assign(r.riders.size(), 0);
  return true;
}

namespace {
// Linear search by slot; -1 for a slot that is not recorded.
int rider_of_slot(const DemoRecorder& r, int slot) {
  for (size_t i = 0; i < r.riders.size(); ++i)
    if (r.riders[i].slot == slot) return static_cast<int>(i);
  return -1;
}
}  // namespace

void record_demo_event(DemoRecorder& r, int slot, RaceEventKind kind, int step, uint32_t value) {
  if (!demo_recording(r) || !r.race_events) return;
  const int rider = rider_of_slot(r, slot);
  if (rider < 0) return;
  // The rider index goes out as one byte; there are at most kSlotCount (160) riders, so it fits.
  append_race_event(r.pending_events, {kind, static_cast<uint8_t>(rider), step, value});
}

void note_demo_jump(DemoRecorder& r, int slot) {
  if (!demo_recording(r)) return;
  const int rider = rider_of_slot(r, slot);
  if (rider >= 0 && static_cast<size_t>(rider) < r.jumped.size()) r.jumped[rider] = 1;
}

void record_demo_step(DemoRecorder& r, HistoryRings& rings, int step, bool final) {
  if (!demo_recording(r)) return;
  // With an interval of 4, steps 0, 4 and 8 sample every rider; step 6 samples only a jumped
  // rider, or every rider when final.
  const bool sample = step % kStateInterval == 0 || final;
  for (size_t i = 0; i < r.riders.size(); ++i) {
    const RecordedRider& rider = r.riders[i];
    const bool jumped = i < r.jumped.size() && r.jumped[i];
    // A rider with no current_state is never sampled here, but its ring's received entries are
    // still drained into the chunk below.
    if (!rider.current_state || !(sample || jumped)) continue;
    add_state_to_history(rings, rider.slot, rider.current_state(), step);
    if (jumped) {
      r.jumped[i] = 0;
      // The state at the new place is the first one after the carry; the
      // mark goes out with the race events, which a reader takes after the
      // states of the same chunk.
      append_race_event(r.pending_events, {kJumpEvent, static_cast<uint8_t>(i), step, 0});
    }
  }
  if (step % kChunkInterval != 0 && !final) return;
  std::vector<uint8_t> payload;
  for (size_t i = 0; i < r.riders.size(); ++i) {
    HistoryRing& ring = rings.slots[r.riders[i].slot];
    // Walking k from pending-1 down to 0 emits the pending entries oldest first; a null entry is
    // skipped.
    for (int k = ring.pending - 1; k >= 0; --k)
      if (const HistoryEntry* e = history_entry_back(ring, k))
        append_state_entry(payload, {static_cast<uint8_t>(i), e->step, e->state});
    // Reset even when nothing was emitted, so the next chunk holds only entries added after this
    // one.
    ring.pending = 0;
  }
  // The return keeps a race chunk from following a states chunk that failed to write.
  if (!payload.empty() && !write_chunk(r, step, kStatesChunk, payload)) return;
  if (!r.pending_events.empty()) {
    std::vector<uint8_t> events;
    // The swap hands the queued events to this chunk and leaves the queue empty for the next.
    events.swap(r.pending_events);
    // Written after the states chunk at the same step, so a reader already holds the states that
    // the jump marks refer to.
    write_chunk(r, step, kRaceChunk, events);
  }
}

bool record_demo_text(DemoRecorder& r, int step, std::string_view text) {
  if (!demo_recording(r)) return false;
  // substr keeps at most kMaxChunkText characters; a shorter text is kept whole.
  text = text.substr(0, kMaxChunkText);
  return write_chunk(r, step, kTextChunk, std::vector<uint8_t>(text.begin(), text.end()));
}

bool name_demo(DemoRecorder& r, const std::string& name) {
  std::string file;
  if (!named_demo_file(name, &file)) {
    show_message("Can't name a demo '%s'\n", clean_description_text(name).c_str());
    return false;
  }
  // Only remembered here; finish_demo_recording performs the rename, and a later name replaces
  // this one.
  r.rename_to = file;
  return true;
}

void finish_demo_recording(DemoRecorder& r) {
  // Resetting the pointer closes the file before the rename.
  r.file.reset();
  r.riders.clear();
  r.pending_events.clear();
  r.jumped.clear();
  if (r.rename_to.empty()) return;
  // On failure the file keeps its name; rename_to is cleared either way, so a name is applied
  // once.
  if (!rename_data_file(kDefaultDemo, r.rename_to.c_str()))
    show_message("Can't rename %s to %s\n", kDefaultDemo, r.rename_to.c_str());
  r.rename_to.clear();
}
