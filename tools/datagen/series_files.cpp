// The points series: a short sprint of two motos on Rabbit Hill, and a
// season of four rounds that moves between the two tracks. Each moto pays
// 25, 22, 20, 18, 16, then one point less per place down to 1 for 20th;
// a round ranks its riders by their motos' points and pays the same table
// again by that rank.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/datagen/datagen.h"

namespace {

constexpr int kPlaces = 40;

std::array<int, kPlaces> motocross_points() {
  std::array<int, kPlaces> p{};
  const int top[] = {25, 22, 20, 18, 16};
  for (int i = 0; i < kPlaces; ++i) p[i] = i < 5 ? top[i] : (i < 20 ? 20 - i : 0);
  return p;
}

struct Moto {
  std::string name, track;
  int minutes, laps;
  bool ends_round;
};

std::string points_line(const std::array<int, kPlaces>& points, bool paid) {
  std::string line;
  for (int i = 0; i < kPlaces; ++i) {
    line += std::to_string(paid ? points[i] : 0);
    line += i % 20 == 19 ? "\n" : " ";
  }
  return line;
}

std::string series_text(const std::string& name, const char* skill, const std::vector<int>& riders,
                        const std::vector<Moto>& motos) {
  const std::array<int, kPlaces> points = motocross_points();
  std::string text = "\"" + name + "\"\n" + std::to_string(riders.size()) + " " + skill + "\n";
  for (size_t i = 0; i < riders.size(); ++i) text += std::to_string(riders[i]) + (i + 1 == riders.size() ? "\n" : " ");
  text += std::to_string(motos.size()) + "\n";
  for (const Moto& m : motos) {
    char head[256];
    std::snprintf(head, sizeof head, "\n\"%s\" %s %d %d\n", m.name.c_str(), m.track.c_str(), m.minutes, m.laps);
    text += head;
    text += points_line(points, true);
    text += points_line(points, m.ends_round);
  }
  return text;
}

}  // namespace

void gen_series(DataSet& ds) {
  // Plates of the robot roster (20..99), spread over its 125s and 250s.
  ds.add_core("rabbithill_sprint.series",
              series_text("Rabbit Hill Sprint", "Novice", {21, 27, 33, 46, 52, 64, 71},
                          {{"Rabbit Hill Sprint, Moto 1", "rabbithill", 0, 3, false},
                           {"Rabbit Hill Sprint, Moto 2", "rabbithill", 0, 3, true}}));
  ds.add_core("ridge_championship.series",
              series_text("Kiwi Ridge Championship", "Amateur", {20, 24, 29, 31, 38, 42, 45, 53, 58, 61, 66, 73, 79, 88},
                          {{"Round 1, Rabbit Hill, Moto 1", "rabbithill", 0, 4, false},
                           {"Round 1, Rabbit Hill, Moto 2", "rabbithill", 0, 4, true},
                           {"Round 2, Gully Run, Moto 1", "gullyrun", 0, 4, false},
                           {"Round 2, Gully Run, Moto 2", "gullyrun", 0, 4, true},
                           {"Round 3, Rabbit Hill, Moto 1", "rabbithill", 0, 5, false},
                           {"Round 3, Rabbit Hill, Moto 2", "rabbithill", 0, 5, true},
                           {"Round 4, Gully Run, Moto 1", "gullyrun", 10, 1, false},
                           {"Round 4, Gully Run, Moto 2", "gullyrun", 10, 1, true}}));
}
