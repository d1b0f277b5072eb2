#include "bike/physics_world.h"

#include <ode/ode.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "bike/physics_contact.h"
#include "platform/log.h"
#include "platform/units.h"

namespace {

// Worlds may live on several threads at once (two races side by side):
// the library starts with the first world anywhere and closes with the
// last, and each thread that steps a world needs the library's data for
// itself, made with its first world and freed with its last.
std::mutex g_worlds_lock;
int g_worlds = 0;
thread_local int t_worlds = 0;
std::atomic<long> g_messages{0};

void log_ode(const char* kind, int number, const char* format, va_list args) {
  ++g_messages;
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  tarn_log("ODE %s %d: %s\n", kind, number, text);
}

// ODE stops the program itself after an error or an internal error; the
// line in the log says why.
void ode_error(int number, const char* format, va_list args) { log_ode("error", number, format, args); }
void ode_debug(int number, const char* format, va_list args) { log_ode("internal error", number, format, args); }
void ode_message(int number, const char* format, va_list args) { log_ode("message", number, format, args); }

}  // namespace

bool physics_world_create(PhysicsWorld& w) {
  {
    std::lock_guard<std::mutex> hold(g_worlds_lock);
    if (g_worlds == 0) {
      dSetErrorHandler(ode_error);
      dSetDebugHandler(ode_debug);
      dSetMessageHandler(ode_message);
      if (!dInitODE2(0)) {
        tarn_log("Can't start the physics library\n");
        return false;
      }
    }
    if (t_worlds == 0 && !dAllocateODEDataForThread(dAllocateMaskAll)) {
      tarn_log("Can't start the physics library on this thread\n");
      if (g_worlds == 0) dCloseODE();
      return false;
    }
    ++g_worlds;
    ++t_worlds;
  }
  w.world = dWorldCreate();
  w.threading = dThreadingAllocateSelfThreadedImplementation();
  dWorldSetStepThreadingImplementation(w.world, dThreadingImplementationGetFunctions(w.threading), w.threading);
  dWorldSetGravity(w.world, 0, -kGravity, 0);
  w.contacts = dJointGroupCreate(0);
  w.contacts_made = 0;
  return true;
}

void physics_world_destroy(PhysicsWorld& w) {
  if (!w.world) return;
  dJointGroupDestroy(w.contacts);
  dWorldSetStepThreadingImplementation(w.world, nullptr, nullptr);
  dWorldDestroy(w.world);
  dThreadingFreeImplementation(w.threading);
  w = PhysicsWorld();
  std::lock_guard<std::mutex> hold(g_worlds_lock);
  if (--t_worlds == 0) dCleanupODEAllDataForThread();
  if (--g_worlds == 0) dCloseODE();
}

namespace {
// Per thread: each race measures its own.
thread_local double g_step_seconds = 0;
}

void physics_world_step(PhysicsWorld& w) {
  if (w.step_observer) w.step_observer(w.step_observer_user);
  const auto start = std::chrono::steady_clock::now();
  dWorldStep(w.world, kStep);
  g_step_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  dJointGroupEmpty(w.contacts);
  w.contacts_made = 0;
}

void physics_world_drop_contacts(PhysicsWorld& w) {
  if (w.contacts) dJointGroupEmpty(w.contacts);
}

double physics_step_seconds() { return g_step_seconds; }

void contact_spring(dSurfaceParameters& surface, double k, double c) {
  const double stiffness = k * kStep;
  const double sum = c + stiffness;
  // No stiffness and no damping: a contact that gives without resisting.
  surface.soft_cfm = sum > 0 ? 1.0 / sum : 1e10;
  surface.soft_erp = sum > 0 ? stiffness / sum : 0.0;
}

dJointID physics_add_contact(PhysicsWorld& w, const dContact& contact, dBodyID b1, dBodyID b2) {
  dJointID j = dJointCreateContact(w.world, w.contacts, &contact);
  dJointAttach(j, b1, b2);
  ++w.contacts_made;
  if (w.contact_observer) w.contact_observer(w.observer_user, contact, b1, b2);
  return j;
}

long physics_message_count() { return g_messages.load(); }
