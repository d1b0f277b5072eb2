#include "render/scene.h"

#include <algorithm>
#include <cmath>

#include "bike/body_pose.h"
#include "assets/texture_cache.h"
#include "bike/roost.h"
#include "config/graphics_params.h"
#include "demo/demo.h"
#include "race/laps.h"
#include "render/bike_draw.h"
#include "render/billboards_draw.h"
#include "render/debug_lines.h"
#include "render/gl_api.h"
#include "render/lens_flares.h"
#include "render/model_draw.h"
#include "render/projection.h"
#include "render/render_stats.h"
#include "render/shaders.h"
#include "render/sky_box.h"
#include "render/state_check.h"
#include "render/statues_draw.h"
#include "render/terrain_renderer.h"
#include "session/session.h"
#include "track/flaggers.h"
#include "track/track.h"

SceneOptions& scene_options() {
  static SceneOptions options;
  return options;
}

void scene_clip_planes(const Lighting& lighting, double* near_plane, double* far_plane) {
  const double n = lighting.near_plane, f = lighting.far_plane;
  // Equal planes (or a far plane before the near one) leave no depth
  // range: GL would refuse the projection and draw nothing.
  if (n > 0 && f > n && std::isfinite(f)) {
    *near_plane = n;
    *far_plane = f;
  } else {
    *near_plane = 0.25;
    *far_plane = 5000;
  }
}

void scene_lighting(const Lighting& l) {
  const float sun[4] = {l.sun_vector[0], l.sun_vector[1], l.sun_vector[2], 0};
  const float ambient[4] = {l.ambient[0], l.ambient[1], l.ambient[2], 1};
  const float colour[4] = {l.sun_color[0], l.sun_color[1], l.sun_color[2], 1};
  const float global[4] = {l.global_ambient[0], l.global_ambient[1], l.global_ambient[2], 1};
  glEnable(GL_LIGHT0);
  glLightfv(GL_LIGHT0, GL_POSITION, sun);  // a direction: after the camera's rotation
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, colour);
  glLightfv(GL_LIGHT0, GL_SPECULAR, colour);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
  set_model_scene_lighting(l.global_ambient, l.ambient);
  const float fog[4] = {l.fog_color[0], l.fog_color[1], l.fog_color[2], 1};
  const float density = std::isfinite(l.fog_density) && l.fog_density > 0 ? l.fog_density : 0;
  glFogi(GL_FOG_MODE, GL_EXP);
  glFogf(GL_FOG_DENSITY, density);
  glFogfv(GL_FOG_COLOR, fog);
  if (density > 0) {
    glEnable(GL_FOG);
  } else {
    glDisable(GL_FOG);
  }
}

double ghost_alpha(double distance, double fade_distance) {
  if (!(fade_distance > 0)) return 1;
  const double half = fade_distance / 2;
  return std::clamp((distance - half) / half, 0.0, 1.0);
}

void rider_alphas(const Session& session, double fade_distance, float alpha[], int slots) {
  const int n = std::min(slots, kSlotCount);
  const Bike* local = nullptr;
  for (int s = 0; s < n && !local; ++s)
    if (session.slots[s].source == LocalPlayerSource) local = slot_bike(session, s);
  double at[3] = {0, 0, 0};
  if (local) {
    const BodyPose p = body_pose(*local, kBodyFrame);
    for (int i = 0; i < 3; ++i) at[i] = p.position[i];
  }
  for (int s = 0; s < n; ++s) {
    const Bike* bike = slot_bike(session, s);
    if (!bike) {
      alpha[s] = 0;
    } else if (local && session.slots[s].source == ReplayedSource) {
      const BodyPose p = body_pose(*bike, kBodyFrame);
      const double d = std::hypot(p.position[0] - at[0], p.position[1] - at[1], p.position[2] - at[2]);
      alpha[s] = static_cast<float>(ghost_alpha(d, fade_distance));
    } else if (session.slots[s].source == ReplayedSource &&
               !history_has_state_near(demo_history().slots[s], session.race.race_step, kHistoryLength)) {
      // A replayed rider with no recorded state within a second of now has
      // left the race (or not reached this part of the recording): his bike
      // stands where it was last posed.
      alpha[s] = 0;
    } else {
      alpha[s] = 1;
    }
  }
}

bool sphere_in_view(const CameraFrame& c, const ProjectionExtents& e, const double centre[3], double radius) {
  double v[3];
  for (int i = 0; i < 3; ++i)
    v[i] = c.axes[i][0] * (centre[0] - c.position[0]) + c.axes[i][1] * (centre[1] - c.position[1]) +
           c.axes[i][2] * (centre[2] - c.position[2]);
  const double depth = -v[2];
  if (depth + radius < e.near_plane || depth - radius > e.far_plane) return false;
  // The side planes pass through the eye: the centre's distance outside
  // the plane |x| = depth tx is (|x| - depth tx) / sqrt(1 + tx^2).
  if (std::abs(v[0]) - depth * e.tx > radius * std::sqrt(1 + e.tx * e.tx)) return false;
  if (std::abs(v[1]) - depth * e.ty > radius * std::sqrt(1 + e.ty * e.ty)) return false;
  return true;
}

void scene_track_objects(Track& track, const Session& s) {
  if (has_timing(track.gates)) {
    FlaggerRace race;
    race.start_time = s.race.start_step * kStep;
    race.now = s.race.race_step * kStep;
    race.leader_laps = s.race.standings.empty() ? 0 : laps_completed(track.gates, s.race.standings[0].gates_passed);
    race.total_laps = s.race.total_laps;
    race.halfway_lap = s.race.halfway_lap;
    race.down_rider_gates = s.down_rider_gates;
    flaggers_update(track, race);
  }
  roost_to_billboards(s.roost, track.billboards);
}

namespace {

void part_done(ScenePart part) {
  if (scene_options().part_done) scene_options().part_done(part);
}

// How far a bike and its rider reach from the middle of the two, feet.
constexpr double kBikeReach = 8;
// Beyond this distance (feet) a bike's reflections are a few pixels of
// shine: its second, additive pass is left out.
constexpr double kReflectionReach = 40;

// The bikes whose alpha is whole (opaque) or not (faded), each in the view
// the camera sees it in. Leaves shader slot 0.
void riders_draw(const Session& session, const CameraFrame& camera, const float alpha[], bool opaque,
                 const Lighting& lighting) {
  const ProjectionExtents& extents = projection_extents();
  BikeDrawContext context;
  for (int i = 0; i < 3; ++i) context.eye[i] = static_cast<float>(camera.position[i]);
  context.ground = &current_track().terrain;
  context.keep_program = true;
  for (int s = 0; s < kSlotCount; ++s) {
    if (opaque != (alpha[s] >= 1) || !(alpha[s] > 0)) continue;
    const Bike* bike = slot_bike(session, s);
    if (!bike) continue;
    // A bike and its rider lie within a sphere around the middle of the
    // frame and the rider's body (apart after a crash): one outside the
    // view costs its thousands of triangles for nothing. A near bike
    // reflects the sky.
    context.environment = lighting.sky[SkyEnv];
    if (s != camera.own_slot) {
      const BodyPose frame = body_pose(*bike, kBodyFrame), rider = body_pose(*bike, kBodyRider);
      double mid[3], half = 0, away = 0;
      for (int i = 0; i < 3; ++i) {
        mid[i] = (frame.position[i] + rider.position[i]) / 2;
        half += (frame.position[i] - mid[i]) * (frame.position[i] - mid[i]);
        away += (mid[i] - camera.position[i]) * (mid[i] - camera.position[i]);
      }
      if (!sphere_in_view(camera, extents, mid, kBikeReach + std::sqrt(half))) continue;
      if (away > kReflectionReach * kReflectionReach) context.environment = 0;
    }
    context.alpha = alpha[s];
    drawBike(*bike, bike_view_for(camera.own_slot, s, scene_options().hide_rider), context);
  }
  shader_use(kFixedFunction);
}

}  // namespace

void scene_render(const Session& session, const CameraFrame& camera) {
  DrawingCheck check("scene_render");
  render_stats_new_frame();
  const long shader_switches = shader_switch_count();
  const long model_polygons = model_draw_stats().polygons;
  Track& track = current_track();
  const Lighting& lighting = track.lighting;
  Terrain& ground = track.terrain;
  scene_track_objects(track, session);
  // Animated pictures (a waving flag) show the picture of this step.
  texture_anim_update(session.race.race_step);
  // Ground blocks are composed with their own viewport (and may be drawn
  // in the back buffer): before the frame is cleared.
  terrain_update_textures(ground, camera.position);
  double near_plane, far_plane;
  scene_clip_planes(lighting, &near_plane, &far_plane);
  set_clip_planes(near_plane, far_plane);
  const ProjectionExtents& view = projection_extents();
  scene_projection(view.width, view.height, camera.fov);

  // The camera's rotation alone, for the sky; the reflections look the
  // sky up in world directions.
  double m[16];
  camera_modelview(camera, m);
  m[12] = m[13] = m[14] = 0;
  glLoadMatrixd(m);
  if (model_shaders_in_use()) {
    float env[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) env[3 * i + j] = static_cast<float>(camera.axes[i][j]);
    shader_set_envmat(env);
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  // The colour too, though the sky covers what is above the horizon: the
  // cube has no floor, the ground's blocks may have been composed in this
  // buffer, and a sky face may lack its picture.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!scene_options().fugly) sky_box_draw(lighting, far_plane);

  part_done(ScenePart::Sky);
  glTranslated(-camera.position[0], -camera.position[1], -camera.position[2]);
  scene_lighting(lighting);

  const double look[3] = {-camera.axes[2][0], -camera.axes[2][1], -camera.axes[2][2]};
  terrain_draw(ground, camera.position, look);
  if (const TerrainRenderer* r = terrain_renderer(ground)) render_stats_add(kGroundPolygons, r->stats.triangles);
  part_done(ScenePart::Ground);

  glDepthFunc(GL_LEQUAL);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GEQUAL, 0.75f);
  float alpha[kSlotCount];
  rider_alphas(session, scene_options().ghost_fade_distance, alpha, kSlotCount);
  riders_draw(session, camera, alpha, true, lighting);
  part_done(ScenePart::Riders);
  statues_draw(track.statues, lighting, camera.position);
  part_done(ScenePart::Statues);
  glDisable(GL_ALPHA_TEST);
  const int roost = std::min<int>(kRoostBillboards, static_cast<int>(track.billboards.size()));
  render_stats_add(kBillboardsDrawn, billboards_draw(track.billboards, roost, camera.position, camera.axes[2],
                                                     graphics_params().billboard_lookahead));
  part_done(ScenePart::Billboards);
  riders_draw(session, camera, alpha, false, lighting);
  part_done(ScenePart::FadedRiders);
  if (scene_options().robot_lines) robot_lines_draw(session.lines, camera.position);

  // What follows a scene expects this state.
  glDisable(GL_FOG);
  glLoadIdentity();
  glDepthFunc(GL_ALWAYS);
  if (graphics_params().lens_flares) lens_flares_draw(lighting.flares, camera);
  glDisable(GL_LIGHTING);
  part_done(ScenePart::Flares);
  render_stats_add(kModelPolygons, model_draw_stats().polygons - model_polygons);
  render_stats_add(kShaderChanges, shader_switch_count() - shader_switches);
}
