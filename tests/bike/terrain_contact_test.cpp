// The tyre and part spheres against hand-made ground: depth, point and
// normal at full depth, at the ring's edge, over both diagonals of the
// checkerboard, the cases whose direction is undefined, the surface tables,
// and queries far outside the field.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "bike/roll.h"
#include "bike/terrain_contact.h"
#include "platform/units.h"
#include "tests/bike/ground_fixture.h"

namespace {

class GroundContact : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(physics_world_create(world));
    body = dBodyCreate(world.world);
    dMass m;
    dMassSetSphereTotal(&m, 1, 1);
    dBodySetMass(body, &m);
    wheel.body = body;
    wheel.ring_radius = 0.8;
    wheel.tube_radius = 0.3;
  }
  void TearDown() override { physics_world_destroy(world); }

  // The wheel centre at p with its axle along `axle` (world).
  void put_wheel(Vec3 p, Vec3 axle = {1, 0, 0}) {
    dBodySetPosition(body, p.x, p.y, p.z);
    // A rotation taking x to the axle.
    Vec3 a = axle * (1 / length(axle));
    const Vec3 x{1, 0, 0};
    const Vec3 turn = cross(x, a);
    const double s = length(turn), c = dot(x, a);
    dMatrix3 r;
    if (s > 1e-12)
      dRFromAxisAndAngle(r, turn.x, turn.y, turn.z, std::atan2(s, c));
    else
      dRFromAxisAndAngle(r, 0, 1, 0, c > 0 ? 0 : kPi);
    dBodySetRotation(body, r);
  }

  PhysicsWorld world;
  dBodyID body = nullptr;
  WheelContact wheel;
};

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST_F(GroundContact, UprightTyreOnFlatGround) {
  const Terrain g = plane_ground(2, 0, 0, 4);
  struct Case {
    const char* what;
    double height;  // of the wheel centre above the ground
    bool touches;
    double depth;
  };
  const Case cases[] = {
      {"clear by a hair", 0.8 + 0.3 + 1e-9, false, 0},
      {"at the ring's edge", 0.8 + 0.3 - 1e-6, true, 1e-6},
      {"half squashed", 0.8 + 0.15, true, 0.15},
      {"ring on the ground: full depth", 0.8, true, 0.3},
      {"ring through the ground", 0.5, true, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_wheel({13, 2 + c.height, 17});
    EXPECT_EQ(tyreContact(g, wheel, 1, nullptr), c.touches);
    EXPECT_NEAR(wheel.depth, c.depth, 1e-9);
    if (!c.touches) continue;
    EXPECT_NEAR(wheel.normal.y, 1, 1e-9);
    EXPECT_NEAR(wheel.point.y, 2, 1e-9);
    EXPECT_NEAR(wheel.point.z, 17, c.height >= 0.8 ? 1e-6 : 0.7);
    EXPECT_TRUE(finite(wheel.normal) && finite(wheel.point));
  }
  // Full depth is the stiffest tyre; a light touch the softest.
  double k, c;
  tyre_spring(1.0, k, c);
  EXPECT_EQ(k, 25000);
  EXPECT_EQ(c, 2500);
  tyre_spring(2.0, k, c);
  EXPECT_EQ(k, 25000);
  tyre_spring(0.0, k, c);
  EXPECT_EQ(k, 1000);
  EXPECT_EQ(c, 200);
}

// A ridge along the diagonal of a cell: an even cell splits along
// (i, j)-(i+1, j+1), an odd one along (i+1, j)-(i, j+1). Raising the two
// ends of that diagonal makes a crest the tyre sits on; split the other way
// the cell's middle would lie 1 ft lower and the tyre would not touch.
TEST_F(GroundContact, TyreOnTheCrestOfEitherDiagonal) {
  struct Case {
    const char* what;
    int i, j;
    int ends[2][2];  // the diagonal's corners, as offsets
  };
  const Case cases[] = {
      {"even cell", 6, 8, {{0, 0}, {1, 1}}},
      {"odd cell", 7, 8, {{1, 0}, {0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Terrain g = plane_ground(0, 0, 0, 4);
    for (const auto& e : c.ends) set_height(g, c.i + e[0], c.j + e[1], 1.0f);
    const double s = g.spacing;
    const double mx = (c.i + 0.5) * s, mz = (c.j + 0.5) * s;
    // The track's own height query agrees on the split.
    EXPECT_NEAR(terrain_height_at(g, float(mx), float(mz)), 1.0, 1e-6);
    // The axle along the crest, so the ring stands across it.
    const Vec3 crest{double(c.ends[1][0] - c.ends[0][0]), 0, double(c.ends[1][1] - c.ends[0][1])};
    put_wheel({mx, 1 + 0.8 + 0.1, mz}, crest);
    ASSERT_TRUE(tyreContact(g, wheel, 1, nullptr));
    EXPECT_NEAR(wheel.depth, 0.2, 1e-9);
    EXPECT_NEAR(wheel.point.x, mx, 1e-9);
    EXPECT_NEAR(wheel.point.y, 1, 1e-9);
    EXPECT_NEAR(wheel.point.z, mz, 1e-9);
    EXPECT_NEAR(wheel.normal.y, 1, 1e-9);
    // Turned to stand along the crest, the ring rests on it the same way.
    put_wheel({mx, 1 + 0.8 + 0.1, mz}, cross(crest, Vec3{0, 1, 0}));
    ASSERT_TRUE(tyreContact(g, wheel, 1, nullptr));
    EXPECT_NEAR(wheel.depth, 0.2, 1e-9);
  }
}

// The tyre's contact as the rule reads it: every triangle of the cells
// within reach in cell order, the first nearest one kept.
struct PlainSearch {
  bool found = false;
  ClosestPoints hit;
  Triangle3 triangle;
};
PlainSearch plain_tyre_search(const Terrain& g, const WheelContact& w) {
  PlainSearch out;
  Ring ring;
  ring.centre = vec3_of(dBodyGetPosition(w.body));
  ring.axis = rotate(dBodyGetRotation(w.body), w.axle);
  ring.axis = ring.axis * (1.0 / length(ring.axis));
  ring.radius = w.ring_radius;
  CellRange cells;
  if (!ground_cells(g, ring.centre.x, ring.centre.z, w.ring_radius + w.tube_radius, cells)) return out;
  double best = w.tube_radius;
  for (int j = cells.j0; j < cells.j1; ++j)
    for (int i = cells.i0; i < cells.i1; ++i) {
      Triangle3 tris[2];
      cell_triangles(g, i, j, tris);
      for (const Triangle3& t : tris) {
        ClosestPoints c;
        if (!ring_triangle_closest(ring, t, best, c)) continue;
        best = c.distance;
        out = {true, c, t};
      }
    }
  return out;
}

// Over rough ground, and over ridges and hollows where mirror-image
// triangles lie equally near, the tyre touches exactly where the plain
// search in cell order says: the same point, depth and normal to the bit.
TEST_F(GroundContact, TyreTouchesWhereThePlainSearchSays) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u01(0, 1), sym(-1, 1);
  Terrain rough = plane_ground(0, 0, 0, 4);
  for (float& h : rough.heights) h = float(0.8 * u01(rng));
  // A ridge along z at x = 32 and a hollow along x at z = 32, each with
  // faces mirrored about it.
  Terrain ridge = plane_ground(0, 0, 0, 4), hollow = plane_ground(0, 0, 0, 4);
  for (int j = 0; j < ridge.size; ++j)
    for (int i = 0; i < ridge.size; ++i) {
      set_height(ridge, i, j, float(4 - 0.25 * std::abs(i - 16)));
      set_height(hollow, i, j, float(0.25 * std::abs(j - 16)));
    }
  int touching = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    SCOPED_TRACE(trial);
    const Terrain& g = trial % 3 == 0 ? rough : trial % 3 == 1 ? ridge : hollow;
    Vec3 at{8 + 48 * u01(rng), 0, 8 + 48 * u01(rng)};
    Vec3 axle{1, 0.3 * sym(rng), sym(rng)};
    if (trial % 3 == 1) {
      // Centred over the ridge, standing across it or along it.
      at.x = 32 + (trial % 2 ? 0 : 1e-3 * sym(rng));
      axle = trial % 4 < 2 ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
    } else if (trial % 3 == 2) {
      at.z = trial % 2 ? 32 : std::round(at.z / 2) * 2;
      axle = trial % 4 < 2 ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
    }
    at.y = terrain_height_at(g, float(at.x), float(at.z)) + wheel.ring_radius + wheel.tube_radius * (1.2 - u01(rng));
    put_wheel(at, axle);
    const PlainSearch plain = plain_tyre_search(g, wheel);
    const bool touches = tyreContact(g, wheel, 1, nullptr);
    ASSERT_EQ(touches, plain.found);
    if (!touches) continue;
    ++touching;
    EXPECT_EQ(wheel.depth, wheel.tube_radius - plain.hit.distance);
    EXPECT_EQ(wheel.point.x, plain.hit.on_triangle.x);
    EXPECT_EQ(wheel.point.y, plain.hit.on_triangle.y);
    EXPECT_EQ(wheel.point.z, plain.hit.on_triangle.z);
    const Vec3 offset = plain.hit.on_other - plain.hit.on_triangle;
    const double gap = length(offset);
    const Vec3 n = settle_normal(gap > 1e-5 ? offset * (1.0 / gap) : triangle_normal(plain.triangle));
    EXPECT_EQ(wheel.normal.x, n.x);
    EXPECT_EQ(wheel.normal.y, n.y);
    EXPECT_EQ(wheel.normal.z, n.z);
  }
  EXPECT_GT(touching, 1000);
}

// A tyre against a steep bank beside it: the deepest triangle wins and the
// normal points from the bank to the ring.
TEST_F(GroundContact, TyreAgainstABankTouchesItsFace) {
  // Height 4 - x for x < 4: a 45 degree bank facing +x.
  Terrain g = plane_ground(0, 0, 0, 4);
  for (int j = 0; j < g.size; ++j)
    for (int i = 0; i < g.size; ++i) set_height(g, i, j, std::max(0.0f, 8.0f - float(i) * g.spacing));
  // A lying tyre (axle up) 0.5 ft above the flat ground, its ring 0.2 ft
  // from the bank: its nearest point at x = 7.5 + 0.2 sqrt 2.
  const double px = 7.5 + 0.2 * std::sqrt(2.0);
  put_wheel({px + 0.8, 0.5, 11}, {0, 1, 0});
  ASSERT_TRUE(tyreContact(g, wheel, 1, nullptr));
  EXPECT_NEAR(wheel.depth, 0.1, 1e-9);
  EXPECT_NEAR(wheel.normal.x, std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(wheel.normal.y, std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(wheel.point.x + wheel.point.y, 8, 1e-9);
}

// Directions that do not exist: a ring lying in the ground's plane, a
// sphere centred on the ground, the nose pointing straight up.
TEST_F(GroundContact, UndefinedDirectionsFallBackWithoutNaN) {
  // A ring lying flat in the ground's plane touches it everywhere.
  const Terrain flat = plane_ground(1, 0, 0, 4);
  put_wheel({13, 1, 15}, {0, 1, 0});
  ASSERT_TRUE(tyreContact(flat, wheel, 1, &world));
  EXPECT_NEAR(wheel.depth, wheel.tube_radius, 1e-12);
  EXPECT_EQ(wheel.normal.y, 1);
  EXPECT_TRUE(finite(wheel.normal));
  // The same on a slope, the axle along its normal.
  const Terrain g = plane_ground(1, 0.1f, 0, 4);
  const Vec3 n = Vec3{-0.1, 1, 0} * (1 / std::sqrt(1.01));
  put_wheel({13, 1 + 0.1 * 13, 15}, n);
  ASSERT_TRUE(tyreContact(g, wheel, 1, &world));
  EXPECT_NEAR(wheel.depth, wheel.tube_radius, 1e-6);
  EXPECT_TRUE(finite(wheel.normal));
  EXPECT_NEAR(dot(wheel.normal, n), 1, 1e-6);
  physics_world_step(world);
  EXPECT_TRUE(finite(vec3_of(dBodyGetLinearVel(body))));

  // A sphere centred exactly on a corner of the ground.
  PartShape part;
  ShapeSphere sphere;
  sphere.radius = 0.4;
  sphere.friction = 0.5;
  part.shape.spheres.push_back(sphere);
  part.loaded = true;
  const int i = 6, j = 7;
  dReal position[3] = {i * g.spacing, g.heights[j * g.size + i], j * g.spacing};
  dMatrix3 identity;
  dRFromAxisAndAngle(identity, 0, 1, 0, 0);
  put_wheel({position[0], position[1], position[2]});
  const int before = world.contacts_made;
  EXPECT_TRUE(shapeTerrainContact(g, part, body, position, identity, &world));
  EXPECT_EQ(world.contacts_made, before + 1);
  EXPECT_EQ(part.centres[0].y, position[1]);
  physics_world_step(world);
  EXPECT_TRUE(finite(vec3_of(dBodyGetPosition(body))));
  EXPECT_TRUE(finite(vec3_of(dBodyGetLinearVel(body))));
  EXPECT_GT(dBodyGetLinearVel(body)[1], 0);  // pushed out, upward

  // The roll of a frame pointing straight up or down keeps the last value.
  for (double angle : {kPi / 2, -kPi / 2}) {
    dMatrix3 r;
    dRFromAxisAndAngle(r, 1, 0, 0, angle);
    EXPECT_EQ(roll_from_rotation(r, 0.3), 0.3);
  }
  dMatrix3 lean;
  dRFromAxisAndAngle(lean, 0, 0, 1, 0.25);
  EXPECT_NEAR(std::fabs(roll_from_rotation(lean, 0)), 0.25, 1e-12);
}

struct MadeContacts {
  std::vector<double> depths;
  static void seen(void* user, const dContact& c, dBodyID, dBodyID) {
    static_cast<MadeContacts*>(user)->depths.push_back(c.geom.depth);
  }
};

// A part of many spheres, turned any way over rough ground, touches it
// with exactly the spheres that reach a ground triangle, each as deep as
// its nearest triangle lets it: the spheres found clear of the ground
// without a look at their own triangles must really be clear.
TEST_F(GroundContact, EverySphereThatReachesTheGroundTouchesIt) {
  Terrain g = plane_ground(0, 0, 0, 4);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u01(0, 1), sym(-1, 1);
  for (float& h : g.heights) h = float(1.5 * u01(rng));
  PartShape part;
  part.loaded = true;
  for (int k = 0; k < 24; ++k) {
    ShapeSphere s;
    for (double& c : s.centre) c = 1.5 * sym(rng);
    s.radius = 0.1 + 0.5 * u01(rng);
    s.friction = 0.5;
    part.shape.bounding_radius =
        std::max(part.shape.bounding_radius, length(vec3_of(s.centre)) + s.radius);
    part.shape.spheres.push_back(s);
  }
  // The shape's extent as the reader works it out: half the trials tell a
  // part clear of the ground by it, half go sphere by sphere.
  double low[3], high[3];
  for (int k = 0; k < 3; ++k) {
    low[k] = INFINITY, high[k] = -INFINITY;
    for (const ShapeSphere& s : part.shape.spheres) {
      low[k] = std::min(low[k], s.centre[k] - s.radius);
      high[k] = std::max(high[k], s.centre[k] + s.radius);
    }
  }
  MadeContacts made;
  world.contact_observer = MadeContacts::seen;
  world.observer_user = &made;
  int touching = 0, clear = 0;
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    const double x = 8 + 48 * u01(rng), z = 8 + 48 * u01(rng);
    dReal position[3] = {x, 0.75 + 3 * sym(rng), z};
    dMatrix3 r;
    dRFromAxisAndAngle(r, sym(rng), sym(rng), sym(rng) + 0.01, kPi * sym(rng));
    for (int k = 0; k < 3; ++k) {
      part.shape.extent_low[k] = trial % 2 ? -INFINITY : low[k];
      part.shape.extent_high[k] = trial % 2 ? INFINITY : high[k];
    }
    made.depths.clear();
    const bool any = shapeTerrainContact(g, part, body, position, r, &world);
    std::vector<double> expected;
    for (const ShapeSphere& s : part.shape.spheres) {
      const Vec3 c = rotate(r, vec3_of(s.centre)) + vec3_of(position);
      double best = s.radius;
      for (int j = 0; j + 1 < g.size; ++j)
        for (int i = 0; i + 1 < g.size; ++i) {
          if (std::fabs((i + 0.5) * g.spacing - c.x) > 4 || std::fabs((j + 0.5) * g.spacing - c.z) > 4) continue;
          Triangle3 tris[2];
          cell_triangles(g, i, j, tris);
          for (const Triangle3& t : tris) best = std::min(best, length(c - closest_point_on_triangle(c, t)));
        }
      if (best < s.radius) expected.push_back(s.radius - best);
    }
    EXPECT_EQ(any, !expected.empty());
    EXPECT_EQ(made.depths, expected);
    touching += int(expected.size());
    clear += int(part.shape.spheres.size() - expected.size());
    dJointGroupEmpty(world.contacts);
  }
  world.contact_observer = nullptr;
  EXPECT_GT(touching, 500);
  EXPECT_GT(clear, 500);
}

TEST(ContactNormal, DownwardNormalsCannotHoldAnythingUp) {
  struct Case {
    Vec3 in, out;
  };
  const double r = 1 / std::sqrt(2.0);
  const Case cases[] = {
      {{0, 1, 0}, {0, 1, 0}},
      {{0, -1, 0}, {0, 1, 0}},              // straight down: up
      {{r, -r, 0}, {1, 0, 0}},              // down and sideways: sideways
      {{0.01, -0.99995, 0}, {0, 1, 0}},     // hardly sideways: up
      {{0.6, 0.8, 0}, {0.6, 0.8, 0}},       // upward ones stay
  };
  for (const Case& c : cases) {
    const Vec3 n = settle_normal(c.in);
    EXPECT_NEAR(n.x, c.out.x, 1e-9);
    EXPECT_NEAR(n.y, c.out.y, 1e-9);
    EXPECT_NEAR(n.z, c.out.z, 1e-9);
  }
}

// Friction points (coefficient, speed): the first point faster than the
// slip, interpolated from the one before in the square of the speed.
TEST(SurfaceTables, FrictionAndRollingResistanceBySpeed) {
  TileType t;
  t.friction[0] = {1.0f, 2.0f};
  t.friction[1] = {0.8f, 10.0f};
  t.friction[2] = {0.6f, 20.0f};
  struct Case {
    double speed, friction;
  };
  const Case cases[] = {
      {0, 1.0}, {1.99, 1.0},
      {2, 1.0},  // exactly at a point: the next interval, at its start
      {6, 1.0 - 0.2 * (36 - 4) / 96.0},
      {10, 0.8},
      {15, 0.8 - 0.2 * (225 - 100) / 300.0},
      {20, 0.6}, {500, 0.6},
  };
  for (const Case& c : cases) EXPECT_NEAR(tile_friction(t, c.speed), c.friction, 1e-6) << c.speed;

  t.roll_resist[0] = {4.0f, 10.0f, 1.0f};
  t.roll_resist[1] = {8.0f, 30.0f, 11.0f};
  double a, b;
  tile_roll_resistance(t, 0.5, a, b);
  EXPECT_NEAR(a, 4, 1e-6);
  EXPECT_NEAR(b, 10, 1e-6);
  tile_roll_resistance(t, 6, a, b);  // linear in the speed, not its square
  EXPECT_NEAR(a, 6, 1e-6);
  EXPECT_NEAR(b, 20, 1e-6);
  tile_roll_resistance(t, 40, a, b);
  EXPECT_NEAR(a, 8, 1e-6);
  EXPECT_NEAR(b, 30, 1e-6);
  // The default surface: one point.
  const TileType plain;
  EXPECT_EQ(tile_friction(plain, 100), 1.0);
}

// Queries outside the field visit the cells around the point there, within
// a bound far beyond any ride; points that are not numbers visit none.
TEST_F(GroundContact, CellRangesFollowThePointOutsideTheField) {
  const Terrain g = plane_ground(0, 0, 0, 3);
  const int cells = g.size - 1;
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {-5000.0, -5.0, 0.0, 7.3, 31.9, 32.0, 40.0, 1e4}) {
    CellRange r;
    ASSERT_TRUE(ground_cells(g, x, x * 0.5, 1.5, r));
    EXPECT_EQ(r.i0, int(std::floor((x - 1.5) / g.spacing))) << x;
    EXPECT_EQ(r.i1, int(std::ceil((x + 1.5) / g.spacing))) << x;
    EXPECT_EQ(r.j0, int(std::floor((x * 0.5 - 1.5) / g.spacing))) << x;
  }
  for (double x : {-1e30, 1e9, 1e30}) {
    CellRange r;
    ASSERT_TRUE(ground_cells(g, x, -x, 1.5, r));
    EXPECT_GE(r.i0, -kOutsideCells);
    EXPECT_LE(r.i1, cells + kOutsideCells);
    EXPECT_EQ(r.i1 - r.i0, 1);
    EXPECT_EQ(r.j1 - r.j0, 1);
  }
  CellRange r;
  EXPECT_FALSE(ground_cells(g, NAN, 3, 1, r));
  EXPECT_FALSE(ground_cells(g, 3, inf, 1, r));
  EXPECT_FALSE(ground_cells(Terrain(), 3, 3, 1, r));
  put_wheel({NAN, 1, 2});
  EXPECT_FALSE(tyreContact(g, wheel, 1, &world));
  put_wheel({-1e12, 0, 1e12});
  EXPECT_FALSE(tyreContact(g, wheel, 1, &world)) << "beyond the bound there is nothing";
}

// Outside the field the ground goes on as its border: a tyre or a sphere
// out there touches the ground as it would touch the border's ground
// carried straight on, however far out, past every edge and corner.
TEST_F(GroundContact, TheBordersGroundGoesOnOutsideTheField) {
  // Sloping both ways with a bump at the +x border, so every edge differs.
  Terrain g = plane_ground(5, 0.1f, -0.05f, 3);
  const int last = g.size - 1;
  set_height(g, last, 6, 9);
  const double w = g.world_size;
  struct Case {
    const char* what;
    double x, z;    // on the border
    double dx, dz;  // outward
  };
  const Case cases[] = {
      {"-x edge", 0, 11.3, -1, 0},        {"+x edge on the bump", w, 12.2, 1, 0}, {"-z edge", 17.6, 0, 0, -1},
      {"+z edge", 9.1, w, 0, 1},          {"-x -z corner", 0, 0, -1, -1},        {"+x +z corner", w, w, 1, 1},
  };
  PartShape ball;
  ball.loaded = true;
  ball.shape.spheres.push_back({{0, 0, 0}, 0.5, 1, 2500, 250});
  ball.shape.bounding_radius = 0.5;
  const dReal still[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double h = terrain_height_at(g, float(c.x), float(c.z));
    double depth_near = -1;
    for (double out : {6.0, 40.0, 5000.0}) {
      SCOPED_TRACE(out);
      const double x = c.x + c.dx * out, z = c.z + c.dz * out;
      EXPECT_FLOAT_EQ(float(terrain_height_at(g, float(x), float(z))), float(h)) << "the height query agrees";
      // A tyre rolling outward, a little squashed.
      put_wheel({x, h + 0.8 + 0.2, z}, {c.dz, 0, -c.dx});
      ASSERT_TRUE(tyreContact(g, wheel, 1, nullptr));
      if (depth_near < 0) depth_near = wheel.depth;
      EXPECT_NEAR(wheel.depth, depth_near, 1e-6);
      EXPECT_GT(wheel.depth, 0.05);
      EXPECT_NEAR(wheel.point.y, h, 0.3);
      // A sphere resting on it touches; lifted clear it does not.
      const dReal on[3] = {x, h + 0.4, z}, above[3] = {x, h + 1.2, z};
      EXPECT_TRUE(shapeTerrainContact(g, ball, nullptr, on, still, nullptr));
      EXPECT_FALSE(shapeTerrainContact(g, ball, nullptr, above, still, nullptr));
    }
  }
}

TEST_F(GroundContact, TyreJointReportsItsLoadAndResistsRolling) {
  const Terrain g = plane_ground(0, 0, 0, 4);
  put_wheel({13, 0.8 + 0.2, 13});
  dBodySetLinearVel(body, 0, 0, -10);
  ASSERT_TRUE(tyreContact(g, wheel, 1, &world));
  EXPECT_TRUE(wheel.joined);
  EXPECT_EQ(world.contacts_made, 1);
  const Vec3 push = vec3_of(dBodyGetForce(body));
  EXPECT_GT(push.z, 0);  // against the motion
  EXPECT_NEAR(push.z, 5 + 10 * (0.1 / 0.3), 1e-9);
  EXPECT_EQ(push.y, 0);
  physics_world_step(world);
  EXPECT_GT(dot(vec3_of(wheel.feedback->f1), wheel.normal), 0);
  // Below 1 ft/s the push fades with the speed.
  put_wheel({13, 0.8 + 0.2, 13});
  dBodySetForce(body, 0, 0, 0);
  dBodySetLinearVel(body, 0.5, 0, 0);
  ASSERT_TRUE(tyreContact(g, wheel, 1, &world));
  EXPECT_NEAR(vec3_of(dBodyGetForce(body)).x, -0.5 * (5 + 10 * (0.1 / 0.3)), 1e-6);
  // A test makes no joint and no force.
  dBodySetForce(body, 0, 0, 0);
  const int before = world.contacts_made;
  ASSERT_TRUE(tyreContact(g, wheel, 1, nullptr));
  EXPECT_EQ(world.contacts_made, before);
  EXPECT_EQ(length(vec3_of(dBodyGetForce(body))), 0);
}

}  // namespace
