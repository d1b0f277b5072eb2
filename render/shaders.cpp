/*
 * Compiles and links the seven programs through the ARB entry points into one global table indexed
 * by slot. It also tracks which slot is current, counts switches and uploads the environment
 * matrix and bone uniforms. shaders_init must succeed before shader_use, shader_set_envmat and
 * shader_set_bones do anything, since each checks g.built. Slot 0 never holds objects: binding its
 * program handle 0 returns GL to the fixed-function pipeline.
 */
#include "render/shaders.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/log.h"
#include "render/gl_api.h"
#include "render/gl_extensions.h"
#include "render/shader_sources.h"

namespace {

// Uniform locations looked up on first use.
struct BoneUniforms {
  // Locations are -1 until looked up or when the program lacks the uniform, and each upload is
  // skipped for -1.
  bool looked_up = false;
  GLint nbones = -1, bone_c = -1, bone_t = -1, bone_r = -1;
};

struct ShaderSlotRecord {
  GLhandleARB program = 0, vertex = 0, fragment = 0;
  BoneUniforms bones;
};

struct ShaderTable {
  // slot[0] stays empty; its program 0 stands for the fixed-function pipeline.
  ShaderSlotRecord slot[kShaderSlots];
  bool built = false;
  // The slot last bound; 0 before building and after freeing.
  int current = 0;
  long switches = 0;
  // Never reset, even by shaders_free, so the bone count warning is logged at most once per run.
  bool warned_bone_count = false;
};
ShaderTable g;

// The driver's log for an object; empty when it has nothing to say.
std::string info_log(GLhandleARB object) {
  const GlEntryPoints& gl = gl_entry();
  GLint length = 0;
  gl.GetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
  // The length counts the terminating zero, so 1 or less means an empty log.
  if (length <= 1) return "";
  // One spare zero so the buffer stays terminated whatever the driver writes; the string takes
  // only the `written` characters.
  std::vector<GLcharARB> text(length + 1, 0);
  GLsizei written = 0;
  gl.GetInfoLogARB(object, length, &written, text.data());
  return std::string(text.data(), std::max<GLsizei>(written, 0));
}

void log_status(const char* what, const char* name, GLhandleARB object) {
  std::string text = info_log(object);
  // Drivers that only say the compile went well leave a blank log.
  if (text.find_first_not_of(" \t\r\n") != std::string::npos) tarn_log("%s for %s:\n%s\n", what, name, text.c_str());
}

// The log is written before the status is checked, so warnings from a compile that succeeds are
// logged too. A failed shader is deleted and 0 returned.
GLhandleARB compile(GLenum kind, const char* text, const char* what, const char* name) {
  const GlEntryPoints& gl = gl_entry();
  GLhandleARB shader = gl.CreateShaderObjectARB(kind);
  if (!shader) return 0;
  gl.ShaderSourceARB(shader, 1, &text, nullptr);
  gl.CompileShaderARB(shader);
  log_status(what, name, shader);
  GLint ok = 0;
  gl.GetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &ok);
  if (!ok) {
    gl.DeleteObjectARB(shader);
    return 0;
  }
  return shader;
}

// On failure the objects already made stay in s, and shaders_init deletes them through free_slots.
bool build(ShaderSlotRecord& s, const ShaderSource& source) {
  const GlEntryPoints& gl = gl_entry();
  s.vertex = compile(GL_VERTEX_SHADER_ARB, source.vertex, "vertex shader status", source.name);
  s.fragment = compile(GL_FRAGMENT_SHADER_ARB, source.fragment, "fragment shader status", source.name);
  if (!s.vertex || !s.fragment) return false;
  s.program = gl.CreateProgramObjectARB();
  if (!s.program) return false;
  gl.AttachObjectARB(s.program, s.vertex);
  gl.AttachObjectARB(s.program, s.fragment);
  gl.LinkProgramARB(s.program);
  log_status("link status", source.name, s.program);
  GLint ok = 0;
  gl.GetObjectParameterivARB(s.program, GL_OBJECT_LINK_STATUS_ARB, &ok);
  return ok != 0;
}

// Shaders are detached before the program is deleted. Resetting each record also drops the cached
// bone locations, so rebuilt programs look them up again.
void free_slots() {
  const GlEntryPoints& gl = gl_entry();
  for (ShaderSlotRecord& s : g.slot) {
    if (s.program) {
      if (s.vertex) gl.DetachObjectARB(s.program, s.vertex);
      if (s.fragment) gl.DetachObjectARB(s.program, s.fragment);
      gl.DeleteObjectARB(s.program);
    }
    if (s.vertex) gl.DeleteObjectARB(s.vertex);
    if (s.fragment) gl.DeleteObjectARB(s.fragment);
    s = ShaderSlotRecord();
  }
}

// Uniform1iARB sets the uniform of the current program, which is why every caller binds the slot
// first.
void set_sampler(int slot, const char* name, int unit) {
  const GlEntryPoints& gl = gl_entry();
  GLint at = gl.GetUniformLocationARB(g.slot[slot].program, name);
  if (at >= 0) gl.Uniform1iARB(at, unit);
}

// Makes a slot's program current without counting: building and setting
// the programs up is not drawing.
void bind_program(int slot) {
  gl_entry().UseProgramObjectARB(g.slot[slot].program);
  g.current = slot;
}

}  // namespace

bool shaders_init() {
  const GlExtensions& ext = gl_extensions();
  // Rebuilding first frees the old objects.
  if (g.built) shaders_free();
  if (!ext.vertex_shader || !ext.fragment_shader) return false;
  const ShaderSource* sources = shader_sources();
  // Slot 1 takes source 0, and so on through slot 7.
  for (int slot = 1; slot < kShaderSlots; ++slot) {
    if (!build(g.slot[slot], sources[slot - 1])) {
      free_slots();
      return false;
    }
  }
  g.built = true;
  // Maps on units 1 and 2; `tex` stays on unit 0.
  for (int slot : {kShaderNormLit, kShaderNormEnv, kShaderNormSpecLit, kShaderTerrain}) {
    bind_program(slot);
    set_sampler(slot, "nmap", 1);
  }
  for (int slot : {kShaderNormSpecLit, kShaderTerrain}) {
    bind_program(slot);
    set_sampler(slot, "smap", 2);
  }
  bind_program(kShaderTerrainNormals);
  set_sampler(kShaderTerrainNormals, "base", 1);
  // Setup ends with the fixed-function pipeline current and the switch count unchanged.
  bind_program(kFixedFunction);
  return true;
}

void shaders_free() {
  // Returns GL to the fixed-function pipeline before any program is deleted.
  if (g.built) bind_program(kFixedFunction);
  free_slots();
  g.built = false;
  g.current = 0;
}

bool shaders_built() { return g.built; }

void shader_use(int slot) {
  // Asking for the slot already current costs nothing and counts nothing.
  if (slot < 0 || slot >= kShaderSlots || slot == g.current || !g.built) return;
  bind_program(slot);
  ++g.switches;
}

int shader_current() { return g.current; }

unsigned shader_program(int slot) {
  // Slot 0 and slots out of range give 0; an unbuilt slot's record also holds 0.
  if (slot < 1 || slot >= kShaderSlots) return 0;
  return g.slot[slot].program;
}

long shader_switch_count() { return g.switches; }

void shader_set_envmat(const float m[9]) {
  if (!g.built) return;
  const GlEntryPoints& gl = gl_entry();
  for (int slot : {kShaderEnv, kShaderNormEnv}) {
    // Each of these binds counts as a switch unless the slot is already current. The caller's
    // program is not restored afterwards: slot 0 is left current.
    shader_use(slot);
    GLint at = gl.GetUniformLocationARB(g.slot[slot].program, "envmat");
    // Row by row read as columns: the program sees the transpose.
    if (at >= 0) gl.UniformMatrix3fvARB(at, 1, GL_FALSE, m);
  }
  shader_use(kFixedFunction);
}

void shader_set_bones(int count, const float* centres, const float* translations, const float* rotations) {
  // Uniforms go to the current program, so a shader slot must be current.
  if (!g.built || g.current < 1) return;
  if (count > kMaxBone) {
    if (!g.warned_bone_count) tarn_log("Warning: %d bones given, the shader programs take %d\n", count, kMaxBone);
    g.warned_bone_count = true;
    count = kMaxBone;
  }
  // Missing arrays mean no bones, so the vertex stage takes its unskinned branch for nbones <= 0.
  if (count < 0 || !centres || !translations || !rotations) count = 0;
  const GlEntryPoints& gl = gl_entry();
  ShaderSlotRecord& s = g.slot[g.current];
  BoneUniforms& u = s.bones;
  if (!u.looked_up) {
    u.nbones = gl.GetUniformLocationARB(s.program, "nbones");
    u.bone_c = gl.GetUniformLocationARB(s.program, "bone_c");
    u.bone_t = gl.GetUniformLocationARB(s.program, "bone_t");
    u.bone_r = gl.GetUniformLocationARB(s.program, "bone_r");
    u.looked_up = true;
  }
  if (u.nbones >= 0) gl.Uniform1iARB(u.nbones, count);
  // With no bones only nbones is set, and the arrays are left as they were.
  if (count == 0) return;
  if (u.bone_c >= 0) gl.Uniform3fvARB(u.bone_c, count, centres);
  if (u.bone_t >= 0) gl.Uniform3fvARB(u.bone_t, count, translations);
  // The rotations come row by row and GL takes columns.
  if (u.bone_r >= 0) {
    // Transposes each 3 x 3: row i, column j at i * 3 + j moves to j * 3 + i, so rotations[b * 9 +
    // 1] (row 0, column 1) lands in columns[b * 9 + 3].
    float columns[kMaxBone * 9];
    for (int b = 0; b < count; ++b)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) columns[b * 9 + j * 3 + i] = rotations[b * 9 + i * 3 + j];
    gl.UniformMatrix3fvARB(u.bone_r, count, GL_FALSE, columns);
  }
}
