/*
 * Draws models through fixed-function lighting and materials, sharing module state: whether the
 * shader programs draw, the scene ambients restored after self-lit parts, and running polygon and
 * vertex counts. Both passes choose a level of detail by the eye's distance and pose the model
 * (bones handed to the shaders, or skinned parts skinned on the CPU). Each part then goes through
 * draw_part. That function compiles a display list on a part's first drawing when its arrays do
 * not change between drawings, and otherwise issues the arrays each time. Blending is scoped to
 * one call by a guard object.
 */
#include "render/model_draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "assets/model_cache.h"
#include "assets/model_pose.h"
#include "config/graphics_params.h"
#include "render/gl_api.h"
#include "render/shaders.h"
#include "render/state_check.h"

namespace {

bool g_shaders = false;
// The lighting put back after each self-lit part. set_model_scene_lighting replaces the first
// three components.
float g_global_ambient[4] = {0.2f, 0.2f, 0.2f, 1};
float g_ambient[4] = {0.5f, 0.5f, 0.5f, 1};
ModelDrawStats g_stats;

const Model& chosen_variant(const Model& model, const ModelView& v) {
  const double dx = v.eye[0] - v.position[0], dy = v.eye[1] - v.position[1], dz = v.eye[2] - v.position[2];
  const GraphicsParams& g = graphics_params();
  // The level is chosen by the straight distance from the eye to the model's position, together
  // with the configured bias and scale.
  return model_choose_lod(model, std::sqrt(dx * dx + dy * dy + dz * dz), g.model_lod_bias, g.model_lod_scale);
}

void client_unit(int unit) {
  // Does nothing when the entry point is missing. emit then sets up only unit 0's arrays.
  if (gl_entry().ClientActiveTextureARB) gl_entry().ClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
}

// The part's arrays as indexed triangles. With shaders the bind pose goes
// in (the programs skin it) with tangents, weights and bone indices on
// texture coordinates 1, 2 and 3; without, the CPU's posed copy.
void emit(const ModelPart& p, bool shaders, const std::vector<float>* texcoords) {
  const std::vector<float>& pos = shaders ? p.positions : p.drawn_positions();
  const std::vector<float>& nor = shaders ? p.normals : p.drawn_normals();
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, pos.data());
  glEnableClientState(GL_NORMAL_ARRAY);
  glNormalPointer(GL_FLOAT, 0, nor.data());
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  // Environment coordinates computed on the CPU replace the part's own when given.
  glTexCoordPointer(2, GL_FLOAT, 0, texcoords ? texcoords->data() : p.texcoords.data());
  // Tangents, weights and bone indices go out only when the shaders draw and the client
  // texture-unit entry exists.
  const bool extra = shaders && gl_entry().ClientActiveTextureARB;
  if (extra) {
    client_unit(1);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(3, GL_FLOAT, 0, p.tangents.data());
    if (p.skinned()) {
      client_unit(2);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(4, GL_FLOAT, 0, p.weights.data());
      client_unit(3);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(4, GL_INT, 0, p.bones.data());
    }
  }
  // Three indices per face.
  glDrawElements(GL_TRIANGLES, p.face_count * 3, GL_UNSIGNED_INT, p.faces.data());
  if (extra) {
    // Units 3 down to 1 are switched off, and unit 0 is made active again. The closing disables
    // and later array setup then act on unit 0.
    for (int unit = 3; unit >= 1; --unit) {
      client_unit(unit);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    client_unit(0);
  }
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

// A part keeps a display list when the shaders draw it (they skin and
// reflect on the GPU) or when it is rigid and not reflecting; the others
// change on the CPU from drawing to drawing.
bool keeps_list(const ModelPart& p) { return g_shaders || (!p.skinned() && !p.environment); }

void draw_part(ModelPart& p, const std::vector<float>* texcoords) {
  if (keeps_list(p)) {
    // The list is compiled once, on first drawing. A 0 from glGenLists skips the part, and its
    // counts are not added.
    if (!p.display_list) {
      p.display_list = glGenLists(1);
      if (!p.display_list) return;
      glNewList(p.display_list, GL_COMPILE);
      // The list is compiled without CPU texture coordinates. List parts take none in either pass.
      emit(p, g_shaders, nullptr);
      glEndList();
    }
    glCallList(p.display_list);
  } else {
    // Without a list, each drawing issues the current arrays: freshly CPU-skinned positions, or
    // the environment coordinates just computed.
    emit(p, g_shaders, texcoords);
  }
  g_stats.polygons += p.face_count;
  g_stats.vertices += p.vertex_count;
}

void pose(Model& m, const BonePose* bones) {
  // With shaders, a null pose sets zero bones rather than leaving the previous model's bones in
  // place.
  if (g_shaders) {
    if (bones) {
      shader_set_bones(bones->count, bones->centres, bones->translations, bones->rotations);
    } else {
      shader_set_bones(0, nullptr, nullptr, nullptr);
    }
    return;
  }
  if (!bones) return;
  // CPU skinning writes each skinned part's posed arrays, which emit then reads instead of the
  // bind pose.
  for (ModelPart& p : m.parts)
    if (p.skinned()) model_skin_cpu(p, *bones);
}

// Blending on for one drawing and off at its end: added (`destination`
// GL_ONE: ONE / ONE) or over what is there (GL_ONE_MINUS_SRC_ALPHA:
// SRC_ALPHA / ONE_MINUS_SRC_ALPHA); 0 leaves it off.
struct Blending {
  // A destination of 0 leaves blending off, and the destructor then does nothing too.
  explicit Blending(GLenum destination) : on(destination != 0) {
    if (!on) return;
    glEnable(GL_BLEND);
    // Added light uses ONE, ONE. Over-blending uses SRC_ALPHA with the given destination.
    glBlendFunc(destination == GL_ONE ? GL_ONE : GL_SRC_ALPHA, destination);
  }
  ~Blending() {
    if (!on) return;
    glDisable(GL_BLEND);
    // Puts back the over-blending function that the other drawings expect between routines.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  // The copy operations are deleted so that only one guard ever turns the blending off.
  Blending(const Blending&) = delete;
  Blending& operator=(const Blending&) = delete;
  bool on;
};

}  // namespace

void set_model_shaders_in_use(bool on) { g_shaders = on; }
bool model_shaders_in_use() { return g_shaders; }

void set_model_scene_lighting(const float global_ambient[3], const float ambient[3]) {
  // Only the colour components are copied. The alpha components keep 1.
  for (int k = 0; k < 3; ++k) g_global_ambient[k] = global_ambient[k], g_ambient[k] = ambient[k];
}

ModelDrawStats& model_draw_stats() { return g_stats; }

void model_draw(const Model* model, const ModelView& view, const BonePose* bones) {
  if (!model) return;
  DrawingCheck check("model_draw");
  const Blending blending(view.blend == ModelBlend::Alpha ? GL_ONE_MINUS_SRC_ALPHA : 0);
  // The const_cast is there because drawing writes into the model: display list ids and CPU-posed
  // arrays.
  Model& m = const_cast<Model&>(chosen_variant(*model, view));
  pose(m, bones);
  // The view's alpha reaches the lit colour through the material's ambient and diffuse alpha.
  const float white[4] = {1, 1, 1, view.alpha};
  glMaterialfv(GL_FRONT, GL_AMBIENT, white);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
  for (ModelPart& p : m.parts) {
    if (p.environment) continue;
    // For a self-lit part, the global ambient goes to black and light 0's ambient to the part's
    // colour. With a white material ambient and black diffuse and specular, the part shows its own
    // colour whatever the lights.
    if (p.shininess == kShininessSelfLit) {
      const float black[4] = {0, 0, 0, view.alpha}, colour[4] = {p.colour[0], p.colour[1], p.colour[2], 1};
      glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
      glLightfv(GL_LIGHT0, GL_AMBIENT, colour);
      glMaterialfv(GL_FRONT, GL_DIFFUSE, black);
      glMaterialfv(GL_FRONT, GL_SPECULAR, black);
      glMaterialf(GL_FRONT, GL_SHININESS, 1);
      draw_part(p, nullptr);
      // Puts the scene's ambients and the white diffuse back. Specular and shininess are set again
      // for each part anyway.
      glLightModelfv(GL_LIGHT_MODEL_AMBIENT, g_global_ambient);
      glLightfv(GL_LIGHT0, GL_AMBIENT, g_ambient);
      glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
    } else {
      glMaterialfv(GL_FRONT, GL_SPECULAR, p.colour);
      // The shininess is held to 0.125..128. 128 is GL's largest shininess.
      glMaterialf(GL_FRONT, GL_SHININESS, std::clamp(p.shininess, 0.125f, 128.0f));
      draw_part(p, nullptr);
    }
  }
}

void model_draw_env(const Model* model, const ModelView& view, const BonePose* bones) {
  if (!model || !model->has_environment_part()) return;
  DrawingCheck check("model_draw_env");
  // The environment parts are added to what is already there.
  const Blending blending(GL_ONE);
  Model& m = const_cast<Model&>(chosen_variant(*model, view));
  pose(m, bones);
  std::vector<float> texcoords;
  for (ModelPart& p : m.parts) {
    if (!p.environment) continue;
    const float a = p.colour[3];
    // The colour is premultiplied by the part's alpha and the view's alpha, because ONE, ONE
    // blending ignores alpha. A colour of (1, 0.5, 0) with part alpha 0.5 and view alpha 1 adds
    // (0.5, 0.25, 0).
    const float f = a * view.alpha;
    glColor4f(f * p.colour[0], f * p.colour[1], f * p.colour[2], 1);
    // One coordinate buffer is reused for every environment part.
    if (!g_shaders) model_environment_texcoords(p, view.eye, view.position, view.rotation, texcoords);
    draw_part(p, g_shaders ? nullptr : &texcoords);
  }
}

bool model_has_env(const Model* model) { return model && graphics_params().reflections && model->has_environment_part(); }

void model_release_gl(ModelPart& part) {
  if (part.display_list) glDeleteLists(part.display_list, 1);
  // Zeroing the id makes a part that is drawn again compile a new list.
  part.display_list = 0;
}
