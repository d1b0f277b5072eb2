// The rider's nine controls as the bike takes them: one setter each, with
// its clamp, and the inputs a rider who is off the bike cannot give held
// at 0. The player's controls and the robots' auto pilot both come in here.
#pragma once

struct Bike;
struct RiderInput;

// 0..1; 0 while the rider is off the bike.
void set_throttle(Bike& bike, double value);
// Clutch engagement 0..1, 1 engaged (the lever's easing out is the
// controls' own, see clutch_engagement).
void set_clutch(Bike& bike, double engagement);
void set_front_brake(Bike& bike, double value);  // 0..1
void set_rear_brake(Bike& bike, double value);   // 0..1
// -1..1; positive asks for a turn to the right (the controls have already
// applied "Reversed Steering").
void set_steering(Bike& bike, double value);
// Sit/dab 0..1; 0 while the rider is off.
void set_sit_dab(Bike& bike, double value);
// Back up 0..1; 0 while the rider is off.
void set_back_up(Bike& bike, double value);
// -1..1, positive toward the rear; 0 while the rider is off.
void set_lean(Bike& bike, double value);
// The gearbox control: above 0.5 up, below -0.5 down, else released.
void set_shift(Bike& bike, double value);

// All nine from one set of inputs, in the order above.
void bike_set_controls(Bike& bike, const RiderInput& input);
