// Series for the points tests: built in memory, or as the text of a
// ".series" file with every part open to change.
#pragma once
#include <string>
#include <vector>

#include "race/series.h"

// Moto points 10, 8, 6, 4, 2, 1 for places 1..6; round points 100, 50, 25
// on an event that closes a round.
inline SeriesEvent small_event(const std::string& track, bool closes_round) {
  SeriesEvent e;
  e.name = "Moto on " + track;
  e.track = track;
  e.laps = 1;
  const int moto[] = {10, 8, 6, 4, 2, 1};
  for (int i = 0; i < 6; ++i) e.moto_points[i] = moto[i];
  if (closes_round) {
    e.round_points[0] = 100;
    e.round_points[1] = 50;
    e.round_points[2] = 25;
  }
  return e;
}

// Robots with these plates; events closing a round where `closes` says.
inline Series small_series(std::vector<int> plates, const std::vector<bool>& closes,
                           const std::string& track = "rabbithill") {
  Series s;
  s.name = "Test Cup";
  s.file_name = "test.series";
  s.skill = SeriesAmateur;
  s.rider_numbers = std::move(plates);
  for (bool c : closes) s.events.push_back(small_event(track, c));
  return s;
}

inline SeriesLimits test_limits() {
  SeriesLimits l;
  l.tracks = {"rabbithill", "gullyrun"};
  for (int n = 20; n < 100; ++n) l.robot_numbers.push_back(n);
  return l;
}

// The parts of a series file's text.
struct SeriesText {
  std::string name = "\"Test Cup\"";
  std::string head = "2 Amateur";
  std::string plates = "20 21";
  std::string count = "2";
  std::vector<std::string> events = {event("\"Moto 1\" rabbithill 0 3", false),
                                     event("\"Moto 2\" GullyRun 10 1", true)};

  // An event's line with points 40..1 and round points (all 0 unless it
  // closes a round, then 20..1 and zeros).
  static std::string event(const std::string& head, bool closes) {
    std::string t = head + "\n";
    for (int i = 0; i < 40; ++i) t += std::to_string(40 - i) + " ";
    t += "\n";
    for (int i = 0; i < 40; ++i) t += std::to_string(closes && i < 20 ? 20 - i : 0) + " ";
    return t + "\n";
  }
  std::string text() const {
    std::string t = name + "\n" + head + "\n" + plates + "\n" + count + "\n";
    for (const std::string& e : events) t += e;
    return t;
  }
};
