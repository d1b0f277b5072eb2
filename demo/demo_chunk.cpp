/*
 * Encodes and decodes the little-endian byte layouts of the demo stream: a chunk head whose length
 * field is XORed with the previous payload length, and the fixed-size state entries and race
 * events appended to a payload. Each encoder mirrors its decoder's offsets, so a change to one
 * side must be made on the other.
 */
#include "demo/demo_chunk.h"

#include <cstring>

uint32_t read_u32_le(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void write_u32_le(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<uint8_t> encode_chunk(uint32_t previous_length, int32_t step, uint8_t type,
                                  const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out(kChunkHeadSize + payload.size());
  // With payloads of 20 then 30 bytes, the file stores 20^0=20 and then 30^20=10. A reader needs
  // the previous length, 20, to recover 30, and a reader walking backwards undoes the chain the
  // same way.
  write_u32_le(out.data(), static_cast<uint32_t>(payload.size()) ^ previous_length);
  // A negative step survives the round trip as its two's complement bits.
  write_u32_le(out.data() + 4, static_cast<uint32_t>(step));
  out[8] = type;
  if (!payload.empty()) std::memcpy(out.data() + kChunkHeadSize, payload.data(), payload.size());
  return out;
}

ChunkHead decode_chunk_head(const uint8_t* b, uint32_t previous_length) {
  ChunkHead h;
  h.length = read_u32_le(b) ^ previous_length;
  h.step = static_cast<int32_t>(read_u32_le(b + 4));
  h.type = b[8];
  return h;
}

void append_state_entry(std::vector<uint8_t>& payload, const StateEntry& e) {
  size_t at = payload.size();
  payload.resize(at + kStateEntrySize);
  payload[at] = e.rider;
  write_u32_le(payload.data() + at + 1, static_cast<uint32_t>(e.step));
  // The layout is rider at offset 0, step at offsets 1 to 4, and the record from offset 5,
  // kStateEntrySize bytes in all.
  std::memcpy(payload.data() + at + 5, e.state.data(), kStateRecordSize);
}

StateEntry decode_state_entry(const uint8_t* b) {
  StateEntry e;
  e.rider = b[0];
  e.step = static_cast<int32_t>(read_u32_le(b + 1));
  std::memcpy(e.state.data(), b + 5, kStateRecordSize);
  return e;
}

void append_race_event(std::vector<uint8_t>& payload, const RaceEvent& e) {
  size_t at = payload.size();
  payload.resize(at + kRaceEntrySize);
  payload[at] = e.kind;
  payload[at + 1] = e.rider;
  write_u32_le(payload.data() + at + 2, static_cast<uint32_t>(e.step));
  write_u32_le(payload.data() + at + 6, e.value);
}

RaceEvent decode_race_event(const uint8_t* b) {
  RaceEvent e;
  e.kind = b[0];
  e.rider = b[1];
  e.step = static_cast<int32_t>(read_u32_le(b + 2));
  e.value = read_u32_le(b + 6);
  return e;
}
