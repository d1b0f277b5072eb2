// The GLSL 1.10 texts of the seven shader programs. Each text begins with
// "#define MAX_BONE 10" (so it carries no #version line, which would have
// to come first: GLSL 1.10 is what a text without one means).
#pragma once

constexpr int kMaxBone = 10;

struct ShaderSource {
  const char* name;  // "lit", "env", ...
  const char* vertex;
  const char* fragment;
};

// Slots 1..7 in order; index 0 is slot 1.
const ShaderSource* shader_sources();
