// Drawing models (assets/model.h) with GL: the lit pass and the
// environment-mapped pass, each choosing the level of detail by the eye's
// distance, skinning on the GPU through the shader programs or, without
// them, on the CPU, and keeping display lists for the parts that can
// have them.
#pragma once
#include "assets/model.h"

// How the lit pass meets what is behind it: written over it, or blended
// by the texture's and the material's alpha.
enum class ModelBlend { Opaque, Alpha };

// Where a model stands for one drawing. The caller has already set the
// modelview to the model's placement; these serve the level of detail and
// the reflections. `rotation` is row-major, its columns the model's axes.
// `alpha` is the material's (a fading rider's is below 1).
struct ModelView {
  float eye[3] = {0, 0, 0};
  float position[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float alpha = 1;
  ModelBlend blend = ModelBlend::Opaque;
};

// Blending is off between drawing routines: each drawing below turns it on
// for itself as it needs and off again before it returns.

// The lit pass: every part but the environment-mapped ones, with material
// ambient and diffuse white at the view's alpha, the part's specular colour
// and shininess (self-lit parts by their own colour), blended as the view
// says. `bones` poses a skinned model (null for a rigid one).
void model_draw(const Model* model, const ModelView& view, const BonePose* bones = nullptr);
// The environment pass: the environment-mapped parts at alpha times their
// colour (times the view's alpha), added to what is there. The caller binds
// the sky's environment texture.
void model_draw_env(const Model* model, const ModelView& view, const BonePose* bones = nullptr);
// Reflections are on and the model has an environment-mapped part.
bool model_has_env(const Model* model);

// Whether the model shader programs draw (set by start-up once they are
// built); off, the fixed-function pipeline does and skins on the CPU.
void set_model_shaders_in_use(bool on);
bool model_shaders_in_use();

// What a self-lit part's drawing restores afterwards: the lighting file's
// global ambient and ambient.
void set_model_scene_lighting(const float global_ambient[3], const float ambient[3]);

// Polygons and vertices drawn since the last reset (a render statistic).
struct ModelDrawStats {
  long polygons = 0;
  long vertices = 0;
};
ModelDrawStats& model_draw_stats();

// Frees the display list of a part the model cache releases.
void model_release_gl(ModelPart& part);
