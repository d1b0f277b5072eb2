/*
 * Holds the program's single table of GL extension entry points, cleared and refilled by name
 * through a platform lookup.
 */
#include "render/gl_api.h"

namespace {
GlEntryPoints g_entry;
}

const GlEntryPoints& gl_entry() { return g_entry; }

void gl_load_entry_points(void* (*lookup)(const char* name)) {
  g_entry = GlEntryPoints();
  if (!lookup) return;
#define KR_GL_LOAD_ENTRY(name, NAME) g_entry.name = reinterpret_cast<PFNGL##NAME##PROC>(lookup("gl" #name));
  KR_GL_ALL_ENTRIES(KR_GL_LOAD_ENTRY)
#undef KR_GL_LOAD_ENTRY
}
