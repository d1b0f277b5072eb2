/*
 * Builds a motorbike as ODE bodies and joints from a BikeInfo, returns it to its creation pose,
 * places it on terrain, and reports its mass and whether its state is finite. bike_create copies
 * the info, loads collision shapes, creates bodies, gives them composite masses, then builds
 * joints through create_joints. Only after all masses are set does it sum total_mass and call
 * bike_reset. The rider mass body hangs from the frame by a hinge2 mount that bike_attach_rider
 * aims from the frame's current pose, and bike_reset reattaches it after it has been detached. The
 * constructor allocates the joint feedback array, so it exists before create_joints points each
 * joint at an entry.
 */
#include "bike/bike.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>

#include "bike/drivetrain.h"
#include "bike/suspension.h"
#include "platform/log.h"
#include "platform/units.h"
#include "track/terrain.h"

namespace {

// How far each placement attempt raises the bike.
constexpr double kPlacementRaise = 0.25;
// The fork and swingarm are built fully extended, and their extension stops
// lie this far beyond: a stop that starts exactly at zero error with no
// relative motion is a degenerate pivot for the exact solver, which then
// gives up on the step ("LCP internal error, s <= 0") and drops every
// contact force with it.
constexpr double kStopMargin = 1e-9;

// Any index not listed, the rider body included, starts at the rider mass position.
Vec3 creation_position(const BikeInfo& info, int body) {
  switch (body) {
    case kBodyFrame: return vec3_of(info.frame_position);
    case kBodyFrontWheel: return vec3_of(info.front_wheel.position);
    case kBodyRearWheel: return vec3_of(info.rear_wheel.position);
    case kBodyForkUpper: return vec3_of(info.fork_upper_position);
    case kBodyForkLower: return vec3_of(info.fork_lower_position);
    case kBodySwingarm: return vec3_of(info.swingarm_position);
    default: return vec3_of(info.rider_mass_position);
  }
}

// Same fallback as creation_position: any other index uses the rider shape.
const std::string& shape_name(const BikeInfo& info, int body) {
  switch (body) {
    case kBodyFrame: return info.frame_shape;
    case kBodyFrontWheel: return info.front_wheel_shape;
    case kBodyRearWheel: return info.rear_wheel_shape;
    case kBodyForkUpper: return info.fork_upper_shape;
    case kBodyForkLower: return info.fork_lower_shape;
    case kBodySwingarm: return info.swingarm_shape;
    default: return info.rider_shape;
  }
}

// ODE wants every body's centre of mass at its origin; the sums of rotated
// parts leave rounding there.
void centre_mass(dMass& m) { dMassTranslate(&m, -m.c[0], -m.c[1], -m.c[2]); }

void rotate_mass_about_x(dMass& m, double angle) {
  dMatrix3 r;
  dRFromAxisAndAngle(r, 1, 0, 0, angle);
  dMassRotate(&m, r);
}

// atan(a / b), with the quarter turn a vertical part gives.
double slope_angle(double a, double b) {
  // Example: a = 1, b = 0 gives pi/2, a = -1 gives -pi/2, and both zero give 0 instead of
  // atan(0/0).
  if (b != 0) return std::atan(a / b);
  return a == 0 ? 0 : std::copysign(kPi / 2, a);
}

// A hub sphere with a ring of sixteen tyre spheres around the axle.
dMass wheel_mass(const BikeWheelInfo& w) {
  dMass total, tyre;
  dMassSetSphereTotal(&total, w.hub_mass, w.hub_radius);
  // Each of the sixteen tyre spheres carries a sixteenth of the tyre mass, so the ring sums to
  // tyre_mass.
  dMassSetSphereTotal(&tyre, w.tyre_mass / 16, w.tube_radius);
  dMassTranslate(&tyre, 0, w.ring_radius, 0);
  dMatrix3 step;
  dRFromAxisAndAngle(step, 1, 0, 0, kPi / 8);
  // Add, then rotate by pi/8: the first sphere sits at +y ring radius, and sixteen steps close the
  // full turn.
  for (int k = 0; k < 16; ++k) {
    dMassAdd(&total, &tyre);
    dMassRotate(&tyre, step);
  }
  centre_mass(total);
  return total;
}

// Two fork legs along the steering axis.
dMass fork_mass(const BikeInfo& info) {
  // Leg radius is an eighth of the leg spacing, and the mass cylinders span two thirds of the leg
  // length.
  const double radius = info.fork_leg_spacing / 8, len = info.fork_leg_length * 2 / 3;
  dMass left, right;
  // Direction 2 lays each cylinder along y before the rotation tilts it.
  dMassSetCylinderTotal(&left, info.fork_mass / 2, 2, radius, len);
  dMassSetCylinderTotal(&right, info.fork_mass / 2, 2, radius, len);
  dMassTranslate(&left, info.fork_leg_spacing / 2, 0, 0);
  dMassTranslate(&right, -info.fork_leg_spacing / 2, 0, 0);
  dMassAdd(&left, &right);
  // Tilted about x by the slope from the upper to the lower fork position, change in z over change
  // in y.
  rotate_mass_about_x(left, slope_angle(info.fork_lower_position[2] - info.fork_upper_position[2],
                                        info.fork_lower_position[1] - info.fork_upper_position[1]));
  centre_mass(left);
  return left;
}

// Two arms from the pivot to the rear axle.
dMass swingarm_mass(const BikeInfo& info) {
  const Vec3 pivot = vec3_of(info.swingarm_pivot), axle = vec3_of(info.rear_wheel.position);
  // Arm cross-section is a quarter of the frame box width; length is the pivot-to-axle distance.
  const double side = info.frame_box[0] / 4, len = length(axle - pivot);
  dMass left, right;
  // Each arm gets swingarm_arm_mass, so the body weighs twice that.
  dMassSetBoxTotal(&left, info.swingarm_arm_mass, side, side, len);
  dMassSetBoxTotal(&right, info.swingarm_arm_mass, side, side, len);
  dMassTranslate(&left, info.frame_box[0] / 2, 0, 0);
  dMassTranslate(&right, -info.frame_box[0] / 2, 0, 0);
  dMassAdd(&left, &right);
  // The boxes lie along z; rotating by the negated slope lines their long axis up with the
  // pivot-to-axle line.
  rotate_mass_about_x(left, -slope_angle(axle.y - pivot.y, axle.z - pivot.z));
  centre_mass(left);
  return left;
}

void set_frame_and_rider_masses(Bike& bike, double rider_share) {
  const BikeInfo& info = bike.info;
  dMass m;
  // The frame box takes the frame mass plus the rider mass not carried by the rider body: with a
  // share of 1/3 and 150 lb of rider, 100 lb go to the frame and 50 to the rider body.
  dMassSetBoxTotal(&m, info.frame_mass + (1 - rider_share) * info.rider_mass, info.frame_box[0], info.frame_box[1],
                   info.frame_box[2]);
  dBodySetMass(bike.body[kBodyFrame], &m);
  // The radius only shapes the inertia.
  dMassSetSphereTotal(&m, rider_share * info.rider_mass, 1);
  dBodySetMass(bike.body[kBodyRider], &m);
}

dJointID hinge(Bike& bike, int b1, int b2, Vec3 anchor, Vec3 axis) {
  // Made with no joint group, so the joint lasts until the Bike destructor destroys it.
  dJointID j = dJointCreateHinge(bike.world->world, nullptr);
  dJointAttach(j, bike.body[b1], bike.body[b2]);
  dJointSetHingeAnchor(j, anchor.x, anchor.y, anchor.z);
  dJointSetHingeAxis(j, axis.x, axis.y, axis.z);
  return j;
}

void create_joints(Bike& bike) {
  const BikeInfo& info = bike.info;
  const Vec3 x_axis{1, 0, 0};
  // Upper minus lower fork position serves as both the steering hinge axis and the fork slider
  // axis, so the fork slides along the line it steers about.
  const Vec3 steering_axis = vec3_of(info.fork_upper_position) - vec3_of(info.fork_lower_position);
  dJointID* j = bike.joint;
  j[kJointFrontAxle] = hinge(bike, kBodyForkLower, kBodyFrontWheel, vec3_of(info.front_wheel.position), x_axis);
  j[kJointRearAxle] = hinge(bike, kBodySwingarm, kBodyRearWheel, vec3_of(info.rear_wheel.position), x_axis);
  j[kJointSteering] = hinge(bike, kBodyForkUpper, kBodyFrame, vec3_of(info.fork_upper_position), steering_axis);
  // Steering is stopped at an eighth of a turn either way.
  dJointSetHingeParam(j[kJointSteering], dParamLoStop, -kPi / 4);
  dJointSetHingeParam(j[kJointSteering], dParamHiStop, kPi / 4);

  j[kJointForkSlider] = dJointCreateSlider(bike.world->world, nullptr);
  dJointAttach(j[kJointForkSlider], bike.body[kBodyForkUpper], bike.body[kBodyForkLower]);
  dJointSetSliderAxis(j[kJointForkSlider], steering_axis.x, steering_axis.y, steering_axis.z);
  dJointSetSliderParam(j[kJointForkSlider], dParamBounce, 0);
  // Compression runs to minus the travel; extension stops just past zero, as kStopMargin explains.
  dJointSetSliderParam(j[kJointForkSlider], dParamLoStop, -info.fork_travel);
  dJointSetSliderParam(j[kJointForkSlider], dParamHiStop, kStopMargin);

  j[kJointSwingarmPivot] = hinge(bike, kBodySwingarm, kBodyFrame, vec3_of(info.swingarm_pivot), x_axis);
  // No bounce at the stops, so the swingarm does not spring back off its ends.
  dJointSetHingeParam(j[kJointSwingarmPivot], dParamBounce, 0);
  dJointSetHingeParam(j[kJointSwingarmPivot], dParamLoStop, -info.swingarm_travel);
  dJointSetHingeParam(j[kJointSwingarmPivot], dParamHiStop, kStopMargin);

  j[kJointRiderMount] = dJointCreateHinge2(bike.world->world, nullptr);
  // The mount must already be in the joint array, because bike_attach_rider does nothing while
  // that slot is null.
  bike_attach_rider(bike);
  // Lo and hi stops of zero lock the mount's first axis, leaving the second free to move the rider
  // mass.
  dJointSetHinge2Param(j[kJointRiderMount], dParamLoStop, 0);
  dJointSetHinge2Param(j[kJointRiderMount], dParamHiStop, 0);

  // Each joint writes its forces into the matching bike.feedback entry, which bike_reset clears.
  for (int k = 0; k < kBikeJoints; ++k) dJointSetFeedback(j[k], &bike.feedback[k]);
}

}  // namespace

Bike::Bike() : feedback(std::make_unique<dJointFeedback[]>(kBikeJoints)) {}

// Joints go before bodies, and each handle is nulled after it is destroyed.
Bike::~Bike() {
  for (dJointID& j : joint) {
    if (j) dJointDestroy(j);
    j = nullptr;
  }
  for (dBodyID& b : body) {
    if (b) dBodyDestroy(b);
    b = nullptr;
  }
}

void bike_attach_rider(Bike& bike) {
  dJointID mount = bike.joint[kJointRiderMount];
  // Before create_joints makes the mount there is nothing to attach.
  if (!mount) return;
  dBodyID frame = bike.body[kBodyFrame];
  dJointAttach(mount, bike.body[kBodyRider], frame);
  // The anchor lies far ahead at the rider's height, so that turning about
  // the second axis moves the rider mass almost straight up and down.
  const BikeInfo& info = bike.info;
  const dReal* r = dBodyGetRotation(frame);
  // Offset from the frame's creation position to a point at the rider's height and z = -50; the
  // frame's current rotation carries it into world space.
  const Vec3 offset = Vec3{0, double(info.rider_mass_position[1]), -50} - vec3_of(info.frame_position);
  const Vec3 anchor = vec3_of(dBodyGetPosition(frame)) + rotate(r, offset);
  dJointSetHinge2Anchor(mount, anchor.x, anchor.y, anchor.z);
  dVector3 axis1, axis2;
  // The first axis is the frame's normalised y-z diagonal; the second is the frame's x axis.
  store(rotate(r, Vec3{0, 1, 1} * (1 / std::sqrt(2.0))), axis1);
  store(rotate(r, Vec3{1, 0, 0}), axis2);
  dJointSetHinge2Axes(mount, axis1, axis2);
  rider_mount_damping(bike);
}

BikePtr bike_create(PhysicsWorld& world, const char* name, int slot) {
  const BikeInfo* info = choose_bike_info(name);
  BikePtr bike = std::make_unique<Bike>();
  bike->info = *info;
  bike->world = &world;
  bike->slot = slot;

  for (int b = 0; b < kBikeBodies; ++b) {
    // A missing shape leaves that part unloaded, and creation carries on.
    if (std::shared_ptr<const CollisionShape> s = shape_get(shape_name(*info, b).c_str())) {
      PartShape& part = bike->shape[b];
      part.shape = *s;
      part.centres.assign(s->spheres.size(), Vec3{});
      part.loaded = true;
    }
  }

  dMatrix3 identity;
  // A zero-angle rotation gives the identity matrix.
  dRFromAxisAndAngle(identity, 0, 1, 0, 0);
  for (int b = 0; b < kBikeBodies; ++b) {
    dBodyID body = dBodyCreate(world.world);
    bike->body[b] = body;
    const Vec3 p = creation_position(*info, b);
    dBodySetPosition(body, p.x, p.y, p.z);
    dBodySetRotation(body, identity);
  }
  // Wheels spin fast enough for the infinitesimal update to wobble.
  dBodySetFiniteRotationMode(bike->body[kBodyFrontWheel], 1);
  dBodySetFiniteRotationMode(bike->body[kBodyRearWheel], 1);

  // At creation a third of the rider mass goes on the rider body; bike_set_rider_mass_distribution
  // can change that later.
  set_frame_and_rider_masses(*bike, 1.0 / 3);
  dMass m = wheel_mass(info->front_wheel);
  dBodySetMass(bike->body[kBodyFrontWheel], &m);
  m = wheel_mass(info->rear_wheel);
  dBodySetMass(bike->body[kBodyRearWheel], &m);
  m = fork_mass(*info);
  dBodySetMass(bike->body[kBodyForkUpper], &m);
  // Both fork bodies get the same mass.
  dBodySetMass(bike->body[kBodyForkLower], &m);
  m = swingarm_mass(*info);
  dBodySetMass(bike->body[kBodySwingarm], &m);

  suspension_defaults(*info, bike->setup);
  bike_set_sprockets(*bike, 0, 0);
  create_joints(*bike);

  const BikeWheelInfo* wheels[2] = {&info->front_wheel, &info->rear_wheel};
  for (int w = 0; w < 2; ++w) {
    WheelContact& c = bike->wheel[w];
    // Wheel contact 0 is the front wheel and contact 1 the rear; the assists read them in that
    // order.
    c.body = bike->body[w == 0 ? kBodyFrontWheel : kBodyRearWheel];
    c.axle = {1, 0, 0};
    c.ring_radius = wheels[w]->ring_radius;
    c.tube_radius = wheels[w]->tube_radius;
  }

  // Summed only after every body has its mass, and before the reset.
  bike->total_mass = bike_mass_sum(*bike);
  bike_reset(*bike);
  return bike;
}

void bike_reset(Bike& bike) {
  dMatrix3 identity;
  dRFromAxisAndAngle(identity, 0, 1, 0, 0);
  for (int b = 0; b < kBikeBodies; ++b) {
    dBodyID body = bike.body[b];
    const Vec3 p = creation_position(bike.info, b);
    dBodySetPosition(body, p.x, p.y, p.z);
    dBodySetRotation(body, identity);
    dBodySetLinearVel(body, 0, 0, 0);
    dBodySetAngularVel(body, 0, 0, 0);
    dBodySetForce(body, 0, 0, 0);
    dBodySetTorque(body, 0, 0, 0);
  }
  bike.controls = BikeControls();
  bike.drivetrain = Drivetrain();
  bike.crash = CrashState();
  bike.assist = AssistState();
  // Landing damping restarts from the setup on every reset.
  bike.assist.landing_damping = bike.setup.land_damping_factor;
  bike.ruts.head = bike.ruts.tail = 0;
  bike.rider_velocities = RiderVelocityRing();
  bike.last_roll = 0;
  for (WheelContact& w : bike.wheel) {
    w.depth = 0;
    w.joined = false;
    *w.feedback = dJointFeedback{};
  }
  for (int k = 0; k < kBikeJoints; ++k) bike.feedback[k] = dJointFeedback{};
  // The suspension motors start slack, as on a new bike, until the next
  // bike step sets them from the pose.
  if (dJointID fork = bike.joint[kJointForkSlider]) dJointSetSliderParam(fork, dParamFMax, 0);
  if (dJointID pivot = bike.joint[kJointSwingarmPivot]) dJointSetHingeParam(pivot, dParamFMax, 0);
  // The brakes are let go likewise.
  for (int axle : {kJointFrontAxle, kJointRearAxle})
    if (dJointID j = bike.joint[axle]) dJointSetHingeParam(j, dParamFMax, 0);
  // The frame is in its creation pose, so the rider mass already sits at
  // the frame's transform of its offset; a fallen rider gets his mount back.
  dJointID mount = bike.joint[kJointRiderMount];
  // A detached mount has no first body; reattaching aims it from the frame's creation pose.
  if (mount && !dJointGetBody(mount, 0)) bike_attach_rider(bike);
}

bool bike_place(Bike& bike, const Terrain& ground, double x, double z, double heading) {
  // Starts at the terrain height under the point; each failed test raises the whole bike.
  double height = terrain_height_at(ground, float(x), float(z));
  dMatrix3 turn;
  dRFromAxisAndAngle(turn, 0, 1, 0, heading);
  for (int raise = 0;; ++raise) {
    bike_reset(bike);
    for (int b = 0; b < kBikeBodies; ++b) {
      // Creation positions are turned about the world origin by the heading, then moved to the
      // point.
      const Vec3 p = rotate(turn, vec3_of(dBodyGetPosition(bike.body[b]))) + Vec3{x, height, z};
      dBodySetPosition(bike.body[b], p.x, p.y, p.z);
      dBodySetRotation(bike.body[b], turn);
    }
    // Only a test: no contact joints are made.
    if (!bikeTerrainContact(bike, ground, ContactUse::Test)) return true;
    // There are kMaxPlacementRaises + 1 tests in all, the last at kMaxPlacementRaises quarter feet
    // above the terrain height.
    if (raise == kMaxPlacementRaises) {
      tarn_log("Bike in slot %d still touches the ground %.2f ft above (%.1f, %.1f); left there\n", bike.slot,
               kMaxPlacementRaises * kPlacementRaise, x, z);
      // The bike stays where that last test put it.
      return false;
    }
    height += kPlacementRaise;
  }
}

bool bike_state_finite(const Bike& bike) {
  for (dBodyID b : bike.body) {
    const dReal* vectors[4] = {dBodyGetPosition(b), dBodyGetQuaternion(b), dBodyGetLinearVel(b),
                               dBodyGetAngularVel(b)};
    // The quaternion has four components; the other vectors have three.
    for (int v = 0; v < 4; ++v)
      for (int k = 0; k < (v == 1 ? 4 : 3); ++k)
        if (!std::isfinite(vectors[v][k])) return false;
  }
  return true;
}

double bike_mass_sum(const Bike& bike) {
  double sum = 0;
  for (dBodyID b : bike.body) {
    dMass m;
    dBodyGetMass(b, &m);
    sum += m.mass;
  }
  return sum;
}

void bike_set_rider_mass_distribution(Bike& bike, float f) {
  // Clamped so the rider body carries between a third and a half of the rider mass.
  f = std::clamp(f, 0.33f, 0.5f);
  bike.setup.rider_mass_distribution = f;
  set_frame_and_rider_masses(bike, f);
  // total_mass is summed again from the newly set body masses.
  bike.total_mass = bike_mass_sum(bike);
}
