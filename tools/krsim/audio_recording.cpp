/*
 * Writes the mixed engine sound of a session's bikes to a raw file. open starts the readback
 * driver and reloads each slot's voice. step, called after each simulation step, puts the listener
 * on the watched bike, updates every voice and appends the block read back. close releases the
 * voices and stops the driver.
 */
#include "tools/krsim/audio_recording.h"

#include "session/session.h"
#include "session/session_sound.h"
#include "platform/audio.h"

namespace {
// 88320 / 690 gives 128 blocks a second.
constexpr int kRate = 88320;
constexpr int kBlock = 690;  // one step at that rate
}  // namespace

const Bike* AudioRecording::bike_in(int slot) const {
  if (bikes_.empty()) return slot_bike(*session_, slot);
  // With bikes given, slot k hears bikes_[k], and slots past the list hear none.
  return slot >= 0 && size_t(slot) < bikes_.size() ? bikes_[size_t(slot)] : nullptr;
}

bool AudioRecording::open(const std::string& file, std::vector<const Bike*> bikes) {
  bikes_ = std::move(bikes);
  file_ = std::fopen(file.c_str(), "wb");
  if (!file_) return false;
  if (!tarn_start_recording_audio(kRate, kBlock)) {
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  // The voices are made when a driver is open: load them again now.
  for (int slot = 0; slot < kSlotCount; ++slot)
    if (const Bike* b = bike_in(slot)) load_slot_sound(*session_, slot, *b);
  return true;
}

void AudioRecording::step(int watched_slot) {
  if (!file_) return;
  if (const Bike* watched = bike_in(watched_slot)) listen_at(*watched);
  for (int slot = 0; slot < kSlotCount; ++slot)
    if (const Bike* b = bike_in(slot)) update_bike_sound(*session_, slot, *b, slot == watched_slot ? 1.0 : 0.8);
  tarn_audio().update();
  size_t bytes = 0;
  if (const uint8_t* samples = tarn_audio().read_back(&bytes)) std::fwrite(samples, 1, bytes, file_);
}

void AudioRecording::close() {
  if (!file_) return;
  release_slot_sounds(*session_);
  tarn_stop_audio();
  std::fclose(file_);
  file_ = nullptr;
  bikes_.clear();
}
