// The check after a drawing routine: every routine sets the GL state it
// needs and leaves the shared state as it found it (no GL error, matrix
// stacks as deep as before, texture unit 0 active, no client arrays on,
// blending off). In builds with assertions (no NDEBUG) each drawing
// routine opens a DrawingCheck; a leak is logged with the routine's name,
// where it starts, and the state is put right so that the routines after
// it are not blamed.
#pragma once
#include <string>

// What a routine is compared with when it ends.
struct GlStateSnapshot {
  int modelview_depth = 0, projection_depth = 0, texture_depth = 0;
};
GlStateSnapshot gl_state_snapshot();

// What is wrong now against the snapshot taken before the routine, one
// short phrase each, separated by "; "; empty when nothing is. Repairs
// what it finds (errors read, stacks popped back, arrays off, blending
// off, unit 0 active).
std::string gl_state_problems(const GlStateSnapshot& before);

// Logs "GL state after <routine>: <problems>" when there are any and
// counts them; true when there were none.
bool gl_state_check(const char* routine, const GlStateSnapshot& before);
// Routines whose check found a problem, since the program started.
long gl_state_problem_count();

#ifdef NDEBUG
struct DrawingCheck {
  explicit DrawingCheck(const char*) {}
};
#else
struct DrawingCheck {
  explicit DrawingCheck(const char* routine) : routine(routine), before(gl_state_snapshot()) {}
  ~DrawingCheck() { gl_state_check(routine, before); }
  DrawingCheck(const DrawingCheck&) = delete;
  DrawingCheck& operator=(const DrawingCheck&) = delete;
  const char* routine;
  GlStateSnapshot before;
};
#endif
