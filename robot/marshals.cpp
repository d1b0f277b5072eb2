/*
 * Tracks whether a robot keeps closing on the gates it could cross next, and finds a clear spot on
 * the course to set a wedged bike down. watch_progress runs each step with the bike's gate count
 * and position, and stamps ProgressWatch.step whenever it sees progress; wedged compares that
 * stamp with the current step. marshal_place searches a CourseStretch back from just past the
 * bike's nearest sample, and across the course, for a spot clear of other bikes.
 */
#include "robot/marshals.h"

#include <algorithm>
#include <cmath>

#include "track/timing_gates.h"

namespace {
// Whether race gate g ends a lap (the sequences' own arithmetic).
bool lap_gate_at(const TimingGates& g, int race_gate) {
  // The first finish crossing is race gate first_lap.size() - 1, then every normal_lap.size()
  // gates after it. With 5 and 4 entries, gates 4, 8 and 12 end laps.
  const int line = static_cast<int>(g.first_lap.size()) - 1;
  const int normal = static_cast<int>(g.normal_lap.size());
  return race_gate >= line && normal > 0 && (race_gate - line) % normal == 0;
}

const Checkpoint& race_checkpoint(const TimingGates& g, int race_gate) {
  const int first = static_cast<int>(g.first_lap.size()), normal = static_cast<int>(g.normal_lap.size());
  // Early gates index first_lap and later ones cycle through normal_lap, so with 5 and 4 entries
  // race gate 7 reads normal_lap[2]. Both sequences and the checkpoints must be non-empty.
  const int reference = race_gate < first ? g.first_lap[race_gate] : g.normal_lap[(race_gate - first) % normal];
  return g.checkpoints[std::clamp(lap_gate(reference), 0, static_cast<int>(g.checkpoints.size()) - 1)];
}

// Set-down places are tried this far apart along the course and across it.
constexpr double kAlongStep = 8;
// Steps of 8 up to 80 try 11 places back. A half width of 20 gives a reach of 12, so the offsets
// tried are 0, +6, -6, +12 and -12.
constexpr double kMostBack = 80;
constexpr double kAcrossStep = 6;
constexpr double kAcrossShare = 0.6;  // of the course's half width
}  // namespace

void watch_progress(ProgressWatch& w, const TimingGates& g, int gates_passed, double x, double z, int step,
                    int start_step) {
  const bool timed = !g.checkpoints.empty() && !g.first_lap.empty() && !g.normal_lap.empty();
  // Crossing a gate, stepping before the start, or having untimed gates resets the watch and
  // counts as progress at this step.
  if (gates_passed != w.gates_passed || step <= start_step || !timed) {
    w.gates_passed = gates_passed;
    for (double& n : w.nearest) n = INFINITY;
    w.step = step;
    if (!timed) return;
  }
  for (int k = 0; k < kProgressGates; ++k) {
    const int gate = gates_passed + k;
    const Checkpoint& c = race_checkpoint(g, gate);
    const double d = std::hypot(x - c.position[0], z - c.position[2]);
    // The first finite distance after a reset only sets a baseline. After that, progress means
    // coming more than kProgressFeet nearer than the best so far.
    if (std::isfinite(d) && d < w.nearest[k] - kProgressFeet) {
      if (std::isfinite(w.nearest[k])) w.step = step;
      w.nearest[k] = d;
    }
    // No gate past a finish line still to be crossed can be crossed.
    if (lap_gate_at(g, gate)) break;
  }
}

// True only once strictly more than kWedgedSteps have passed since the last progress.
bool wedged(const ProgressWatch& w, int step) { return step - w.step > kWedgedSteps; }

bool marshal_place(const CourseStretch& c, double x, double z, const std::vector<GroundPoint>& others,
                   double clearance, SetDownPlace& out) {
  const int n = c.size();
  if (n == 0 || !std::isfinite(x) || !std::isfinite(z)) return false;
  int nearest = 0;
  double best = INFINITY;
  for (int k = 0; k < n; ++k) {
    const double d = std::hypot(c.x[k] - x, c.z[k] - z);
    if (d < best) best = d, nearest = k;
  }
  // Samples are about a foot apart.
  const int latest = std::max(0, n - 1 - static_cast<int>(kSetDownBeforeGate));
  // The feet constants are used as sample counts. The search starts kSetDownPast samples past the
  // nearest, but no later than kSetDownBeforeGate samples before the end, or at 0 on shorter
  // stretches.
  const int from = std::min(nearest + static_cast<int>(kSetDownPast), latest);
  auto clear = [&](double px, double pz) {
    for (const GroundPoint& o : others)
      if (std::hypot(o.x - px, o.z - pz) < clearance) return false;
    return true;
  };
  for (double back = 0; back <= kMostBack; back += kAlongStep) {
    const int k = from - static_cast<int>(back);
    if (k < 0) break;
    const double reach = kAcrossShare * c.half_width[k];
    for (int step = 0; step * kAcrossStep <= reach; ++step) {
      for (int side : {1, -1}) {
        // The centre is tried once, then left before right at each width.
        if (step == 0 && side < 0) continue;
        const double across = side * step * kAcrossStep;
        // Left of a direction (hx, hz) seen from above: (hz, -hx).
        const double px = c.x[k] + c.hz[k] * across, pz = c.z[k] - c.hx[k] * across;
        if (!clear(px, pz)) continue;
        out.x = px;
        out.z = pz;
        // Faces along the stretch: a direction of (0, -1) gives heading 0.
        out.heading = std::atan2(-c.hx[k], -c.hz[k]);
        return true;
      }
    }
  }
  return false;
}
