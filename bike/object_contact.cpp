/*
 * Finds the touches between a bike and a track object built of spheres and turns each into a
 * contact joint. Both entry points build a PlacedBike first and drop objects whose bound misses
 * the whole bike's. placed_object_contact then places the object's spheres in world coordinates
 * and tests them against the tyres, then the shape parts. A part's own spheres are placed only
 * once the object reaches that part's bound. Statues come from the object grid, are posed from
 * their axes and get the step on which they were touched.
 */
#include "bike/object_contact.h"

#include <ode/ode.h>

#include <cmath>

#include "bike/bike.h"
#include "bike/vec3.h"
#include "bike/crash.h"
#include "bike/part_spheres.h"
#include "bike/sphere_contact.h"
#include "shapes/shape.h"
#include "track/track.h"

namespace {

// The bike's parts tested against objects, after the tyres.
constexpr int kShapeParts[] = {kBodyFrame, kBodyForkUpper, kBodyForkLower, kBodySwingarm, kBodyRider};

// The object's bound, none for a pose or shape that is not finite.
Bound object_bound(const CollisionShape& shape, const dReal* position, const dReal* rotation) {
  // No bound (radius -1) overlaps nothing, so an object with a pose or radius that is not finite
  // is never tested further.
  if (!finite_pose(position, rotation) || !std::isfinite(shape.bounding_radius)) return {};
  return {vec3_of(position), shape.bounding_radius};
}

// The contact rule with the bike's parts already placed for this moment and
// the object's bound known to reach the bike's.
unsigned placed_object_contact(PlacedBike& placed, const CollisionShape& shape, dBodyID body, const dReal* position,
                               const dReal* rotation, const KnockoutTable* knockout) {
  Bike& bike = *placed.bike;
  const Vec3 origin = vec3_of(position);
  const Bound object{origin, shape.bounding_radius};

  // It keeps its capacity between calls, and it is thread_local because worlds may step on several
  // threads at once. Each entry is the object sphere's centre turned by the rotation and moved to
  // the origin, with that sphere's surface.
  thread_local std::vector<ContactSphere> spheres;
  spheres.resize(shape.spheres.size());
  for (size_t k = 0; k < spheres.size(); ++k) {
    const ShapeSphere& s = shape.spheres[k];
    spheres[k] = {rotate(rotation, vec3_of(s.centre)) + origin, s.radius, s.friction, s.stiffness, s.damping};
  }
  PhysicsWorld* world = bike.world;
  unsigned touched = 0;
  for (int w = 0; w < 2; ++w) {
    // The cheap bound tests come before sphereContact: the tyre's torus bound against the whole
    // object, then against each object sphere. Tyre 0 sets the front wheel's bit and tyre 1 the
    // rear's.
    if (!bounds_overlap(placed.tyre[w], object)) continue;
    const WheelContact& wheel = bike.wheel[w];
    for (const ContactSphere& s : spheres) {
      if (!bounds_overlap(placed.tyre[w], {s.centre, s.radius})) continue;
      if (sphereContact(world, tyre_sphere_toward(wheel, s.centre), wheel.body, s, body, ContactUse::Joint))
        touched |= w == 0 ? kPartFrontWheel : kPartRearWheel;
    }
  }
  for (int b : kShapeParts) {
    if (!bounds_overlap(placed.part[b], object)) continue;
    // The part's spheres are placed here, at most once per PlacedBike, because part_sphere reads
    // the centres this fills.
    part_placed(placed, b);
    const PartShape& part = bike.shape[b];
    for (const ContactSphere& s : spheres) {
      if (!bounds_overlap(placed.part[b], {s.centre, s.radius})) continue;
      // Every part sphere meets every nearby object sphere. Each touch makes its own joint, though
      // one touch is enough to set the part's bit.
      for (size_t k = 0; k < part.centres.size(); ++k)
        if (sphereContact(world, part_sphere(part, k), bike.body[b], s, body, ContactUse::Joint))
          touched |= kBodyPart[b];
    }
  }
  // Only a touch by the rider's shape leads to the crash check.
  if (touched & kPartRider) crash_check_object(bike, body, knockout);
  return touched;
}

}  // namespace

unsigned bikeObjectContact(Bike& bike, const CollisionShape& shape, dBodyID body, const dReal* position,
                           const dReal* rotation, const KnockoutTable* knockout) {
  // Most objects are out of reach: tell from the bounds before placing the
  // bike's parts.
  PlacedBike placed = bike_bounds(bike);
  if (!bounds_overlap(placed.all, object_bound(shape, position, rotation))) return 0;
  return placed_object_contact(placed, shape, body, position, rotation, knockout);
}

void statue_pose(const Statue& statue, dVector3 position, dMatrix3 rotation) {
  position[0] = statue.x;
  position[1] = statue.y;
  position[2] = statue.z;
  position[3] = 0;
  for (int row = 0; row < 3; ++row) {
    // ODE stores the 3 x 4 rotation by rows, with a padding fourth entry in each row. Writing
    // axes[col][row] at row*4+col therefore puts each axis in a column; for example, axes[0] fills
    // entries 0, 4 and 8.
    for (int col = 0; col < 3; ++col) rotation[row * 4 + col] = statue.axes[col][row];
    rotation[row * 4 + 3] = 0;
  }
}

unsigned bike_statues_contact(PlacedBike& placed, const Track& track, std::vector<int>& statue_touched_step,
                              int step, const KnockoutTable* knockout) {
  Bike& bike = *placed.bike;
  const dReal* frame = dBodyGetPosition(bike.body[kBodyFrame]);
  if (!std::isfinite(frame[0]) || !std::isfinite(frame[2])) return 0;
  thread_local std::vector<int> near;
  statues_near(track, float(frame[0]), float(frame[2]), near);
  unsigned touched = 0;
  for (int index : near) {
    if (index < 0 || size_t(index) >= track.statues.size()) continue;
    const Statue& statue = track.statues[size_t(index)];
    if (!statue.shape) continue;
    // Most statues near the bike are out of its reach: told from the
    // statue's place before its pose is made (a pose that is not finite
    // reaches nothing either way).
    if (!bounds_overlap(placed.all, {Vec3{statue.x, statue.y, statue.z}, statue.shape->bounding_radius})) continue;
    dVector3 position;
    dMatrix3 rotation;
    statue_pose(statue, position, rotation);
    if (!bounds_overlap(placed.all, object_bound(*statue.shape, position, rotation))) continue;
    // Statues have no body, so nullptr attaches their contact joints to the static world.
    const unsigned parts = placed_object_contact(placed, *statue.shape, nullptr, position, rotation, knockout);
    if (!parts) continue;
    touched |= parts;
    // The list only grows, and its new entries are -1, so other statues keep the steps already
    // recorded for them.
    if (statue_touched_step.size() < track.statues.size()) statue_touched_step.resize(track.statues.size(), -1);
    statue_touched_step[size_t(index)] = step;
  }
  return touched;
}

unsigned bike_statues_contact(Bike& bike, const Track& track, std::vector<int>& statue_touched_step, int step,
                              const KnockoutTable* knockout) {
  PlacedBike placed = bike_bounds(bike);
  return bike_statues_contact(placed, track, statue_touched_step, step, knockout);
}
