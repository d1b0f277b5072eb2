/*
 * Poses a bike's ODE bodies directly instead of simulating them. read_bike_pose captures the
 * frame's place and turn, the rider's offset and turn, and five joint readings. set_bike_pose
 * rebuilds the bodies from such a pose in dependency order: frame, fork upper, swingarm, fork
 * lower, rider, then the wheels. Each body is placed from one already set, so reordering those
 * steps would place parts from stale poses. The other functions work on a posed bike: velocities
 * derived from two snapshots, a lift out of the ground, a capped pull of the frame toward a
 * target, the rider mount released and retaken, and the fallen rider's foot points.
 */
#include "bike/bike_posing.h"

#include <ode/ode.h>

#include <cmath>

#include "track/terrain.h"

namespace {

Vec3 info_point(const float* p) { return vec3_of(p); }

// The world position of point v (relative to the body's catalogue place) of
// a body.
Vec3 point_of(dBodyID body, Vec3 v) {
  dVector3 out;
  // Uses the body's current position and rotation, so the body must already be posed before points
  // are taken from it.
  dBodyGetRelPointPos(body, v.x, v.y, v.z, out);
  return vec3_of(out);
}

// parent x (turn about axis by angle), the axis in the parent's frame.
void compose(const dReal* parent, Vec3 axis, double angle, dMatrix3 out) {
  // The result is parent times local, so the axis is rotated by the parent and is read in the
  // parent's axes.
  dMatrix3 local;
  dRFromAxisAndAngle(local, axis.x, axis.y, axis.z, angle);
  dMultiply0_333(out, parent, local);
}

void set_pose(dBodyID body, Vec3 position, const dReal* rotation) {
  dBodySetPosition(body, position.x, position.y, position.z);
  dBodySetRotation(body, rotation);
}

// The rotation that turns orientation a into b, as axis times angle (world
// axes); zero when they are equal.
Vec3 rotation_between(const dReal* a, const dReal* b) {
  // Conjugate as inverse assumes a is a unit quaternion; d = b·a⁻¹ is the world-frame turn from a
  // to b.
  dQuaternion inverse = {a[0], -a[1], -a[2], -a[3]}, d;
  dQMultiply0(d, b, inverse);
  // The shorter way round.
  if (d[0] < 0)
    for (double& c : d) c = -c;
  // s is sin(angle/2); e.g. 90° about y gives d = (0.707, 0, 0.707, 0), s = 0.707, angle = π/2,
  // result (0, π/2, 0).
  const double s = std::sqrt(d[1] * d[1] + d[2] * d[2] + d[3] * d[3]);
  // Also catches NaN, since a NaN fails the comparison.
  if (!(s > 1e-12)) return {};
  const double angle = 2 * std::atan2(s, d[0]);
  return Vec3{d[1], d[2], d[3]} * (angle / s);
}

Vec3 limited(Vec3 v, double most) {
  const double l = length(v);
  // Keeps the direction and caps the length; (3,4,0) with most 2.5 becomes (1.5,2,0).
  return l > most ? v * (most / l) : v;
}

}  // namespace

void unit_quaternion(const double q[4], double out[4]) {
  double l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  // A zero, tiny, infinite or NaN length gives the identity (1,0,0,0) instead of a division.
  if (!(l > 1e-9) || !std::isfinite(l)) {
    out[0] = 1, out[1] = out[2] = out[3] = 0;
    return;
  }
  for (int i = 0; i < 4; ++i) out[i] = q[i] / l;
}

void quaternion_rotation(const double q[4], double out[12]) { dQtoR(q, out); }

// rider_offset is the plain difference of world positions (world axes); rider_by_slide stays
// false.
BikePose read_bike_pose(const Bike& b) {
  BikePose s;
  const dReal* p = dBodyGetPosition(b.body[kBodyFrame]);
  const dReal* q = dBodyGetQuaternion(b.body[kBodyFrame]);
  const dReal* rp = dBodyGetPosition(b.body[kBodyRider]);
  const dReal* rq = dBodyGetQuaternion(b.body[kBodyRider]);
  for (int i = 0; i < 3; ++i) {
    s.frame_position[i] = p[i];
    s.rider_offset[i] = rp[i] - p[i];
  }
  for (int i = 0; i < 4; ++i) {
    s.frame_quaternion[i] = q[i];
    s.rider_quaternion[i] = rq[i];
  }
  s.steering_angle = dJointGetHingeAngle(b.joint[kJointSteering]);
  s.swingarm_angle = dJointGetHingeAngle(b.joint[kJointSwingarmPivot]);
  s.fork_position = dJointGetSliderPosition(b.joint[kJointForkSlider]);
  s.front_wheel_angle = dJointGetHingeAngle(b.joint[kJointFrontAxle]);
  s.rear_wheel_angle = dJointGetHingeAngle(b.joint[kJointRearAxle]);
  return s;
}

void set_bike_pose(Bike& b, const BikePose& s) {
  const BikeInfo& info = b.info;
  // Catalogue points; their differences are offsets in the frame's rest axes, which point_of turns
  // into world positions.
  const Vec3 frame_pos = info_point(info.frame_position), fork_upper = info_point(info.fork_upper_position),
             fork_lower = info_point(info.fork_lower_position), swingarm = info_point(info.swingarm_position),
             pivot = info_point(info.swingarm_pivot);
  dBodyID frame = b.body[kBodyFrame];

  dQuaternion q;
  // Normalised first so a hand-made pose cannot give ODE a non-unit quaternion.
  unit_quaternion(s.frame_quaternion, q);
  dBodySetPosition(frame, s.frame_position[0], s.frame_position[1], s.frame_position[2]);
  dBodySetQuaternion(frame, q);
  // Read after setting the quaternion, so it holds the new rotation every later step builds on.
  const dReal* frame_rotation = dBodyGetRotation(frame);

  dMatrix3 r;
  // Turns the fork upper about the steering axis, upper minus lower in frame axes, by the steering
  // angle.
  compose(frame_rotation, fork_upper - fork_lower, s.steering_angle, r);
  set_pose(b.body[kBodyForkUpper], point_of(frame, fork_upper - frame_pos), r);

  // The swingarm turns about its pivot.
  const double c = std::cos(s.swingarm_angle), sn = std::sin(s.swingarm_angle);
  const Vec3 arm = swingarm - pivot;
  // Rotates the arm point about the frame x axis through the pivot; e.g. arm (0,0,−0.5) at 0.1 rad
  // gives y +0.050, z −0.4975 relative to the pivot.
  const Vec3 turned{swingarm.x, pivot.y + c * arm.y - sn * arm.z, pivot.z + sn * arm.y + c * arm.z};
  compose(frame_rotation, Vec3{1, 0, 0}, s.swingarm_angle, r);
  set_pose(b.body[kBodySwingarm], point_of(frame, turned - frame_pos), r);

  // The fork slides along its legs; compression moves the lower part up.
  dBodyID upper = b.body[kBodyForkUpper];
  const Vec3 legs = fork_lower - fork_upper;
  const double legs_length = length(legs);
  // Falls back to straight down in frame axes when the two fork points coincide.
  const Vec3 along = legs_length > 0 ? legs * (1 / legs_length) : Vec3{0, -1, 0};
  // Placed relative to the fork upper just set, so the steering turn carries it; positive
  // fork_position moves it further from upper toward lower.
  set_pose(b.body[kBodyForkLower], point_of(upper, fork_lower - fork_upper + along * s.fork_position),
           dBodyGetRotation(upper));

  dBodyID rider = b.body[kBodyRider];
  if (s.rider_by_slide) {
    Vec3 slide = info_point(info.rider_slide_direction);
    const double l = length(slide);
    slide = l > 0 ? slide * (1 / l) : Vec3{};
    // Linear in rider_slide; a range of [−0.1, 0.2] with slide 0.5 gives d = 0.05 along the unit
    // slide direction.
    const double d = info.rider_slide_range[0] + (info.rider_slide_range[1] - info.rider_slide_range[0]) * s.rider_slide;
    set_pose(rider, point_of(frame, info_point(info.rider_mass_position) - frame_pos + slide * d), frame_rotation);
  } else {
    unit_quaternion(s.rider_quaternion, q);
    dBodySetPosition(rider, s.frame_position[0] + s.rider_offset[0], s.frame_position[1] + s.rider_offset[1],
                     s.frame_position[2] + s.rider_offset[2]);
    dBodySetQuaternion(rider, q);
  }

  dBodyID lower = b.body[kBodyForkLower];
  // Wheels come last: each spins about its carrier's −x and is offset from that carrier's
  // catalogue point.
  compose(dBodyGetRotation(lower), Vec3{-1, 0, 0}, s.front_wheel_angle, r);
  set_pose(b.body[kBodyFrontWheel], point_of(lower, info_point(info.front_wheel.position) - fork_lower), r);
  dBodyID arm_body = b.body[kBodySwingarm];
  compose(dBodyGetRotation(arm_body), Vec3{-1, 0, 0}, s.rear_wheel_angle, r);
  set_pose(b.body[kBodyRearWheel], point_of(arm_body, info_point(info.rear_wheel.position) - swingarm), r);
}

BodyPlaces body_places(const Bike& b) {
  BodyPlaces places;
  for (int i = 0; i < kBikeBodies; ++i) {
    places.position[i] = vec3_of(dBodyGetPosition(b.body[i]));
    dBodyCopyQuaternion(b.body[i], places.quaternion[i]);
  }
  return places;
}

void set_velocities_since(Bike& b, const BodyPlaces& before, double time) {
  for (int i = 0; i < kBikeBodies; ++i) {
    // Finite difference; moving 0.02 m in 0.01 s gives 2 m/s. A time of zero would give infinite
    // velocities.
    const Vec3 v = (vec3_of(dBodyGetPosition(b.body[i])) - before.position[i]) * (1 / time);
    // Axis times angle over time is an angular velocity in world axes; the shorter-way choice
    // bounds the turn to π per interval.
    const Vec3 w = rotation_between(before.quaternion[i], dBodyGetQuaternion(b.body[i])) * (1 / time);
    dBodySetLinearVel(b.body[i], v.x, v.y, v.z);
    dBodySetAngularVel(b.body[i], w.x, w.y, w.z);
  }
}

void keep_rear_tyre_out_of_ground(Bike& b, const Terrain& ground) {
  dVector3 down;
  // The frame's down, scaled by the tyre ring radius, in world axes.
  dBodyVectorToWorld(b.body[kBodyFrame], 0, -b.info.rear_wheel.ring_radius, 0, down);
  const Vec3 p = vec3_of(dBodyGetPosition(b.body[kBodyRearWheel])) + vec3_of(down);
  if (ground.heights.empty()) return;
  const double lift = terrain_height_at(ground, static_cast<float>(p.x), static_cast<float>(p.z)) - p.y;
  // Only lifts, never lowers. Every body moves by the same amount, so the bike's shape is kept;
  // ground 0.30 under a tyre bottom at 0.25 lifts all bodies 0.05.
  if (lift > 0)
    for (dBodyID body : b.body) {
      const dReal* q = dBodyGetPosition(body);
      dBodySetPosition(body, q[0], q[1] + lift, q[2]);
    }
}

void pull_frame_toward(Bike& b, const double target_position[3], const double target[4], Vec3 target_velocity,
                       double kp, double kd, double limit) {
  dBodyID frame = b.body[kBodyFrame];
  const Vec3 position = vec3_of(dBodyGetPosition(frame)), velocity = vec3_of(dBodyGetLinearVel(frame));
  // A PD force capped at limit; kp 100 and an offset of 0.1 with matched velocity gives 10, cut to
  // 5 if limit is 5.
  const Vec3 force = limited((vec3_of(target_position) - position) * kp - (velocity - target_velocity) * kd, limit);
  dBodyAddForce(frame, force.x, force.y, force.z);
  const Vec3 turn = rotation_between(dBodyGetQuaternion(frame), target);
  // Uses the same gains and cap as the force, with a target spin of zero.
  const Vec3 torque = limited(turn * kp - vec3_of(dBodyGetAngularVel(frame)) * kd, limit);
  dBodyAddTorque(frame, torque.x, torque.y, torque.z);
}

// Attaching to two nulls detaches the joint from both bodies.
void detach_rider_mount(Bike& b) { dJointAttach(b.joint[kJointRiderMount], nullptr, nullptr); }

void reattach_rider_mount(Bike& b) {
  dBodyID rider = b.body[kBodyRider], frame = b.body[kBodyFrame];
  const dReal* kept_position = dBodyGetPosition(rider);
  // Copied because kept_position points into the body's data, which set_pose overwrites.
  const Vec3 position = vec3_of(kept_position);
  dQuaternion kept_rotation;
  dBodyCopyQuaternion(rider, kept_rotation);
  const Vec3 seat = info_point(b.info.rider_mass_position) - info_point(b.info.frame_position);
  // The rider is placed at the seat with the frame's turn before the mount attaches, so the mount
  // is taken at the seat pose.
  set_pose(rider, point_of(frame, seat), dBodyGetRotation(frame));
  bike_attach_rider(b);
  dBodySetPosition(rider, position.x, position.y, position.z);
  dBodySetQuaternion(rider, kept_rotation);
}

void store_fallen_feet(Bike& b) {
  const Vec3 frame_origin = info_point(b.info.frame_position);
  const float* pegs[2] = {b.info.rider.left_footpeg, b.info.rider.right_footpeg};
  for (int k = 0; k < 2; ++k) {
    const Vec3 p = point_of(b.body[kBodyFrame], info_point(pegs[k]) + info_point(b.info.frame_position) - frame_origin);
    dVector3 v;
    // The velocity of the rider body at the peg point, not the frame's velocity.
    dBodyGetPointVel(b.body[kBodyRider], p.x, p.y, p.z, v);
    store(p, b.crash.feet[k]);
    store(vec3_of(v), b.crash.foot_velocities[k]);
  }
}
