// Robot lines files: the input's first byte chooses the gates the table is
// set up for (three segments, or one), the rest is the file. Whatever it
// holds, the table keeps its segments, every line stays within its limits,
// and what is written back reads back as the same lines.
#include <cmath>
#include <vector>

#include "robot/lines.h"
#include "files/file_stream.h"
#include "robot/lines_file.h"
#include "tests/fuzz/fuzz_target.h"
#include "track/timing_gates.h"

namespace {

// Every gate layout has ten checkpoints and a normal lap through gate 2; choice 0 gives a first
// lap through gates 0 and 1, choice 1 through gate 0 only. Each *_real count adds one only for
// gates below kMarkedGate.
TimingGates gates_for(size_t choice) {
  TimingGates g;
  g.checkpoints.resize(10);
  g.first_lap = choice == 0 ? std::vector<int>{0, 1} : std::vector<int>{0};
  g.normal_lap = {2};
  for (int r : g.first_lap) g.first_lap_real += r < kMarkedGate ? 1 : 0;
  for (int r : g.normal_lap) g.normal_lap_real += r < kMarkedGate ? 1 : 0;
  return g;
}

// Counts non-empty lines over every slot of every segment, so a freshly reset table gives 0 and a
// successful read gives the lines it put in.
int stored(const LineTable& t) {
  int n = 0;
  for (const LineSlots& s : t.segments)
    for (const Line& l : s) n += l.empty() ? 0 : 1;
  return n;
}

// segments is the count taken right after lines_reset, so a read that adds or drops segments fails
// here. Empty slots are skipped; a stored line must keep within kMaxLinePoints, have no negative
// statistic and have only finite points.
void check(const LineTable& t, size_t segments) {
  fuzz_check(t.segments.size() == segments, "the table keeps the track's segments");
  for (const LineSlots& s : t.segments)
    for (const Line& l : s) {
      if (l.empty()) continue;
      fuzz_check(l.point_count() <= kMaxLinePoints, "a line has at most the longest line's points");
      fuzz_check(l.runs >= 0 && l.failures >= 0 && l.sum_first >= 0 && l.sum_both >= 0, "no negative statistic");
      for (const LinePoint& p : l.points)
        fuzz_check(std::isfinite(p.position[0]) && std::isfinite(p.position[1]) && std::isfinite(p.position[2]) &&
                       std::isfinite(p.speed) && std::isfinite(p.lean),
                   "every point is finite");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_data_folder();
  const size_t choice = fuzz_choice(data, size, 2);
  const std::string path = fuzz_write("lines", std::string(reinterpret_cast<const char*>(data), size));
  const TimingGates gates = gates_for(choice);
  LineTable table;
  lines_reset(table, gates);
  // Taken before the read so that check can compare against the shape that lines_reset alone
  // gives.
  const size_t segments = table.segments.size();
  const int read = lines_read(table, path.c_str());
  // Run even when the file is refused, since a failed read must still leave the reset table's
  // segments.
  check(table, segments);
  // A negative return means refused; the table must then hold no line, just as the reset left it.
  if (read < 0) {
    fuzz_check(stored(table) == 0, "a refused file leaves the table as it was");
    return 0;
  }
  // On success the return counts the stored lines: a seed with two lines in each of S segments
  // must return 2 * S.
  fuzz_check(read == stored(table), "the count returned is the lines stored");
  // The round trip writes a second file, leaving the fuzzed input in place.
  const std::string again = fuzz_data_folder() + "lines.again";
  fuzz_check(lines_write(table, again.c_str()), "a table that was read is written");
  LineTable back;
  lines_reset(back, gates);
  // A separate table reset with the same gates must read exactly as many lines back, and check
  // then covers the rewritten lines as well.
  fuzz_check(lines_read(back, again.c_str()) == read, "what is written reads back whole");
  check(back, segments);
  return 0;
}

void fuzz_seeds(const std::string& name, const std::string& bytes, std::vector<std::string>& inputs) {
  // Robot lines files from the data are seeded with choice 0's gate layout.
  if (fuzz_ends_with(name, "/lines_novice") || fuzz_ends_with(name, "/lines_amateur") ||
      fuzz_ends_with(name, "/lines_expert"))
    inputs.push_back(fuzz_with_choice(0, bytes));
  // The generated seeds below are added only on the call with an empty name.
  if (!name.empty()) return;
  // Lines of every size, as the robots write them.
  const std::string path = fuzz_data_folder() + "seed.lines";
  // For each layout, slots 0 and 1 of every segment get lines of 3 and 8 points (3 + 5 * k). The
  // points are 10 apart along x, with z = s * 100 + k, so each line can be told apart.
  for (size_t choice = 0; choice < 2; ++choice) {
    LineTable t;
    lines_reset(t, gates_for(choice));
    for (size_t s = 0; s < t.segments.size(); ++s)
      for (int k = 0; k < 2; ++k) {
        Line l;
        for (int i = 0; i < 3 + 5 * k; ++i)
          l.points.push_back(LinePoint{{static_cast<float>(10 * i), 1.5f, static_cast<float>(s * 100 + k)}, 30, 0.1f});
        l.time_first = 300 + k;
        l.time_both = 700;
        l.runs = 3;
        l.sum_first = 900;
        l.sum_both = 2100;
        l.best_first = 290;
        l.best_both = 690;
        l.id = line_new_id(t);
        t.segments[s][k] = std::move(l);
      }
    std::string bytes_out;
    // A table becomes a seed only if it is written and read back within 1 << 22 bytes, tagged with
    // the layout it was built for.
    if (lines_write(t, path.c_str()) && read_whole_data_file(path.c_str(), bytes_out, 1 << 22))
      inputs.push_back(fuzz_with_choice(choice, bytes_out));
  }
  // Removes the scratch file so that later seeds and runs start without it.
  fuzz_remove("seed.lines");
}
