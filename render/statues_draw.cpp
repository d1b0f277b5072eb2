/*
 * Draws the track's statues in two passes. The lit pass binds each statue's base texture on unit 0
 * and, with shaders, its normal and specular maps on units 1 and 2, choosing the shader from which
 * maps are bound. If any model has environment parts, a second pass draws them with lighting off
 * and the sky's environment texture. draw_one places each statue: it hides far ones, may turn them
 * to face the eye, and builds the modelview. The turns persist between frames in g_turns, indexed
 * like the statue vector, and bound texture ids are tracked locally so repeated textures are not
 * rebound or counted again.
 */
#include "render/statues_draw.h"

#include <cmath>

#include "assets/model_cache.h"
#include "config/graphics_params.h"
#include "render/gl_api.h"
#include "render/model_draw.h"
#include "render/render_stats.h"
#include "render/shaders.h"
#include "render/state_check.h"
#include "track/lighting.h"

namespace {

// Statues that turn to the viewer keep their last turn here (row-major,
// columns the axes) until they turn again; the others are drawn with
// their own axes. Forgotten when the track's statues change.
struct Turn {
  float rotation[9];
  // Set once a facing rotation has been computed and never cleared, so the last turn is reused
  // while no new one is made.
  bool turned = false;
};
std::vector<Turn> g_turns;
// Identifies the statue vector by its data pointer, so a reallocated or replaced vector resets
// every turn.
const Statue* g_turns_of = nullptr;

// k must be below statues.size(); a change of size or storage wipes all cached turns at once.
Turn& turn_of(const std::vector<Statue>& statues, size_t k) {
  if (g_turns.size() != statues.size() || g_turns_of != statues.data()) {
    g_turns.assign(statues.size(), Turn());
    g_turns_of = statues.data();
  }
  return g_turns[k];
}

// Binds a map on a texture unit when it differs from the one there,
// counting the change.
void bind_unit(int unit, TextureId map, TextureId& bound) {
  // Returns to unit 0 afterwards, so the base-texture binds in statues_draw land on unit 0. Map 0
  // turns texturing off on that unit.
  if (map == bound) return;
  gl_entry().ActiveTextureARB(GL_TEXTURE0_ARB + unit);
  glBindTexture(GL_TEXTURE_2D, map);
  if (map) {
    glEnable(GL_TEXTURE_2D);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  gl_entry().ActiveTextureARB(GL_TEXTURE0_ARB);
  render_stats_add(kTextureChanges, 1);
  bound = map;
}

void unbind_unit(int unit, TextureId& bound) {
  // Sets the tracked id back to 0, so the next bind_unit on this unit always binds and counts.
  if (!bound) return;
  gl_entry().ActiveTextureARB(GL_TEXTURE0_ARB + unit);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  gl_entry().ActiveTextureARB(GL_TEXTURE0_ARB);
  bound = 0;
}

enum class Pass { Lit, Environment };

void draw_one(const std::vector<Statue>& statues, size_t k, const Model* model, const double eye[3], Pass pass) {
  const Statue& s = statues[k];
  const GraphicsParams& g = graphics_params();
  const double dx = eye[0] - s.x, dy = eye[1] - s.y, dz = eye[2] - s.z;
  const double d2 = dx * dx + dy * dy + dz * dz;
  // Hidden statues return before their turn is looked up or updated.
  if (statue_hidden_by_distance(g.model_detail, d2)) return;
  const float at[3] = {s.x, s.y, s.z};
  Turn& turn = turn_of(statues, k);
  // When the statue should turn but the eye is straight above it, the previous turn (if any) stays
  // in use.
  if (statue_faces_viewer(s.face_distance, std::sqrt(d2), g.model_lod_bias, g.model_lod_scale) &&
      statue_facing_rotation(at, eye, turn.rotation))
    turn.turned = true;
  float own[9];
  // axes[j] is the model's axis j; storing it as column j of a row-major matrix matches the layout
  // of the cached turns.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) own[3 * i + j] = s.axes[j][i];
  const float* rotation = turn.turned ? turn.rotation : own;
  glPushMatrix();
  glTranslatef(s.x, s.y, s.z);
  const float* r = rotation;
  // OpenGL reads matrices column-major, so the row-major rotation is laid out column by column and
  // reaches glMultMatrixf unchanged.
  const float m[16] = {r[0], r[3], r[6], 0, r[1], r[4], r[7], 0, r[2], r[5], r[8], 0, 0, 0, 0, 1};
  glMultMatrixf(m);
  // White, so MODULATE leaves the texture and lighting colours as they are.
  glColor4f(1, 1, 1, 1);
  ModelView view;
  view.blend = ModelBlend::Alpha;  // the lit pass; the reflections are added
  for (int i = 0; i < 3; ++i) view.eye[i] = static_cast<float>(eye[i]), view.position[i] = at[i];
  for (int i = 0; i < 9; ++i) view.rotation[i] = r[i];
  if (pass == Pass::Lit) {
    model_draw(model, view);
  } else {
    model_draw_env(model, view);
  }
  glPopMatrix();
}

}  // namespace

// !(<= 10) also lets a NaN detail through unhidden. Example: detail 5 gives a reach of 500 ft,
// compared squared, so the statue is hidden beyond 250000 squared feet.
bool statue_hidden_by_distance(double model_detail, double distance_squared) {
  if (!(model_detail <= 10)) return false;
  const double reach = 20 * model_detail * model_detail;
  return distance_squared > reach * reach;
}

// Squares are compared, so a negative face distance less bias still works. Example: face 100, bias
// 10 and scale 0.5 turn the statue once the eye is farther than 180.
bool statue_faces_viewer(float face_distance, double eye_distance, double lod_bias, double lod_scale) {
  if (face_distance == 0) return false;
  const double near = face_distance - lod_bias;
  return near * near < lod_scale * lod_scale * eye_distance * eye_distance;
}

// Only the horizontal direction counts. With the eye due +x (dx 1, dz 0), the z column becomes (1,
// 0, 0), pointing at the eye, the x column becomes (0, 0, -1) and y stays up.
bool statue_facing_rotation(const float statue[3], const double eye[3], float rotation[9]) {
  double dx = eye[0] - statue[0], dz = eye[2] - statue[2];
  const double len = std::hypot(dx, dz);
  // This also rejects NaN and infinite distances, and leaves rotation untouched.
  if (!(len > 1e-9) || !std::isfinite(len)) return false;
  dx /= len, dz /= len;
  // Columns: the model's x, y and z axes.
  const float r[9] = {static_cast<float>(dz),  0, static_cast<float>(dx),  //
                      0,                       1, 0,                       //
                      static_cast<float>(-dx), 0, static_cast<float>(dz)};
  for (int i = 0; i < 9; ++i) rotation[i] = r[i];
  return true;
}

void statues_draw(const std::vector<Statue>& statues, const Lighting& lighting, const double eye[3]) {
  DrawingCheck check("statues_draw");
  const bool shaders = model_shaders_in_use();
  // The lit pass.
  if (shaders) shader_use(kShaderLit);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  // The model drawing blends each statue over what is behind it (and adds
  // the reflections) itself: blending stays off between drawings.
  glEnable(GL_TEXTURE_2D);
  // MODULATE multiplies the lit vertex colour by the texture.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // All three ids start at 0, the tracked value for nothing bound.
  TextureId texture = 0, normal = 0, specular = 0;
  bool any_env = false;
  for (size_t k = 0; k < statues.size(); ++k) {
    const Statue& s = statues[k];
    const Model* model = model_by_id(s.model);
    // Statues without a model or a texture are skipped in both passes.
    if (!model || !s.texture) continue;
    if (s.texture != texture) {
      glBindTexture(GL_TEXTURE_2D, s.texture);
      render_stats_add(kTextureChanges, 1);
      texture = s.texture;
    }
    if (shaders) {
      bind_unit(1, s.normal_map, normal);
      bind_unit(2, s.specular_map, specular);
      // A bound specular map takes precedence over a normal map when the shader is chosen.
      shader_use(specular ? kShaderNormSpecLit : normal ? kShaderNormLit : kShaderLit);
    }
    draw_one(statues, k, model, eye, Pass::Lit);
    any_env = any_env || model_has_env(model);
  }
  if (shaders) {
    // Emptying units 2 and 1 resets their tracked ids, so the environment pass rebinds normal maps
    // from scratch.
    unbind_unit(2, specular);
    unbind_unit(1, normal);
  }

  // The reflections, added over the lit surfaces.
  if (any_env) {
    if (shaders) shader_use(kShaderEnv);
    glDisable(GL_LIGHTING);
    // A single texture on unit 0 serves every reflection, so it is bound and counted once for the
    // pass.
    glBindTexture(GL_TEXTURE_2D, lighting.sky[SkyEnv]);
    render_stats_add(kTextureChanges, 1);
    for (size_t k = 0; k < statues.size(); ++k) {
      const Statue& s = statues[k];
      const Model* model = model_by_id(s.model);
      if (!model || !s.texture || !model_has_env(model)) continue;
      if (shaders) {
        bind_unit(1, s.normal_map, normal);
        shader_use(normal ? kShaderNormEnv : kShaderEnv);
      }
      draw_one(statues, k, model, eye, Pass::Environment);
    }
    if (shaders) unbind_unit(1, normal);
  }
  // Leaves unit 0 unbound, as the header promises.
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  if (shaders) shader_use(kFixedFunction);
}
