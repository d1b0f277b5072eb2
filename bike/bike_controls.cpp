#include "bike/bike_controls.h"

#include <algorithm>
#include <cmath>

#include "bike/bike.h"
#include "bike/drivetrain.h"
#include "bike/rider_input.h"

namespace {

// A value that is not a number would spread through the physics to every
// bike: it counts as the control at rest.
float clamped(double value, double lowest, double highest) {
  if (!std::isfinite(value)) return 0;
  return static_cast<float>(std::clamp(value, lowest, highest));
}

bool off_the_bike(const Bike& bike) { return bike.crash.timer > 0; }

}  // namespace

void set_throttle(Bike& bike, double value) { bike.controls.throttle = off_the_bike(bike) ? 0 : clamped(value, 0, 1); }

void set_clutch(Bike& bike, double engagement) {
  // A value that is not a number leaves the clutch engaged, as at rest.
  bike.controls.clutch = std::isfinite(engagement) ? clamped(engagement, 0, 1) : 1;
}

void set_front_brake(Bike& bike, double value) { bike.controls.front_brake = clamped(value, 0, 1); }
void set_rear_brake(Bike& bike, double value) { bike.controls.rear_brake = clamped(value, 0, 1); }
void set_steering(Bike& bike, double value) { bike.controls.steer = clamped(value, -1, 1); }
void set_sit_dab(Bike& bike, double value) { bike.controls.sit = off_the_bike(bike) ? 0 : clamped(value, 0, 1); }
void set_back_up(Bike& bike, double value) { bike.controls.back_up = off_the_bike(bike) ? 0 : clamped(value, 0, 1); }
void set_lean(Bike& bike, double value) { bike.controls.lean = off_the_bike(bike) ? 0 : clamped(value, -1, 1); }

void set_shift(Bike& bike, double value) {
  // NaN compares false both ways: released.
  shift(bike, value > 0.5 ? 1 : value < -0.5 ? -1 : 0);
}

void bike_set_controls(Bike& bike, const RiderInput& in) {
  set_throttle(bike, in.throttle);
  set_clutch(bike, in.clutch);
  set_front_brake(bike, in.front_brake);
  set_rear_brake(bike, in.rear_brake);
  set_steering(bike, in.steer);
  set_sit_dab(bike, in.sit);
  set_back_up(bike, in.back_up);
  set_lean(bike, in.lean);
  set_shift(bike, in.shift);
}
