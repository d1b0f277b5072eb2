// The one physics world every bike lives in, its contact joint group, and
// ODE's own messages, which go to our log and are counted. The contact
// joints themselves are made in bike/physics_contact.h.
#pragma once
#include "bike/physics_handles.h"

// How a touch found by the contact code is used: only reported, turned
// into a contact joint, or pushed apart by a direct force.
enum class ContactUse { Test = -1, Joint = 0, Force = 1 };

struct PhysicsWorld {
  dWorldID world = nullptr;
  dJointGroupID contacts = nullptr;
  // The world's own job queue for its step: the library's default queue is
  // one for the whole process and is not safe from two threads at once.
  dThreadingImplementationID threading = nullptr;
  int contacts_made = 0;  // contact joints since the last step
  // When set, sees every contact joint made, with its two bodies (a
  // benchmark replays them on a bare model of the same bodies).
  void (*contact_observer)(void* user, const dContact& contact, dBodyID b1, dBodyID b2) = nullptr;
  void* observer_user = nullptr;
  // When set, called just before each world step with the step's joints
  // all made (a benchmark copies the system it is about to solve).
  void (*step_observer)(void* user) = nullptr;
  void* step_observer_user = nullptr;
};

// Creates the world (gravity (0, -32, 0), the library's ERP and CFM) and its
// contact group; the first world also starts ODE and points its messages at
// our log. A world is stepped and destroyed on the thread that made it;
// worlds on different threads are independent. False, with a log line,
// when ODE cannot start.
bool physics_world_create(PhysicsWorld& w);
// Destroys the world (and every body and joint still in it); the last one
// closes ODE.
void physics_world_destroy(PhysicsWorld& w);

// Advances the world by one fixed step with the exact stepper, then empties
// the contact group.
void physics_world_step(PhysicsWorld& w);

// Empties the contact group without a step (a bike moved to a new place
// must not be pushed by the contacts of where it stood).
void physics_world_drop_contacts(PhysicsWorld& w);

// Wall time the calling thread spent inside the world step since it
// started, seconds. Only measured, never fed back into the simulation.
double physics_step_seconds();

// Messages ODE has given (errors, internal errors and notes) since start-up.
long physics_message_count();
