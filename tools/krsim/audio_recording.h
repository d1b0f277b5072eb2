// --record-audio for the headless verbs: the readback driver mixes every
// bike's engine note, heard from a watched bike, one block a step.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

struct Bike;
struct Session;

class AudioRecording {
 public:
  // Heard through the session's engine voices.
  explicit AudioRecording(Session& session) : session_(&session) {}
  // Opens the file and the readback driver; false when either fails. The
  // bikes heard are the session's, or else these, bike k in slot k.
  bool open(const std::string& file, std::vector<const Bike*> bikes = {});
  // After each step: the engines' notes and one block into the file.
  void step(int watched_slot);
  void close();
  ~AudioRecording() { close(); }

 private:
  const Bike* bike_in(int slot) const;

  Session* session_;
  FILE* file_ = nullptr;
  std::vector<const Bike*> bikes_;
};
