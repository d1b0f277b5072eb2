/*
 * Poses the start-gate statues. Each start slot's statue is tilted up by its fall value times
 * kStandingTilt. start_gates_raise sets every fall value to 1 at set-up, and start_gates_step
 * lowers them step by step after the drop. start_gates_step does nothing once the step count
 * passes 10 seconds after the start plus the spectator delay. It also skips gates that already lie
 * flat.
 */
#include "session/start_gates.h"

#include <algorithm>
#include <cmath>

#include "platform/units.h"
#include "track/track.h"

namespace {
constexpr double kStandingTilt = 3 * kPi / 16;

// The statue's own placement, turned up about its x axis by the fall state.
void pose_gate(Track& track, Statue& gate, double fall) {
  statue_place(track, gate);
  // A fall value of 1 tilts the statue by 3π/16; a value of 0 leaves the statue's own placement.
  const double a = fall * kStandingTilt;
  const double c = std::cos(a), s = std::sin(a);
  // The up and back axes are rotated together within their plane, so they stay perpendicular.
  for (int i = 0; i < 3; ++i) {
    const float up = gate.axes[1][i], back = gate.axes[2][i];
    gate.axes[1][i] = static_cast<float>(c * up + s * back);
    gate.axes[2][i] = static_cast<float>(-s * up + c * back);
  }
}
}  // namespace

void start_gates_raise(StartGates& gates, Track& track) {
  const std::vector<StartSlot>& starts = track.gates.start_slots;
  gates.fall.assign(starts.size(), 1.0);
  for (const StartSlot& st : starts)
    if (st.statue >= 0 && st.statue < static_cast<int>(track.statues.size())) pose_gate(track, track.statues[st.statue], 1);
}

void start_gates_step(StartGates& gates, Track& track, const std::vector<int>& touched_step, int step_count,
                      int start_step, int spectator_delay) {
  const int drop = start_step + spectator_delay;
  if (step_count > start_step + 10 * kStepsPerSecond + spectator_delay) return;
  const std::vector<StartSlot>& starts = track.gates.start_slots;
  const size_t n = std::min(starts.size(), gates.fall.size());
  for (size_t j = 0; j < n; ++j) {
    const int s = starts[j].statue;
    if (s < 0 || s >= static_cast<int>(track.statues.size()) || !(gates.fall[j] > 0)) continue;
    // touched_step may be shorter than the statue list, so the index is checked first.
    const bool leaned_on = s < static_cast<int>(touched_step.size()) && touched_step[s] == step_count;
    // At 8·kStep per step, a gate goes from 1 to 0 in an eighth of a second. A gate touched this
    // very step does not fall further.
    if (step_count > drop && !leaned_on) gates.fall[j] = std::max(gates.fall[j] - 8 * kStep, 0.0);
    pose_gate(track, track.statues[s], gates.fall[j]);
  }
}
