/*
 * Turns the player's analog controls into rider inputs. Keys or axes set each control's value, and
 * sum_actions adds the values into per-action sums through the weighted table. rider_controls then
 * turns those sums into the bike's inputs, keeping the sit toggle's state in the caller's
 * SitToggle between steps.
 */
#include "app/controls.h"

#include "app/app_state.h"

#include <algorithm>


ControlState* control_states() { return app().controls; }

// Opposite pairs carry opposite weights, so holding left and right together steers 0.
const AnalogRow kAnalogControlTable[12] = {
    {LeftControl, SteerAction, +1},
    {RightControl, SteerAction, -1},
    {ThrottleControl, ThrottleAction, +1},
    {FrontBrakeControl, FrontBrakeAction, +1},
    {RearBrakeControl, RearBrakeAction, +1},
    {UpshiftControl, ShiftAction, +1},
    {DownshiftControl, ShiftAction, -1},
    {ClutchControl, ClutchAction, +1},
    {SitDabControl, SitDabAction, +1},
    {BackUpControl, BackUpAction, +1},
    {LeanForwardControl, LeanAction, -1},
    {LeanBackwardControl, LeanAction, +1},
};

double axis_value(double raw, double low, double high) {
  // A range of zero width would divide by zero and hand NaN to the bike.
  if (high == low) return 0;
  // Example: raw 16384 with range 0..1 gives 0.5. A range with high below low reverses the axis.
  return std::clamp((raw / 32768 - low) / (high - low), 0.0, 1.0);
}

void sum_actions(const ControlState* controls, double sums[kActionCount]) {
  std::fill(sums, sums + kActionCount, 0.0);
  for (const AnalogRow& row : kAnalogControlTable) sums[row.action] += row.weight * controls[row.control].value;
}

bool press_analog_key(ControlState* controls, int code, bool pressed) {
  if (code == 0) return false;
  bool found = false;
  for (const AnalogRow& row : kAnalogControlTable) {
    // Every control bound to the key is set, not only the first.
    if (controls[row.control].key_code == code) {
      controls[row.control].value = pressed ? 1.0 : 0.0;
      found = true;
    }
  }
  return found;
}

RiderInput rider_controls(const double sums[kActionCount], const ControlOptions& options,
                             SitToggle& sit, double current_clutch) {
  RiderInput c;
  c.steer = options.reverse_steering ? -sums[SteerAction] : sums[SteerAction];
  c.throttle = sums[ThrottleAction];
  c.front_brake = sums[FrontBrakeAction];
  c.rear_brake = sums[RearBrakeAction];
  // Shift is a step: a sum above 0.5 gives +1 and a sum below -0.5 gives -1.
  c.shift = sums[ShiftAction] > 0.5 ? 1 : sums[ShiftAction] < -0.5 ? -1 : 0;
  double sit_sum = sums[SitDabAction];
  if (options.toggle_sit) {
    // Flips only on the step where the sum rises past 0.5, so holding the control does not flip it
    // again.
    if (sit.previous_sum <= 0.5 && sit_sum > 0.5) sit.value = sit.value > 0 ? 0 : 1;
    c.sit = sit.value;
  } else {
    c.sit = sit_sum;
  }
  // Recorded in both modes, so turning the toggle on while the control is held does not count as a
  // press.
  sit.previous_sum = sit_sum;
  c.back_up = sums[BackUpAction];
  c.lean = sums[LeanAction];
  c.clutch = clutch_engagement(sums[ClutchAction], current_clutch);
  return c;
}
