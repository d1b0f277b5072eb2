// The race display's values gathered from the running session and track.
// Only read: the display never changes the race.
#include <cmath>

#include "bike/body_pose.h"
#include "session/session.h"
#include "render/hud.h"
#include "track/track.h"

namespace {

MapRider map_point(const Bike& bike, double world_size) {
  const BodyPose p = body_pose(bike, kBodyFrame);
  MapRider m;
  if (world_size > 0) {
    m.u = p.position[0] / world_size;
    m.v = p.position[2] / world_size;
  }
  return m;
}

// The lean against the ground under the frame: the ground's normal in the
// frame's axes, positive when the bike leans to its right.
double lean_against_ground(const Bike& bike, const Track& track) {
  const BodyPose p = body_pose(bike, kBodyFrame);
  float n[3];
  terrain_triangle_normal(track.terrain, static_cast<float>(p.position[0]), static_cast<float>(p.position[2]), n);
  // Body axis j in the world is column j of the rotation.
  double lateral = 0, up = 0;
  for (int i = 0; i < 3; ++i) {
    lateral += p.rotation[3 * i + 0] * n[i];
    up += p.rotation[3 * i + 1] * n[i];
  }
  if (lateral == 0 && up == 0) return 0;
  return -std::atan2(lateral, up);
}

}  // namespace

HudFrame hud_frame_of_session(const Session& s, int slot, const HudOptions& options) {
  HudFrame f;
  const Track& track = current_track();
  f.followed_slot = slot;
  std::vector<RiderLabel> labels;
  for (const RaceRider& r : s.riders) labels.push_back({r.slot, s.slots[r.slot].number, s.slots[r.slot].model});

  const Bike* bike = slot_bike(s, slot);
  if (bike) {
    f.has_bike = true;
    f.rpm = std::max(0.0, bike->drivetrain.engine_speed * 30 / M_PI);
    f.gear = std::max(bike->controls.gear, 0);
    const TimeTrialLaps laps{s.last_lap, s.best_lap};
    f.pit = pitboard(s.race, track.gates, s.riders, labels, slot, s.time_trial ? &laps : nullptr);
    if (options.lean_indicator) {
      f.lean_shown = true;
      f.lean = lean_against_ground(*bike, track);
    }
  }

  // Once the window exists the track's asset table is the texture cache,
  // so its map is a texture to draw.
  f.map_texture = track.map_texture;
  f.map_scale = options.map_scale;
  const double world = track.terrain.world_size;
  for (const StandingsEntry& e : shown_standings(s.race)) {
    const Bike* b = slot_bike(s, e.slot);
    if (!b) continue;
    MapRider m = map_point(*b, world);
    m.finished = s.slots[e.slot].timing.finished;
    f.map_riders.push_back(m);
  }
  if (bike) {
    f.arrow_shown = true;
    f.arrow = map_point(*bike, world);
    // The bike faces its frame's -z; on the map z runs downwards.
    const BodyPose p = body_pose(*bike, kBodyFrame);
    const double fx = -p.rotation[2], fz = -p.rotation[8];
    f.arrow_heading = std::atan2(fx, -fz);
  }

  f.caption = track.title;
  f.caption_line = race_length_text(s.race);
  f.caption_alpha = caption_alpha(s.race);
  f.results = results_table(s.race, track.gates, s.riders, labels);
  return f;
}
