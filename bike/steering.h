// Steering: the rider's torque on the bars with the stability assists that
// keep the bike upright (normal steering), the arcade alternative that
// holds the lean with a motor, the damping of the front wheel, and the lean
// indicator that tells how close the front tyre is to letting go.
#pragma once

struct Bike;
struct BikeSetup;
struct Terrain;
struct TileType;

// The grip of a surface for the lock limit: the tile type's friction
// coefficient at its lowest speed (its first friction point), at least
// 0.125.
double tile_grip(const TileType& tile);

// How far (radians) the bars may turn before the tyre is past its grip,
// at front speed s_f (ft/s) on a surface of this grip: the restricted lock
// at speed, the full quarter turn when slow.
double lock_limit(const BikeSetup& setup, double front_speed, double grip);

// The largest lean (radians) the lean model allows at frame speed v: 0 at
// rest, rising to the roll limit angle by the knee speed (15 ft/s, lower
// only for a max dab speed below 21.2 ft/s), then linear in v^2 to 2 pi at
// the max dab speed. `exponent` shapes the first rise (4 for steering,
// 32 for the dab assist).
double lean_limit(const BikeSetup& setup, double speed, int exponent);

// The lean indicator 0..1 from the front speed, the lock, the front tyre's
// slip angle, the steering angle and the roll.
double lean_indicator(double front_speed, double lock, double slip, double steering_angle, double roll);

// What normal steering measures on the bike each step.
struct SteeringMeasure {
  double front_speed = 0;  // front axle turning rate times the tyre's outer radius, ft/s
  double wheel_rate = 0;   // front axle turning rate, rad/s (positive rolling forward)
  double slip = 0;         // front tyre slip angle, radians
  bool front_touching = false;
  double front_gap = 1;  // front tyre to the ground, ft
  double grip = 1;       // of the surface under the front wheel
  double roll = 0, roll_rate = 0;
  double speed = 0;  // the frame's, ft/s
  double steering_angle = 0;
  double steer = 0;        // the rider's input, -1..1
  double bump_timer = 0;
};

// What normal steering decides.
struct SteeringTorque {
  double lock = 0;          // the lock limit
  double lower = 0, upper = 0;  // the torque limits after the lock stop
  double stability = 0;     // S
  double demand = 0;        // D
  double torque = 0;        // on the front wheel about the steering axis
  double indicator = 0;     // the lean indicator
};

// Normal steering for one step. `landing_damping` is the bike's landing
// damping multiplier, reset or decayed here.
SteeringTorque normal_steering(const BikeSetup& setup, const SteeringMeasure& m, float& landing_damping);

// Reads the measures from the bike (the ground gives the gap and the grip
// under the front wheel; without it the gap counts as far and the grip 1).
SteeringMeasure measure_steering(Bike& bike, const Terrain* ground);

// The arcade bars torque toward the angle slip - steer/2.
double arcade_bars_torque(const BikeSetup& setup, double slip, double steer, double steering_angle,
                          double steering_rate);
// The arcade roll motor's signed speed (rad/s about the frame's z axis)
// toward the target lean -steer * pi/4.
double arcade_roll_speed(const BikeSetup& setup, double roll, double steer);

// The steering of one step: the normal model, or with arcade physics and
// the rider on the bike the arcade model. Torques and motors act in the
// next world step.
void steering_step(Bike& bike, const Terrain* ground);

// Damps every turning of the front wheel but its spin, against the frame.
void front_wheel_damping(Bike& bike);

// Torque about the steering axis: on the front wheel, and its reaction on
// the frame.
void apply_steering_torque(Bike& bike, double torque);
