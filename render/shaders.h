// The seven shader programs, and selecting them. Slot 0 is the fixed
// function pipeline; slots 1..7 are "lit", "env", "norm_lit", "norm_env",
// "norm_spec_lit", "terrain_normals" and "terrain". Built once at start-up
// (or not at all): a missing extension or a failed compile leaves every
// slot empty and the fixed-function paths draw.
#pragma once

enum ShaderSlot {
  kFixedFunction = 0,
  kShaderLit = 1,
  kShaderEnv = 2,
  kShaderNormLit = 3,
  kShaderNormEnv = 4,
  kShaderNormSpecLit = 5,
  kShaderTerrainNormals = 6,
  kShaderTerrain = 7,
};
constexpr int kShaderSlots = 8;

// Builds the seven programs; true when all were built. Builds nothing
// without both shader extensions. Compiler and linker messages go to the
// log. On failure every object is deleted again.
bool shaders_init();
// Detaches and deletes every shader and program.
void shaders_free();
bool shaders_built();

// Makes the slot's program current; nothing for a slot outside 0..7, for
// the current slot, or before the programs are built. Each real switch
// counts one in shader_switch_count.
void shader_use(int slot);
int shader_current();
// The program object of slot 1..7; 0 when not built.
unsigned shader_program(int slot);
// Switches made so far (a render statistic; the scene reads the change
// from frame to frame).
long shader_switch_count();

// m: a 3 x 3 rotation row by row; its transpose becomes `envmat` of the
// two environment programs. Slot 0 is current afterwards.
void shader_set_envmat(const float m[9]);

// For the current slot (1..7): `nbones` = count, and for count > 0 the
// bones' centres, translations and rotations (3 x 3 row by row), three,
// three and nine floats per bone. A count beyond the programs' 10 bones is
// cut to 10 (logged once); a negative count is 0.
void shader_set_bones(int count, const float* centres, const float* translations, const float* rotations);
