// Camera keyframes: places the free camera was in at given steps, which
// the track-camera view can fly through (the "keycam"). The list is the
// program's (the game's App holds it), kept across sessions until cleared.
#pragma once
#include <vector>

struct CameraKey {
  double position[3] = {0, 0, 0};
  double rotation[4] = {0, 0, 0, 1};  // quaternion x, y, z, w
  double fov = 90;                    // degrees
  int step = 0;
};

struct CameraKeys {
  std::vector<CameraKey> keys;  // by step; equal steps in the order added
  bool keycam = false;          // the track-camera view follows the keys
};

// The turn by yaw about the vertical axis after the turn by pitch about
// the x axis (radians), as a quaternion (x, y, z, w).
void yaw_pitch_quaternion(double yaw, double pitch, double q[4]);

// Inserted after every key of the same or an earlier step.
void add_camera_key(CameraKeys& k, const CameraKey& key);
// Removes the key nearest in time to `step`: before the first the first, at
// or after the last the last, otherwise the nearer of the two around it
// (the earlier when both are as near). With fewer than two keys all go.
void delete_camera_key(CameraKeys& k, int step);

// Where the path stands at `step`: between the keys around it, position
// and field of view linear and the rotation the normalised blend of the two
// (the shorter way round); before the first key the first, past the last
// the last. False when there is no key.
bool camera_path_at(const CameraKeys& k, int step, CameraKey* out);
// A key's view axes (right, up, backward; axes[i] is a world vector): the
// quaternion's rotation turned half about the vertical, as the free camera
// looks along -z at yaw 0.
void camera_key_axes(const CameraKey& key, double axes[3][3]);
