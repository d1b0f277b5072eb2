// Contact joints between bodies of the physics world, for the bike
// library's own sources (and the physics benchmarks): it includes the
// physics library's headers, which nothing above bike/ does.
#pragma once
#include <ode/ode.h>

#include <type_traits>

#include "bike/physics_world.h"

// Contact surfaces. Soft ERP and soft CFM make a contact a spring and a
// damper; the friction pyramid in both directions makes mu a coefficient
// of the normal force rather than a force limit. A tyre adds its first
// friction direction when it has one.
constexpr int kSpringContactMode = dContactSoftERP | dContactSoftCFM;
constexpr int kFrictionContactMode = kSpringContactMode | dContactApprox1_1 | dContactApprox1_2;
static_assert(kSpringContactMode == 24 && kFrictionContactMode == 12312);
// The library is built for doubles, as every record of ours that it reads.
static_assert(std::is_same_v<dReal, double>);

// Spring stiffness k and damping c as a contact's soft ERP and soft CFM for
// the fixed step: CFM = 1 / (c + k h), ERP = k h CFM.
void contact_spring(dSurfaceParameters& surface, double k, double c);
// Creates a contact joint in the group between b1 and b2 (either may be 0,
// the static world) and counts it.
dJointID physics_add_contact(PhysicsWorld& w, const dContact& contact, dBodyID b1, dBodyID b2);
