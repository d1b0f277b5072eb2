// A bike's parts as spheres in world coordinates, and the bounding spheres
// that let part-against-part and bike-against-bike tests skip whatever is
// too far away to touch.
#pragma once
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "bike/bike.h"
#include "bike/sphere_contact.h"

// A sphere that holds everything of a part or a bike.
struct Bound {
  Vec3 centre;
  double radius = -1;  // negative: nothing there to touch
};

inline bool bounds_overlap(const Bound& a, const Bound& b) {
  if (a.radius < 0 || b.radius < 0) return false;
  const double reach = a.radius + b.radius;
  return length_squared(b.centre - a.centre) < reach * reach;
}

// Moves a part's spheres to world coordinates by its body's pose and
// returns its bound (the body's origin and the shape's bounding radius).
// No bound, and the part left out, for a shape that did not load or a pose
// that is not finite.
Bound part_shape_place(PartShape& part, dBodyID body);

// The box (along the world axes) that holds a placed part's spheres, or a
// bound. Tighter than the bound for a part whose spheres lie to one side
// of its body, and for bikes side by side.
struct Box {
  Vec3 low{INFINITY, INFINITY, INFINITY}, high{-INFINITY, -INFINITY, -INFINITY};  // empty
};

inline bool boxes_overlap(const Box& a, const Box& b) {
  return a.low.x < b.high.x && b.low.x < a.high.x && a.low.y < b.high.y && b.low.y < a.high.y &&
         a.low.z < b.high.z && b.low.z < a.high.z;
}
// Grows the box to hold the sphere (nothing for one that is not finite).
inline void box_take(Box& box, Vec3 c, double r) {
  if (!is_finite(c) || !std::isfinite(r)) return;
  box.low = {std::min(box.low.x, c.x - r), std::min(box.low.y, c.y - r), std::min(box.low.z, c.z - r)};
  box.high = {std::max(box.high.x, c.x + r), std::max(box.high.y, c.y + r), std::max(box.high.z, c.z + r)};
}

// The box along the world axes that holds every sphere of the shape placed
// with the position and rotation: its extent turned (a little larger than
// the spheres' own box), and larger by a margin far above the rounding of
// placed centres. Unbounded for a shape whose extent is not known.
Box shape_reach(const CollisionShape& shape, const dReal* position, const dReal* rotation);

// A bike's parts for one moment's contacts: the bounds of its parts, of
// its tyres and of the whole bike, known from the bodies' places alone, and
// each part's spheres placed in world coordinates (into its PartShape's
// centres) with the box that holds them only when something first comes
// within that part's bound. Contacts move no body, so one of these serves
// the bike's statues and all its pairs in a step.
struct PlacedBike {
  Bike* bike = nullptr;
  Bound all;                // around the frame: bike_bound
  Bound part[kBikeBodies];  // by body index (the wheels' for their sphere shapes); none: nothing to touch
  Bound tyre[2];            // front, rear: the tori
  Box tyre_box[2];
  // Boxes known before any sphere is placed: each part's extent turned
  // with its body (a little larger than its spheres' own box, and a margin
  // far above rounding larger still), and the box of those and the tyres'.
  Box part_reach[kBikeBodies];
  Box all_reach;
  bool placed[kBikeBodies] = {};
  Box part_box[kBikeBodies];  // each part's spheres, once placed
};
PlacedBike bike_bounds(Bike& bike);
void bike_bounds(Bike& bike, PlacedBike& out);
// The box of part b's spheres, placing them first if they are not yet.
const Box& part_placed(PlacedBike& bike, int b);

// The bound of everything of the bike around its frame, from its bodies'
// places alone (nothing is placed).
Bound bike_bound(const Bike& bike);

// Sphere k of a placed part with its surface.
ContactSphere part_sphere(const PartShape& part, size_t k);

// A tyre's torus: the wheel centre, ring plus tube radius.
Bound tyre_bound(const WheelContact& wheel);
