/*
 * Draws one bike and its rider in two passes over the same placed parts: a lit pass with each
 * part's texture bound, then, when the context gives an environment texture, the reflecting parts
 * drawn again over it with lighting and depth writes off. drawBike works from a copy of the bike's
 * pose. It solves the rider's feet against the ground, then his bones, then his head. Rigid parts
 * go through draw_at at their body's pose, and the skinned body and rider plate go through
 * draw_skinned. model_of and texture_of turn an id into nothing when the cache's entry for it is
 * not the asset that id names, so such a part is skipped or drawn untextured.
 */
#include "render/bike_draw.h"

#include <cstring>

#include "assets/model_cache.h"
#include "assets/texture_cache.h"
#include "bike/bike.h"
#include "bike/rider_pose.h"
#include "render/gl_api.h"
#include "render/model_draw.h"
#include "render/shaders.h"
#include "render/state_check.h"

namespace {

// The cache's model behind a bike's model id, when the renderer's caches
// served it (a bike assembled before they were installed has none).
const Model* model_of(ModelId id) {
  // A zero id means the bike has no such part. The name check rejects a cache entry that the id
  // reaches but that holds another asset.
  if (!id) return nullptr;
  const Model* m = model_by_id(id);
  return m && m->name == asset_model_name(id) ? m : nullptr;
}

// Returns 0 for a zero id or a name mismatch; binding 0 leaves the part untextured rather than
// wrongly textured.
unsigned texture_of(TextureId id) {
  if (!id) return 0;
  return std::strcmp(texture_name(id), asset_texture_name(id)) == 0 ? id : 0;
}

void bind(TextureId id) { glBindTexture(GL_TEXTURE_2D, texture_of(id)); }

// Converts the double-precision pose into the float view the model drawer takes; an alpha below 1
// switches the model to alpha blending.
ModelView view_of(const BikeDrawContext& c, const BodyPose& pose) {
  ModelView v;
  for (int k = 0; k < 3; ++k) v.eye[k] = c.eye[k], v.position[k] = static_cast<float>(pose.position[k]);
  for (int k = 0; k < 9; ++k) v.rotation[k] = static_cast<float>(pose.rotation[k]);
  // A fading rider is blended over what is behind him.
  v.alpha = c.alpha;
  v.blend = c.alpha < 1 ? ModelBlend::Alpha : ModelBlend::Opaque;
  return v;
}

// The body's placement on the modelview (column-major).
void place(const BodyPose& pose) {
  // r is row-major, so each GL column takes r's column (r[0], r[3], r[6] first); this gives the
  // same rotation in column-major order, with the position as the fourth column.
  const double* r = pose.rotation;
  const double m[16] = {r[0], r[3], r[6], 0, r[1], r[4], r[7], 0, r[2], r[5], r[8], 0,
                        pose.position[0], pose.position[1], pose.position[2], 1};
  glMultMatrixd(m);
}

// Draws a rigid model at a pose, in the lit or the environment pass.
void draw_at(const Model* m, const BodyPose& pose, const BikeDrawContext& c, bool env) {
  // In the environment pass, a model without environment data draws nothing.
  if (!m || (env && !model_has_env(m))) return;
  // The push and pop leave the camera's modelview in place for the next part.
  glPushMatrix();
  place(pose);
  if (env) {
    model_draw_env(m, view_of(c, pose));
  } else {
    model_draw(m, view_of(c, pose));
  }
  glPopMatrix();
}

// A skinned model: its bones already carry it into the world, so it is
// drawn with the camera's modelview alone.
void draw_skinned(const Model* m, const BodyPose& rider, const BonePose& bones, const BikeDrawContext& c, bool env) {
  // No place() here: the bone transforms carry the vertices into the world.
  if (!m || (env && !model_has_env(m))) return;
  if (env) {
    model_draw_env(m, view_of(c, rider), &bones);
  } else {
    model_draw(m, view_of(c, rider), &bones);
  }
}

}  // namespace

void drawBike(const Bike& bike, int view, const BikeDrawContext& c) {
  DrawingCheck check("drawBike");
  const BikeVisuals& v = bike.visuals;
  const BikeInfo& info = bike.info;
  // The feet need the terrain in c.ground, and the bones need the feet, so these three steps must
  // run in this order.
  const BikeDrawPose pose = bike_draw_pose(bike);
  const RiderFeet feet = riderFootPoints(info, pose, c.ground);
  const RiderSkeleton skeleton = rider_bones(info, pose, feet);
  BodyPose head;
  {
    const HeadPose h = rider_head_pose(info, skeleton.rider);
    head.position[0] = h.position.x, head.position[1] = h.position.y, head.position[2] = h.position.z;
    std::memcpy(head.rotation, h.rotation, sizeof head.rotation);
  }
  BonePose bones;
  bones.count = kSkeletonBones;
  // bones only points into info and the local skeleton, so it is valid only inside this call.
  bones.centres = &info.skeleton[0][0];
  bones.translations = skeleton.translations;
  bones.rotations = skeleton.rotations;

  // This is true in the rider's own view while he is not crashing. It hides the swingarm and rear
  // wheel in the lit pass, and the lower fork and both wheels in the environment pass. A crashing
  // rider's own camera sees the whole bike.
  const bool own_riding = view != kBikeSeenFromOutside && pose.crash_timer == 0;
  // The first-person body is used only in kBikeOwnViewWithBody and only when its model resolves;
  // otherwise the normal body is drawn.
  const Model* body = view == kBikeOwnViewWithBody && model_of(v.body_first_person) ? model_of(v.body_first_person)
                                                                                      : model_of(v.body);
  const BodyPose* b = pose.body;

  glEnable(GL_TEXTURE_2D);
  // Modulate with a white colour of alpha c.alpha, so the textures keep their colours and the
  // whole bike takes the context's alpha.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor4f(1, 1, 1, c.alpha);
  if (model_shaders_in_use()) shader_use(kShaderLit);
  // The lit pass.
  bind(v.bike.base);
  draw_at(model_of(v.frame), b[kBodyFrame], c, false);
  draw_at(model_of(v.fork_upper), b[kBodyForkUpper], c, false);
  draw_at(model_of(v.fork_lower), b[kBodyForkLower], c, false);
  if (!own_riding) draw_at(model_of(v.swingarm), b[kBodySwingarm], c, false);
  bind(v.wheels.base);
  draw_at(model_of(v.front_wheel), b[kBodyFrontWheel], c, false);
  if (!own_riding) draw_at(model_of(v.rear_wheel), b[kBodyRearWheel], c, false);
  // kBikeOwnView draws no body at all; the head is drawn only from outside.
  if (view != kBikeOwnView) {
    bind(v.body_texture.base);
    draw_skinned(body, skeleton.rider, bones, c, false);
  }
  if (view == kBikeSeenFromOutside) {
    bind(v.head_texture.base);
    draw_at(model_of(v.head), head, c, false);
  }
  // One plate texture serves the front plate, the side plates and the rider's plate.
  bind(v.plate);
  draw_at(model_of(v.front_plate), b[kBodyForkUpper], c, false);
  draw_at(model_of(v.side_plates), b[kBodyFrame], c, false);
  if (view == kBikeSeenFromOutside) draw_skinned(model_of(v.rider_plate), skeleton.rider, bones, c, false);

  // The environment pass, added over the lit one.
  if (c.environment) {
    if (model_shaders_in_use()) shader_use(kShaderEnv);
    // Lighting is saved so it can be turned back on only if it was on. Depth writes go off so the
    // second layer does not change the depth buffer.
    const GLboolean lit = glIsEnabled(GL_LIGHTING);
    glDisable(GL_LIGHTING);
    glDepthMask(GL_FALSE);
    glBindTexture(GL_TEXTURE_2D, c.environment);
    draw_at(model_of(v.frame), b[kBodyFrame], c, true);
    draw_at(model_of(v.fork_upper), b[kBodyForkUpper], c, true);
    if (!own_riding) {
      draw_at(model_of(v.fork_lower), b[kBodyForkLower], c, true);
      draw_at(model_of(v.swingarm), b[kBodySwingarm], c, true);
      draw_at(model_of(v.front_wheel), b[kBodyFrontWheel], c, true);
      draw_at(model_of(v.rear_wheel), b[kBodyRearWheel], c, true);
    }
    if (view != kBikeOwnView) draw_skinned(body, skeleton.rider, bones, c, true);
    if (view == kBikeSeenFromOutside) draw_at(model_of(v.head), head, c, true);
    draw_at(model_of(v.front_plate), b[kBodyForkUpper], c, true);
    glDepthMask(GL_TRUE);
    if (lit) glEnable(GL_LIGHTING);
  }
  // With keep_program, the environment or lit program stays bound for the caller's next bike.
  if (!c.keep_program) shader_use(kFixedFunction);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glColor4f(1, 1, 1, 1);
}
