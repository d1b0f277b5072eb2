// Drawing a bike and its rider: every part model at its body's pose, the
// rider's body skinned by the bones of his solved limbs, his head turned
// where he goes, the number plates, and the reflecting parts again in the
// environment pass. The pose is read into a copy (bike/body_pose.h): a
// drawing never moves a physics body.
#pragma once

struct Bike;
struct Terrain;

// Who looks: from outside, or the rider himself (first person) without
// his body or with the first-person body model.
enum BikeView { kBikeSeenFromOutside = 0, kBikeOwnView = 1, kBikeOwnViewWithBody = 2 };

// The view a bike is drawn in by a camera: its own rider's eyes (with his
// first-person body unless "Hide 1st Person Rider" is on) or from outside.
inline BikeView bike_view_for(int camera_slot, int bike_slot, bool hide_rider) {
  if (camera_slot < 0 || camera_slot != bike_slot) return kBikeSeenFromOutside;
  return hide_rider ? kBikeOwnView : kBikeOwnViewWithBody;
}

struct BikeDrawContext {
  float eye[3] = {0, 0, 0};        // world, for the level of detail and reflections
  const Terrain* ground = nullptr;  // where a dabbing rider puts his feet
  // The sky's environment texture; 0 skips the pass. With the model
  // programs the pass looks the sky up through the environment matrix the
  // caller set for the camera (shader_set_envmat), as the statues' does.
  unsigned environment = 0;
  float alpha = 1;                  // the models' global alpha
  // The caller draws bike after bike and goes back to shader slot 0 itself
  // after the last: each bike leaves its program bound (a switch saved a
  // bike on the software rasteriser).
  bool keep_program = false;
};

// With the camera's modelview current and the scene's lights set. Leaves
// the modelview as it found it, texture unit 0 active with no texture,
// blending off and shader slot 0 (unless the context keeps the program). A
// missing model or texture is skipped.
void drawBike(const Bike& bike, int view, const BikeDrawContext& context);
