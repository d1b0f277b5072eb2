/*
 * Compares GL state after a drawing routine with a snapshot of the matrix stack depths taken
 * before it. gl_state_problems reads pending errors and restores texture unit 0 as active and
 * client-active, so that the texture stack and the per-unit arrays are checked on the right unit.
 * It then pops each matrix stack back to its old depth, turns off client arrays and blending, and
 * collects one phrase for each thing it puts right. gl_state_check logs the phrases under the
 * routine's name and bumps a process-wide counter. DrawingCheck pairs gl_state_snapshot at
 * construction with gl_state_check at destruction.
 */
#include "render/state_check.h"

#include <cstdio>

#include "platform/log.h"
#include "render/gl_api.h"
#include "render/gl_extensions.h"

namespace {
// Incremented once per failing check, however many phrases that check produced.
long g_problems = 0;

int integer(GLenum what) {
  GLint v = 0;
  glGetIntegerv(what, &v);
  return v;
}

void add(std::string& problems, const std::string& text) {
  if (!problems.empty()) problems += "; ";
  problems += text;
}

// Pops a stack back to its depth before the routine.
void check_depth(std::string& problems, GLenum mode, GLenum depth_query, const char* name, int before) {
  // A stack shallower than before is only reported, since the pop loop never runs and nothing is
  // pushed back.
  int depth = integer(depth_query);
  if (depth == before) return;
  char text[96];
  std::snprintf(text, sizeof text, "%s stack depth %d, was %d", name, depth, before);
  add(problems, text);
  // The matrix mode is switched only to pop the right stack and is then restored, so the caller's
  // current mode survives.
  GLint old_mode = integer(GL_MATRIX_MODE);
  glMatrixMode(mode);
  for (; depth > before; --depth) glPopMatrix();
  glMatrixMode(old_mode);
}

struct ClientArray {
  GLenum array;
  const char* name;
};
// Texture coordinate arrays are absent here because they are per client texture unit and are
// checked unit by unit below.
const ClientArray kClientArrays[] = {
    {GL_VERTEX_ARRAY, "vertex array"},       {GL_NORMAL_ARRAY, "normal array"},
    {GL_COLOR_ARRAY, "colour array"},        {GL_INDEX_ARRAY, "index array"},
    {GL_EDGE_FLAG_ARRAY, "edge flag array"}, {GL_FOG_COORD_ARRAY, "fog coordinate array"},
    {GL_SECONDARY_COLOR_ARRAY, "secondary colour array"},
};
}  // namespace

GlStateSnapshot gl_state_snapshot() {
  GlStateSnapshot s;
  s.modelview_depth = integer(GL_MODELVIEW_STACK_DEPTH);
  s.projection_depth = integer(GL_PROJECTION_STACK_DEPTH);
  s.texture_depth = integer(GL_TEXTURE_STACK_DEPTH);
  return s;
}

std::string gl_state_problems(const GlStateSnapshot& before) {
  std::string problems;
  // Each glGetError call returns one recorded error; the loop is capped at 16 reads.
  for (int i = 0; i < 16; ++i) {
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) break;
    char text[32];
    std::snprintf(text, sizeof text, "GL error 0x%04x", error);
    add(problems, text);
  }
  const GlExtensions& ext = gl_extensions();
  const GlEntryPoints& gl = gl_entry();
  // Units are queried and switched only when the extension and both entry points exist; otherwise
  // the state is treated as having unit 0 alone.
  bool units = ext.multitexture && gl.ActiveTextureARB && gl.ClientActiveTextureARB;
  if (units) {
    int active = integer(GL_ACTIVE_TEXTURE_ARB);
    if (active != GL_TEXTURE0_ARB) {
      // For example, unit GL_TEXTURE0_ARB + 2 left active reads "texture unit 2 left active".
      add(problems, "texture unit " + std::to_string(active - GL_TEXTURE0_ARB) + " left active");
      gl.ActiveTextureARB(GL_TEXTURE0_ARB);
    }
    int client = integer(GL_CLIENT_ACTIVE_TEXTURE_ARB);
    if (client != GL_TEXTURE0_ARB) {
      add(problems, "client texture unit " + std::to_string(client - GL_TEXTURE0_ARB) + " left active");
      gl.ClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
  }
  // The texture stack checked is unit 0's: the one made active above.
  check_depth(problems, GL_MODELVIEW, GL_MODELVIEW_STACK_DEPTH, "modelview", before.modelview_depth);
  check_depth(problems, GL_PROJECTION, GL_PROJECTION_STACK_DEPTH, "projection", before.projection_depth);
  check_depth(problems, GL_TEXTURE, GL_TEXTURE_STACK_DEPTH, "texture", before.texture_depth);
  for (const ClientArray& a : kClientArrays) {
    if (!glIsEnabled(a.array)) continue;
    add(problems, std::string(a.name) + " left on");
    glDisableClientState(a.array);
  }
  int unit_count = units ? ext.texture_units : 1;
  // GL_TEXTURE_COORD_ARRAY is queried and disabled for whichever client unit is active, so each
  // unit is made client-active in turn.
  for (int unit = 0; unit < unit_count; ++unit) {
    if (units) gl.ClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
    if (glIsEnabled(GL_TEXTURE_COORD_ARRAY)) {
      add(problems, "texture coordinate array of unit " + std::to_string(unit) + " left on");
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }
  // Restores client unit 0, which the unit loop changed.
  if (units) gl.ClientActiveTextureARB(GL_TEXTURE0_ARB);
  if (glIsEnabled(GL_BLEND)) {
    add(problems, "blending left on");
    glDisable(GL_BLEND);
  }
  // Reading the state must not leave an error of its own behind.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  return problems;
}

// Returns true without logging; a false result means problems were found and repaired.
bool gl_state_check(const char* routine, const GlStateSnapshot& before) {
  std::string problems = gl_state_problems(before);
  if (problems.empty()) return true;
  ++g_problems;
  tarn_log("GL state after %s: %s\n", routine, problems.c_str());
  return false;
}

long gl_state_problem_count() { return g_problems; }
