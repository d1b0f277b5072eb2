/*
 * Computes bounding spheres and world-axis boxes for a bike's parts and tyres, and moves part
 * spheres into world coordinates. bike_bounds fills a fresh PlacedBike from the bodies' poses
 * alone. part_placed later places one part's spheres into its PartShape's centres and boxes them,
 * at most once per PlacedBike. part_sphere reads those centres, so the part must be placed for the
 * current pose first.
 */
#include "bike/part_spheres.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>


namespace {

// The part's bound alone: none for a part without a shape or with a pose
// that is not finite.
Bound part_bound(const PartShape& part, dBodyID body) {
  Bound bound;
  if (!part.loaded || !body) return bound;
  const Vec3 origin = vec3_of(dBodyGetPosition(body));
  const dReal* r = dBodyGetRotation(body);
  if (!is_finite(origin) || !std::isfinite(part.shape.bounding_radius)) return bound;
  // The origin, the radius and all twelve rotation entries (the padding included) must be finite.
  // Any failure leaves the radius at -1.
  for (int k = 0; k < 12; ++k)
    if (!std::isfinite(r[k])) return bound;
  bound.centre = origin;
  bound.radius = part.shape.bounding_radius;
  return bound;
}

// Nothing here checks the pose; the callers do that through part_bound first.
void place_centres(PartShape& part, dBodyID body) {
  const Vec3 origin = vec3_of(dBodyGetPosition(body));
  const dReal* r = dBodyGetRotation(body);
  const std::vector<ShapeSphere>& spheres = part.shape.spheres;
  part.centres.resize(spheres.size());
  for (size_t k = 0; k < spheres.size(); ++k) part.centres[k] = rotate(r, vec3_of(spheres[k].centre)) + origin;
}

// Far above the rounding of placed sphere centres within some thousand
// feet of the origin.
constexpr double kReachMargin = 1e-9;

Box part_reach(const PartShape& part, dBodyID body) {
  return shape_reach(part.shape, dBodyGetPosition(body), dBodyGetRotation(body));
}

// Union of two boxes. The default empty box (low +inf, high -inf) leaves the other box unchanged.
void box_add(Box& box, const Box& other) {
  box.low = {std::min(box.low.x, other.low.x), std::min(box.low.y, other.low.y), std::min(box.low.z, other.low.z)};
  box.high = {std::max(box.high.x, other.high.x), std::max(box.high.y, other.high.y),
              std::max(box.high.z, other.high.z)};
}

}  // namespace

Box shape_reach(const CollisionShape& shape, const dReal* position, const dReal* r) {
  Vec3 middle, half;
  double* m[3] = {&middle.x, &middle.y, &middle.z};
  double* h[3] = {&half.x, &half.y, &half.z};
  for (int k = 0; k < 3; ++k) {
    *m[k] = 0.5 * (shape.extent_low[k] + shape.extent_high[k]);
    *h[k] = 0.5 * (shape.extent_high[k] - shape.extent_low[k]);
  }
  Box box;
  // An unknown extent gives an unbounded box, which overlaps any box that is not empty, so the box
  // test never skips that part.
  if (!is_finite(middle) || !is_finite(half)) {
    box.low = {-INFINITY, -INFINITY, -INFINITY};
    box.high = {INFINITY, INFINITY, INFINITY};
    return box;
  }
  const Vec3 centre = rotate(r, middle) + vec3_of(position);
  // Each world half-width is the rotation's row, in absolute values, dotted with the local
  // half-extents. For example, a quarter turn about y has row 0 = (0, 0, ±1), so half-extents (1,
  // 2, 3) give an x half-width of 3 plus the margin.
  const Vec3 turned{std::fabs(r[0]) * half.x + std::fabs(r[1]) * half.y + std::fabs(r[2]) * half.z + kReachMargin,
                    std::fabs(r[4]) * half.x + std::fabs(r[5]) * half.y + std::fabs(r[6]) * half.z + kReachMargin,
                    std::fabs(r[8]) * half.x + std::fabs(r[9]) * half.y + std::fabs(r[10]) * half.z + kReachMargin};
  box.low = centre - turned;
  box.high = centre + turned;
  return box;
}

Bound part_shape_place(PartShape& part, dBodyID body) {
  const Bound bound = part_bound(part, body);
  if (bound.radius >= 0) place_centres(part, body);
  return bound;
}

PlacedBike bike_bounds(Bike& bike) {
  PlacedBike placed;
  bike_bounds(bike, placed);
  return placed;
}

void bike_bounds(Bike& bike, PlacedBike& placed) {
  // The reset clears the placed flags and empties every box, so a reused PlacedBike keeps nothing
  // from an earlier pose.
  placed = PlacedBike{};
  placed.bike = &bike;
  placed.all = bike_bound(bike);
  for (int b = 0; b < kBikeBodies; ++b) {
    placed.part[b] = part_bound(bike.shape[b], bike.body[b]);
    if (placed.part[b].radius < 0) continue;
    placed.part_reach[b] = part_reach(bike.shape[b], bike.body[b]);
    box_add(placed.all_reach, placed.part_reach[b]);
  }
  for (int w = 0; w < 2; ++w) {
    placed.tyre[w] = tyre_bound(bike.wheel[w]);
    if (placed.tyre[w].radius < 0) continue;
    // A tyre's box is the cube around its torus bound.
    box_take(placed.tyre_box[w], placed.tyre[w].centre, placed.tyre[w].radius);
    box_add(placed.all_reach, placed.tyre_box[w]);
  }
}

const Box& part_placed(PlacedBike& placed, int b) {
  if (!placed.placed[b]) {
    // The flag is set even for a part with no bound, so that part keeps an empty box, which
    // overlaps nothing.
    placed.placed[b] = true;
    if (placed.part[b].radius >= 0) {
      PartShape& part = placed.bike->shape[b];
      place_centres(part, placed.bike->body[b]);
      for (size_t k = 0; k < part.centres.size(); ++k)
        box_take(placed.part_box[b], part.centres[k], part.shape.spheres[k].radius);
    }
  }
  return placed.part_box[b];
}

Bound bike_bound(const Bike& bike) {
  Bound all;
  all.centre = vec3_of(dBodyGetPosition(bike.body[kBodyFrame]));
  // The radius grows to reach the far side of every finite part and tyre bound. For example, a
  // part 2 ft from the frame with radius 1.5 makes it at least 3.5. It stays -1 if nothing
  // qualifies.
  if (!is_finite(all.centre)) return all;
  auto take = [&](const Bound& b) {
    if (b.radius >= 0 && is_finite(b.centre))
      all.radius = std::max(all.radius, length(b.centre - all.centre) + b.radius);
  };
  for (int b = 0; b < kBikeBodies; ++b) {
    const PartShape& part = bike.shape[b];
    if (part.loaded && std::isfinite(part.shape.bounding_radius))
      take({vec3_of(dBodyGetPosition(bike.body[b])), part.shape.bounding_radius});
  }
  for (const WheelContact& w : bike.wheel) take(tyre_bound(w));
  return all;
}

ContactSphere part_sphere(const PartShape& part, size_t k) {
  const ShapeSphere& s = part.shape.spheres[k];
  ContactSphere out;
  out.centre = part.centres[k];
  out.radius = s.radius;
  out.friction = s.friction;
  out.stiffness = s.stiffness;
  out.damping = s.damping;
  return out;
}

Bound tyre_bound(const WheelContact& wheel) {
  Bound b;
  if (!wheel.body) return b;
  b.centre = vec3_of(dBodyGetPosition(wheel.body));
  const double r = wheel.ring_radius + wheel.tube_radius;
  // !(r > 0) also rejects a zero, negative or NaN sum. For example, ring 1.0 and tube 0.2 give
  // 1.2.
  if (!is_finite(b.centre) || !(r > 0) || !std::isfinite(r)) return b;
  b.radius = r;
  return b;
}
