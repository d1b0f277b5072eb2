// The rider's help with a bike that is slow or stopped: walking it
// backward, putting a foot down and holding it when stopped, the foot that
// pushes a leaning bike back up (the dab assist), and lifting and turning
// it toward the course after a fall.
#pragma once

struct Bike;
struct Terrain;

// Walking the bike backward happens below this frame speed (ft/s).
constexpr double kBackUpSpeed = 5;
// Where the rider's foot pushes on the frame (frame coordinates, ft).
constexpr double kDabPushHeight = 4;

// The back-up input is pressed and the frame slower than kBackUpSpeed.
bool back_up_active(const Bike& bike);
// The walking pulse 0..1 at a step: one push every 128 steps. In the
// first cycle of a run (the 128 steps from `run_start` on) it is 0 except
// in the first of every four cycles of the clock (bits 7 and 8 of the
// step clear): a run begun with the back-up control held (a time trial
// restarts on it) does not at once walk the bike away from its start.
double back_up_pulse(int step, int run_start = 0);
// Pushes the frame toward 4 ft/s backward times the pulse (of the bike's
// run) and turns it about the vertical by the steering; the rider
// sits/dabs.
void back_up_step(Bike& bike, int step);

// With "Dab When Stopped": puts the rider's foot down when slow (more the
// slower) and, nearly stopped with the throttle or clutch closed and both
// tyres down, holds the bike with both brakes and a force against any
// rolling. The brakes and sit/dab it sets last for this step only.
void dab_when_stopped(Bike& bike);

// The rider's foot finds ground within his height above it plus 1 ft of
// the rider mass body.
bool rider_finds_ground(const Bike& bike, const Terrain& ground);

// The uprighting push (lbf, sideways in frame coordinates) of the dab
// assist for a roll and roll rate: toward upright at up to pi/8 rad/s,
// fading out near upright.
double uprighting_push(double roll, double roll_rate);

// The next point of the rider's course (world x, z), for realigning after
// a fall; none until course lines are loaded for the session.
struct CoursePoint {
  double x = 0, z = 0;
};

// Turns the bike about the vertical toward the course point and, when the
// point lies ahead or well to the side, lifts it by its touching wheels.
// True when that ends the step's assist. Nothing (false) without a point,
// with the option off or back up pressed.
bool realign_after_fall(Bike& bike, const CoursePoint* point);

// The dab assist, after the joint correction: the foot goes down (the dab
// amount rises by 8 a second, and falls back as fast when it is not down)
// and, at speeds up to the max dab speed, pushes a leaning bike upright.
// `ground` (none: no ground known) lets a rider with the front wheel in
// the air find the ground with his foot.
void dab_assist(Bike& bike, const Terrain* ground, const CoursePoint* point);
