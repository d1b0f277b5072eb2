/*
 * Returns one recursive mutex, created on first call, shared by every caller.
 */
#include "platform/shared_caches.h"

std::recursive_mutex& shared_caches_lock() {
  static std::recursive_mutex lock;
  return lock;
}
