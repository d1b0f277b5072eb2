// One frame of the world from a camera: the sky box, the ground, the bikes
// and riders, the statues, the billboards (trees, banners, flaggers and
// roost), the riders fading out and the lens flares, in that order, under
// the track's sun and fog.
#pragma once
#include "render/camera_frame.h"

struct Lighting;
struct ProjectionExtents;
struct Session;
struct Track;

// The parts of a frame, in the order they are drawn.
enum class ScenePart { Sky, Ground, Riders, Statues, Billboards, FadedRiders, Flares };

struct SceneOptions {
  // "--fugly": the clear colour for a sky, no sky box.
  bool fugly = false;
  // "Hide 1st Person Rider": the rider's own view shows his bike without
  // his body.
  bool hide_rider = false;
  // "Ghost Fade Distance", feet: a demo ghost fades out as the rider
  // comes within it.
  double ghost_fade_distance = 10;
  // "--super-debug": the robots' lines over the world.
  bool robot_lines = false;
  // Called after each part of a frame when set (the scene benchmark times
  // the parts with it); null in the game.
  void (*part_done)(ScenePart part) = nullptr;
};
SceneOptions& scene_options();

// The session's race on the current track. Leaves the modelview at
// identity, the depth test function ALWAYS, fog off and shader slot 0, so
// that overlays can follow.
void scene_render(const Session& session, const CameraFrame& camera);

// The clip planes a frame uses from a track's lighting: its own when they
// enclose a depth range (near above 0, far beyond near), else 0.25 and
// 5000.
void scene_clip_planes(const Lighting& lighting, double* near_plane, double* far_plane);

// Sun, ambient and fog from the lighting. The fog density is always set
// (0 for clear air): the model programs fog by it whether or not GL's fog
// is on.
void scene_lighting(const Lighting& lighting);

// How much of a demo ghost shows at a distance from the rider with a
// Ghost Fade Distance f: nothing within f/2, fully from f on. A fade
// distance of 0 or less fades nothing.
double ghost_alpha(double distance, double fade_distance);

// How much of each slot's bike and rider shows this frame (0 for a slot
// without a bike): demo ghosts fade by their distance from the local
// rider when there is one; without one, a replayed rider whose recording
// holds no state within a second of the current step is hidden; every
// other bike shows whole.
void rider_alphas(const Session& session, double fade_distance, float alpha[], int slots);

// Whether any of a sphere (world centre and radius, feet) can show in the
// camera's view with these extents: not wholly behind the near plane,
// beyond the far one or outside a side of the frustum. Bikes outside are
// not drawn.
bool sphere_in_view(const CameraFrame& camera, const ProjectionExtents& extents, const double centre[3],
                    double radius);

// The track's billboards that change with the race: the flaggers' pictures
// (and the start flagger's walk) and the roost clumps of the session.
void scene_track_objects(Track& track, const Session& session);
