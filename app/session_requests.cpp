#include "app/session_requests.h"

#include "app/configured_settings.h"
#include "config/graphics_params.h"
#include "config/settings.h"
#include "core/session.h"
#include "platform/units.h"

namespace {

constexpr int kStartLaps = 1000;

// What the command line asks of every session.
SessionRequest with_options(const CommandLine& o) {
  SessionRequest r;
  r.table = &slot_table();
  r.learn = o.learn.value_or(false);
  r.practice = o.practice;
  r.erosion = static_cast<int>(o.erode.value_or(0));
  r.roost_density = graphics_params().roost_frequency;
  return r;
}

}  // namespace

SessionRequest start_up_request(const CommandLine& o, const std::string& track, bool play_demo) {
  SessionRequest r = with_options(o);
  r.track = track;
  r.play_demo = play_demo;
  r.time_limit_steps = 0;
  r.laps = kStartLaps;
  r.line_skill = robot_skill_setting();
  return r;
}

SessionRequest warp_request(const CommandLine& o) {
  SessionRequest r = with_options(o);
  r.track = configured_track();
  r.record_demo = record_demo_setting();
  r.time_limit_steps = minutes_setting() * 60 * kStepsPerSecond;
  r.laps = laps_setting();
  r.line_skill = robot_skill_setting();
  if (const SettingItem* backups = find_setting("demo_backups")) r.demo_backups = backups->integer;
  return r;
}
