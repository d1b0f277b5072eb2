/*
 * Builds camera frames from the rider's body and from track cameras, and draws the views through
 * scene_render. The first-person eye lies between two fixed points in the rider body's frame, and
 * the body's y and z axes are tilted about its x axis. Track cameras turn yaw and pitch into three
 * axes. track_camera_view chooses the keyframe path, the current track camera or the free camera,
 * in that order. title_screen_draw fills the projection's extents with black, then draws the title
 * picture, an optional message and the version text.
 */
#include "render/views.h"

#include <cmath>
#include <cstdio>

#include "camera/camera_keys.h"
#include "camera/cameras.h"
#include "session/session.h"
#include "platform/log.h"
#include "platform/units.h"
#include "render/gl_api.h"
#include "render/pictures.h"
#include "render/screen2d.h"
#include "render/text.h"
#include "render/projection.h"
#include "render/scene.h"
#include "render/standings_ticker.h"
#include "render/state_check.h"
#include "track/track.h"

namespace {
// The eye lies on the line from the rider's chest (A) to his eyes (B), in
// the rider mass body's frame, by the 1st Person Height.
constexpr double kChest[3] = {0, 0.5, -0.4};
constexpr double kEyes[3] = {0, 1.058383, -1.1933695};

// Column j of a row-major rotation: the body's axis j in the world.
void axis_of(const BodyPose& pose, int j, double out[3]) {
  // A row-major rotation maps body to world, so reading down column j gives axis j.
  for (int i = 0; i < 3; ++i) out[i] = pose.rotation[3 * i + j];
}
}  // namespace

CameraFrame first_person_camera(const BodyPose& rider, const FirstPersonSettings& s, int slot) {
  CameraFrame c;
  double local[3];
  // Height 0 puts the eye at kChest and 1 at kEyes; 0.5 gives about (0, 0.779, -0.797).
  for (int i = 0; i < 3; ++i) local[i] = kChest[i] + (kEyes[i] - kChest[i]) * s.height;
  body_point_to_world(rider, local, c.position);
  double y[3], z[3];
  axis_of(rider, 0, c.axes[0]);
  axis_of(rider, 1, y);
  axis_of(rider, 2, z);
  const double a = s.angle * M_PI / 180;
  // Turns y and z about the body's x axis: at 0 degrees they are unchanged, and at 90 degrees y
  // becomes -z and z becomes y.
  for (int i = 0; i < 3; ++i) {
    c.axes[1][i] = y[i] * std::cos(a) - z[i] * std::sin(a);
    c.axes[2][i] = y[i] * std::sin(a) + z[i] * std::cos(a);
  }
  c.fov = s.fov;
  c.own_slot = slot;
  return c;
}

std::string orientation_line(int step, const BodyPose& rider, const FirstPersonSettings& s) {
  CameraFrame c = first_person_camera(rider, s, -1);
  double x[3], z[3];
  axis_of(rider, 0, x);
  axis_of(rider, 2, z);
  char line[512];
  // The time is the step times kStep; the axes printed are the body's, before the tilt.
  std::snprintf(line, sizeof line, "t=%f p0=%f p1=%f p2=%f x0=%f x1=%f x2=%f z0=%f z1=%f z2=%f\n", step * kStep,
                c.position[0], c.position[1], c.position[2], x[0], x[1], x[2], z[0], z[1], z[2]);
  return line;
}

bool first_person_view(const Session& session, int slot, const FirstPersonSettings& settings, FILE* orientation_out) {
  const Bike* bike = slot_bike(session, slot);
  // With no bike, nothing is printed or drawn.
  if (!bike) return false;
  BodyPose rider = body_pose(*bike, kBodyRider);
  if (orientation_out) {
    std::fputs(orientation_line(session.race.race_step, rider, settings).c_str(), orientation_out);
    // Flushed at once, so the line reaches the file before the frame is drawn.
    std::fflush(orientation_out);
  }
  scene_render(session, first_person_camera(rider, settings, slot));
  return true;
}

CameraFrame track_camera_frame(const CameraRecord& camera) {
  CameraFrame c;
  const double sy = std::sin(camera.yaw), cy = std::cos(camera.yaw);
  const double sp = std::sin(camera.pitch), cp = std::cos(camera.pitch);
  // An orthonormal frame whose z points away from the look direction: at yaw 0 and pitch 0, x =
  // (-1, 0, 0), y is up and z = (0, 0, -1).
  const double x[3] = {-cy, 0, sy};
  const double y[3] = {-sp * sy, cp, -sp * cy};
  const double z[3] = {-sy * cp, -sp, -cp * cy};
  for (int i = 0; i < 3; ++i) {
    c.position[i] = camera.position[i];
    c.axes[0][i] = x[i];
    c.axes[1][i] = y[i];
    c.axes[2][i] = z[i];
  }
  c.fov = camera.fov;
  return c;
}

void track_camera_view(const Session& session, const CameraKeys& keys, double clock) {
  // The keycam flies the keyframes' path while it is on and has a key.
  CameraKey key;
  // The keyframe path needs both the keycam switch and a key for the current step.
  if (keys.keycam && camera_path_at(keys, session.race.race_step, &key)) {
    CameraFrame c;
    for (int i = 0; i < 3; ++i) c.position[i] = key.position[i];
    camera_key_axes(key, c.axes);
    c.fov = key.fov;
    scene_render(session, c);
    return;
  }
  const Cameras& all = session.cameras;
  // Any index outside the track cameras selects the free camera, which gets no standings ticker.
  const bool track_camera = all.current >= 0 && all.current < static_cast<int>(all.track.size());
  scene_render(session, track_camera_frame(track_camera ? all.track[all.current] : all.free_camera));
  if (track_camera) standings_ticker_draw(session, current_track().gates, clock);
}

void title_screen_draw(const char* message) {
  DrawingCheck check("title_screen_draw");
  const ProjectionExtents& e = projection_extents();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  // Culling is turned off so the quads draw whatever their winding, and is turned on again only if
  // it was on; the other states stay off.
  const GLboolean culling = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_CULL_FACE);
  glColor3f(0, 0, 0);
  glBegin(GL_QUADS);
  glVertex3d(-e.tx, -e.ty, -1);
  glVertex3d(e.tx, -e.ty, -1);
  glVertex3d(e.tx, e.ty, -1);
  glVertex3d(-e.tx, e.ty, -1);
  glEnd();
  // The 2:1 picture covers the view and is cropped at the long sides.
  if (const unsigned title = fixed_pictures().title) {
    // The half width is the larger of tx and 2·ty, so the picture covers the view: with tx = 1.6
    // and ty = 1 it spans ±2 by ±1, cropping 0.4 at each side.
    const double hx = e.tx > 2 * e.ty ? e.tx : 2 * e.ty, hy = hx / 2;
    glEnable(GL_TEXTURE_2D);
    // GL_DECAL shows the picture's own colours; the mode returns to GL_MODULATE afterwards.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glBindTexture(GL_TEXTURE_2D, title);
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    // t = 1 at the bottom, so the picture's first row is drawn at the top.
    glTexCoord2d(0, 1);
    glVertex3d(-hx, -hy, -1);
    glTexCoord2d(1, 1);
    glVertex3d(hx, -hy, -1);
    glTexCoord2d(1, 0);
    glVertex3d(hx, hy, -1);
    glTexCoord2d(0, 0);
    glVertex3d(-hx, hy, -1);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  if (culling) glEnable(GL_CULL_FACE);
  if (message && *message) {
    tarn_log("%s\n", message);
    text_screen_begin(25);
    text_white(message);
    screen_end();
  }
  // The version at the bottom right, a row being 1/32 of the view's height.
  char version[128];
  std::snprintf(version, sizeof version, "%s snapshot", KR_VERSION_TEXT);
  glPushMatrix();
  const double row = e.ty / 16;
  // One text unit becomes one row; the text ends 0.3 rows in from the right edge, with its
  // baseline 0.35 rows above the bottom.
  glTranslated(e.tx - row * 0.3, -e.ty + row * 0.35, -1);
  glScaled(row, row, row);
  text_right_shadowed(0.75f, 0.75f, 0.75f, 1, 0, version);
  glPopMatrix();
}
