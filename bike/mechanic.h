// The mechanic: hands the rider's setup to his bike, each value through
// its clamping setter, but only to a bike that stands still.
#pragma once
#include "config/bike_setup.h"
#include "platform/units.h"

struct Bike;

// A bike faster than this (ft/s) is not worked on.
constexpr double kMechanicSpeed = 0.125;
// Refusals closer together than this (steps) get the message.
constexpr int kMechanicPatience = 10 * kStepsPerSecond;
extern const char kMechanicMessage[];

// When the mechanic last turned a rider away, on the race clock (steps).
struct Mechanic {
  int last_refusal_step = -20 * kStepsPerSecond;
};

// Sets every setup value on the bike, clamped into its range, whatever the
// bike is doing: the stability and steering values, the option bits, the
// drivetrain and brake values, the sprockets, the suspension and the
// rider's springs and mass distribution.
void bike_set_setup(Bike& bike, const SetupValues& values);

// Applies the setup to a bike that stands still (frame slower than
// kMechanicSpeed) and returns true. A bike that moves keeps its setup; the
// refusal's time is remembered and, when it comes less than
// kMechanicPatience after the previous refusal, kMechanicMessage is shown.
bool apply_setup(Bike& bike, const SetupValues& values, int clock_step, Mechanic& mechanic);
