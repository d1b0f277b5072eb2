// The program's caches (collision shapes, models, textures, sounds, the
// interned names, the data-file index) are shared by every session in the
// process. A session fills them while it loads and empties them when it
// lets go; those steps take this lock, so two sessions on two threads load
// one after the other. A race step reads nothing from them that a load
// changes.
#pragma once
#include <mutex>

std::recursive_mutex& shared_caches_lock();
