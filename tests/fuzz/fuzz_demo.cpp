// Demo files: the input is a ".krdemo" file in the data folder. One that
// opens has its riders placed, is read ahead step by step with skips and
// rewinds thrown in, and every state that reaches a ring lies in the ring
// of a placed rider and decodes to finite values and unit quaternions; the
// race events kept belong to recorded riders and lie within the clock.
#include <cmath>
#include <memory>

#include "demo/demo_files.h"
#include "demo/demo_header.h"
#include "demo/demo_player.h"
#include "demo/demo_recorder.h"
#include "demo/state_record.h"
#include "files/file_stream.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

constexpr int kFirstSlot = 7;  // the riders sit from here on

void check_state(const HistoryEntry& e, int version) {
  StateScale scale;
  scale.extent = 1024;
  scale.lowest_height = -20;
  const StateRecord r = decode_state_record(e.state.data(), scale, version);
  for (double v : r.frame_position) fuzz_check(std::isfinite(v), "a decoded position is finite");
  for (double v : r.rider_offset) fuzz_check(std::isfinite(v), "a decoded rider offset is finite");
  for (const double* q : {r.frame_quaternion, r.rider_quaternion}) {
    // Within the record's rounding (a thousandth of its length) a stored
    // quaternion is kept as it is; further off it is normalised.
    const double l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    fuzz_check(std::fabs(l - 1) <= 1e-3 + 1e-9, "a decoded quaternion has unit length, within the record's rounding");
  }
  fuzz_check(r.gear >= 0 && r.gear <= 7 && r.throttle >= 0 && r.throttle <= 1, "controls within their ranges");
  fuzz_check(r.engine_rpm >= 0 && r.engine_rpm <= 32768, "engine speed within its range");
}

void check_rings(const DemoPlayer& p, const HistoryRings& rings) {
  const int riders = demo_rider_count(p);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const HistoryRing& ring = rings.slots[slot];
    const bool placed = slot >= kFirstSlot && slot < kFirstSlot + riders;
    fuzz_check(placed || history_count(ring) == 0, "only the placed riders' rings take states");
    for (int k = 0; const HistoryEntry* e = history_entry_back(ring, k); ++k) {
      fuzz_check(e->step >= 0 && e->step <= kMaxDemoStep, "a state's step is within the recording's clock");
      check_state(*e, demo_record_version(p));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_data_folder();
  const size_t choice = fuzz_choice(data, size, 2);  // 1: a time-trial ghost
  const std::string path = fuzz_write("d.krdemo", std::string(reinterpret_cast<const char*>(data), size));
  DemoPlayer p;
  if (!open_demo(p, path.c_str(), kSlotCount - kFirstSlot, choice == 1)) {
    fuzz_check(!demo_playing(p), "a refused demo is closed");
    return 0;
  }
  const int riders = demo_rider_count(p);
  fuzz_check(riders >= 1 && riders <= kSlotCount - kFirstSlot, "the riders fit the free places");
  for (int r = 0; r < riders; ++r) fuzz_check(set_demo_rider_slot(p, r, kFirstSlot + r), "a rider is placed");
  auto rings = std::make_unique<HistoryRings>();
  int current = choice == 1 ? 38400 : 0;
  for (int k = 0; k < 400 && demo_playing(p); ++k, ++current) {
    read_demo_ahead(p, *rings, current);
    fuzz_check(current >= 0 && current <= kMaxDemoStep, "the clock stays within the recording's");
    if (k == 150) seek_demo_to_step(p, *rings, current + 300, current);
    if (k == 200) seek_demo_to_step(p, *rings, current - 500, current);
    if (k % 50 == 0) check_rings(p, *rings);
  }
  check_rings(p, *rings);
  for (const RaceEvent& e : p.events) {
    fuzz_check(e.step >= 0 && e.step <= kMaxDemoStep, "a race event's step is within the recording's clock");
    fuzz_check(e.rider < riders, "a race event belongs to a recorded rider");
  }
  fuzz_check(!choice || p.events.empty(), "a ghost keeps no race events");
  return 0;
}

void fuzz_seeds(const std::string& name, const std::string& bytes, std::vector<std::string>& inputs) {
  if (fuzz_ends_with(name, ".krdemo")) inputs.push_back(fuzz_with_choice(0, bytes));
  if (!name.empty()) return;
  // A short recording of two riders, as the recorder writes it.
  const std::string path = fuzz_data_folder() + "seed.krdemo";
  auto rings = std::make_unique<HistoryRings>();
  DemoRecorder r;
  RecordingStart start;
  start.track = "hills";
  start.file_name = path;
  int step = 0;
  for (int i = 0; i < 2; ++i) {
    RecordedRider rider;
    rider.slot = 3 + i;
    rider.description.bike = "rm125";
    rider.description.number = std::to_string(i + 1);
    rider.description.name = "Seed";
    rider.current_state = [i, &step] {
      StateBytes b{};
      for (int k = 0; k < kStateRecordSize; ++k) b[k] = static_cast<uint8_t>(i * 40 + step * 3 + k * 11);
      return b;
    };
    start.riders.push_back(rider);
  }
  // With the race's events: crossings, a carry off the 4-step grid.
  start.race_events = true;
  if (!start_demo_recording(r, start)) return;
  for (step = 1; step <= 80; ++step) {
    if (step == 9) note_demo_jump(r, 4);
    if (step % 20 == 0) record_demo_event(r, 3 + step / 20 % 2, kGateEvent, step - 1, static_cast<uint32_t>(step / 20));
    record_demo_step(r, *rings, step, step == 80);
  }
  finish_demo_recording(r);
  std::string seed;
  if (read_whole_data_file(path.c_str(), seed, 1 << 20)) {
    inputs.push_back(fuzz_with_choice(0, seed));
    inputs.push_back(fuzz_with_choice(1, seed));
    // The same riders in a version 5 file: a record set per step.
    std::string v5 = "KR05 2 0 0 1792\nhills\nrm125||||\n1\nrm125||||\n2\n";
    v5.append(seed.end() - 3 * kStateRecordSize, seed.end());
    inputs.push_back(fuzz_with_choice(0, v5));
  }
  fuzz_remove("seed.krdemo");
}
