/*
 * Fills the main loop's operation tables with the running game's calls. game_loop_parts builds one
 * LoopParts on its first call. Its entries are mostly direct calls into the session, the client,
 * drawing, the menus, sound, the binding capture and the editor. The rest are small adapters here
 * that read app().loop and the current session. The adapters all take the watched slot from the
 * loop state when they run, so camera targets, the HUD and readouts follow whatever slot the loop
 * watches at that moment. The null_*_parts functions give tables that do nothing and report no
 * track, bike or connection; idle_loop_parts bundles them for tests.
 */
#include "app/loop_parts.h"

#include <algorithm>
#include <cmath>

#include "app/configured_settings.h"
#include "app/screenshots.h"
#include "app/session_requests.h"
#include "bike/body_pose.h"
#include "config/binding_capture.h"
#include "camera/cameras.h"
#include "session/frame_step.h"
#include "session/session.h"
#include "session/session_setup.h"
#include "session/session_sound.h"
#include "demo/demo.h"
#include "editor/editor.h"
#include "net/client.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "render/render.h"
#include "render/scene.h"
#include "render/views.h"
#include "track/track.h"
#include "ui/chat_line.h"
#include "ui/menus.h"

namespace {

// The shot is saved under the loop state's next_screenshot.
void screenshot_now() { take_screenshot(app().loop.next_screenshot); }

void orbit_step(const double* sums) { orbit_camera_step(cameras().orbit, sums); }

// The watched bike as the cameras see it; without one, the middle of the
// track.
CameraTarget watched_target() {
  CameraTarget t;
  const LoopState& loop = app().loop;
  const Bike* b = slot_bike(loop.watched_slot);
  if (!b) {
    // Without a bike the target sits at the terrain's centre on x and z (a world_size of 1000
    // gives 500, 500). Every other field keeps CameraTarget's defaults.
    t.position[0] = t.position[2] = current_track().terrain.world_size / 2;
    return t;
  }
  // The pose supplies position, velocity and the 3x3 rotation that are copied into the target.
  const BodyPose pose = body_pose(*b, kBodyFrame);
  for (int i = 0; i < 3; ++i) {
    t.position[i] = pose.position[i];
    t.velocity[i] = pose.velocity[i];
  }
  for (int i = 0; i < 9; ++i) t.rotation[i] = pose.rotation[i];
  // The gate count comes from the session's timing for the watched slot.
  t.gates_passed = current_session().slots[loop.watched_slot].timing.gates_passed;
  return t;
}

// Copies the view's eye and its three axes, row by row, into a camera frame with the given field
// of view.
CameraFrame frame_of(const CameraView& view, double fov) {
  CameraFrame c;
  for (int i = 0; i < 3; ++i) {
    c.position[i] = view.eye[i];
    for (int j = 0; j < 3; ++j) c.axes[i][j] = view.axes[i][j];
  }
  c.fov = fov;
  return c;
}

// The aggregate takes lean indicator first, then map scale, in HudOptions' member order.
HudOptions hud_options() { return {lean_indicator_setting(), map_scale_setting()}; }

void overlays() {
  const App& a = app();
  OverlayOptions o;
  o.fps = draw_fps_setting();
  o.time = draw_time_setting();
  o.ping = draw_ping_setting();
  // An unset draw_render_stats counts as 0, which is off.
  o.render_stats = a.options.draw_render_stats.value_or(0) != 0;
  o.frame_seconds = a.loop.frames.last_frame;
  // The multiplayer client keeps no ping yet: the ping line stays away.
  o.connected = false;
  o.message_lines = message_lines_setting();
  // The chat fields are filled only while the chat menu is open; otherwise the chat stays closed.
  if (a.loop.menu == kChatMenu) {
    const ChatLine& chat = chat_line();
    o.chat.open = true;
    o.chat.text = chat.text.text;
    o.chat.cursor = chat_cursor_position();
    o.chat.scroll = chat.scroll;
  }
  // The race standings are handed over only with a track loaded; otherwise o.race keeps its
  // default.
  if (track_loaded()) o.race = &current_session().race;
  draw_overlays(o);
}

// Each view from its camera; the rider's and the orbit camera's with the
// race HUD over them.
void draw_view(ViewMode view, bool draw_hud) {
  const App& a = app();
  const Session& session = current_session();
  const int slot = a.loop.watched_slot;
  const double fov = field_of_view_setting();
  SceneOptions& scene = scene_options();
  scene.hide_rider = hide_rider_setting();
  // Robot lines are drawn only at debug level 2 or above.
  scene.robot_lines = a.debug_level >= 2;
  scene.ghost_fade_distance = ghost_fade_distance_setting();
  switch (view) {
    case RiderView: {
      FirstPersonSettings s{first_person_height_setting(), first_person_angle_setting(), fov};
      // Orientation is printed to stdout only with print_orientation set; nullptr asks for none.
      first_person_view(session, slot, s, a.options.print_orientation ? stdout : nullptr);
      if (draw_hud) draw_race_hud(session, slot, hud_options());
      break;
    }
    case OrbitCamera: {
      // The orbit view is told whether the watched slot is the live player's.
      OrbitViewSettings s{slot_is_live(slot), rigid_camera_setting(), third_person_distance_setting(),
                          third_person_height_setting()};
      scene_render(session, frame_of(orbit_camera_view(session.cameras.orbit, watched_target(), current_track().terrain, s), fov));
      if (draw_hud) draw_race_hud(session, slot, hud_options());
      break;
    }
    case TrackCamera:
      // The track camera view draws from the camera keys and the loop's target time, and gets no
      // race HUD even when draw_hud is set.
      track_camera_view(session, a.camera_keys, a.loop.target_time);
      break;
    case EditorView:
      // Until the editor draws its own view, the world from the free camera.
      scene_render(session, track_camera_frame(session.cameras.free_camera));
      break;
    case TitleView:
      // The title with an empty progress row.
      title_screen_draw("");
      break;
  }
}

// The field of view is read each frame, so a changed setting shows on the next frame.
void projection_for_frame(int width, int height) { setup_projection(width, height, field_of_view_setting()); }

// A recording whose reader has gone stops, once, with a log line.
void record_video_frame(FILE* out, int width, int height) {
  // Clearing record_video makes render_frame skip every later write, so the failure is logged only
  // once.
  if (!write_video_frame(out, width, height)) {
    tarn_log("Can't write the video frame; the recording stops\n");
    app().options.record_video = false;
  }
}

void track_step(const double* sums) {
  track_camera_step(cameras(), current_track(), watched_target(), app().loop.paused, sums, field_of_view_setting());
}

// Unattended races leave a line each: who won and in what time.
void log_race_winner() {
  const Session& s = current_session();
  // With no standings there is no winner and no line.
  if (s.race.standings.empty()) return;
  const StandingsEntry& leader = s.race.standings[0];
  // The time is the steps from the race start to the leader's last gate, clamped at zero. A start
  // at step 100 and a last gate at step 700 give 600 steps, times kStep seconds.
  const int steps = std::max(leader.last_gate_step - s.race.start_step, 0);
  tarn_log("Race over: number %s first after %.3f s; the next race with the lineup rotated\n",
           s.slots[leader.slot].number.c_str(), steps * kStep);
}

RiderReadout rider_readout(int slot) {
  RiderReadout r;
  const Bike* b = slot_bike(slot);
  // With no bike the readout keeps its zeroed defaults.
  if (!b) return r;
  const BodyPose pose = body_pose(*b, kBodyFrame);
  const double* v = pose.velocity;
  for (int i = 0; i < 3; ++i) r.position[i] = pose.position[i];
  // The speed is the velocity vector's length divided by kMphToFeetPerSecond; a velocity of (3, 0,
  // 4) gives 5 / kMphToFeetPerSecond.
  r.speed_mph = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) / kMphToFeetPerSecond;
  r.gates_passed = current_session().slots[slot].timing.gates_passed;
  return r;
}

int warp_to_next_race() {
  // The winner is logged first, because after the rotation the session holds the new race.
  log_race_winner();
  rotate_lineup_and_restart(current_session(), slot_table(), warp_request(app().options));
  // The loop adopts this slot as the one it watches.
  return current_session().watched_slot;
}

// Start-up's drawing: the GL state, the shader programs, the fonts and the
// fixed pictures; true when the model shader programs are built.
bool set_up_drawing(bool use_shaders, bool fugly) {
  // The rest of the drawing setup runs whether or not the shader programs were built; only
  // setup_gl's result is returned.
  const bool shaders = setup_gl(use_shaders);
  set_initial_gl_state(fugly);
  load_fonts();
  load_fixed_pictures();
  return shaders;
}

// Designated initializers must follow SimulationParts' member order. The lambdas capture nothing,
// so they convert to the plain function pointers the fields hold.
SimulationParts game_simulation_parts() {
  return {
      .track_loaded = track_loaded,
      .slot_has_bike = slot_has_bike,
      .slot_is_live = slot_is_live,
      .slot_has_sound = slot_has_sound,
      .rider_hidden = rider_hidden,
      .step_count = step_count,
      .race_start_step = race_start_step,
      .frame_step = [] { frame_step(current_session()); },
      .set_rider_input = set_player_input,
      .clutch_engagement = player_clutch_engagement,
      .time_trial_running = time_trial_running,
      .restart_time_trial = [] { restart_time_trial(current_session()); },
      .leader_finished = leader_finished,
      .rotate_lineup = warp_to_next_race,
      .neighbour_slot = neighbour_in_race_order,
      .orbit_camera_step = orbit_step,
      .track_camera_step = track_step,
      .track_camera_count = track_camera_count,
      .select_track_camera = [](int camera) { cameras().current = camera; },
      .seek_demo = seek_demo,
      .rider_readout = rider_readout,
  };
}

}  // namespace

// The null clutch reports full engagement (1.0), and the null neighbour returns the slot it was
// given, so moving through the race order stays put.
SimulationParts null_simulation_parts() {
  return {
      .track_loaded = [] { return false; },
      .slot_has_bike = [](int) { return false; },
      .slot_is_live = [](int) { return false; },
      .slot_has_sound = [](int) { return false; },
      .rider_hidden = [](int) { return false; },
      .step_count = [] { return 0; },
      .race_start_step = [] { return 0; },
      .frame_step = [] {},
      .set_rider_input = [](int, const RiderInput&) {},
      .clutch_engagement = [](int) { return 1.0; },
      .time_trial_running = [] { return false; },
      .restart_time_trial = [] {},
      .leader_finished = [] { return false; },
      .rotate_lineup = [] { return 0; },
      .neighbour_slot = [](int slot, int) { return slot; },
      .orbit_camera_step = [](const double*) {},
      .track_camera_step = [](const double*) {},
      .track_camera_count = [] { return 0; },
      .select_track_camera = [](int) {},
      .seek_demo = [](double) {},
      .rider_readout = [](int) { return RiderReadout(); },
  };
}

NetworkParts null_network_parts() {
  return {
      .connected = [] { return false; },
      .warmup = [] { return false; },
      .server_latest_step = [] { return 0; },
      .first_server_step_arrived = [] { return false; },
      .network_step = [] {},
  };
}

// set_up returns false, so with the null table no shader programs are reported built.
DrawingParts null_drawing_parts() {
  return {
      .set_up = [](bool, bool) { return false; },
      .shut_down = [] {},
      .setup_projection = [](int, int) {},
      .render_view = [](ViewMode, bool) {},
      .title_screen = [](const char*) {},
      .draw_overlays = [] {},
      .draw_text_row = [](int, const char*) {},
      .finish_gl = [] {},
      .write_video_frame = [](FILE*, int, int) {},
      .take_screenshot = [] {},
      .terrain_update = [](int) {},
  };
}

MenuParts null_menu_parts() {
  return {
      .draw_menus = [](int, int) {},
      .menu_key = [](int*, int*, int, int, int) {},
      .menu_select_under_pointer = [](int, int, int, int*) {},
      .window_close = [] {},
  };
}

SoundParts null_sound_parts() {
  return {
      .update_engine_sound = [](int, double) {},
      .listen_at = [](int) {},
  };
}

// Capture is never active, and its key operation returns false without binding anything.
CaptureParts null_capture_parts() {
  return {
      .active = [] { return false; },
      .cancel = [] {},
      .key = [](int) { return false; },
      .watch_axes = [] { return false; },
  };
}

EditorParts null_editor_parts() {
  return {
      .step = [] {},
      .key = [](int, bool) { return false; },
      .leave = [] {},
  };
}

const LoopParts& game_loop_parts() {
  // The static local is built once, on the first call. Every later call returns the same table,
  // and the reference stays valid for the rest of the program.
  static const LoopParts parts = {
      .sim = game_simulation_parts(),
      .net =
          {
              .connected = server_connected,
              .warmup = server_warmup,
              .server_latest_step = server_latest_step,
              .first_server_step_arrived = first_server_step_arrived,
              .network_step = network_step,
          },
      .draw =
          {
              .set_up = set_up_drawing,
              .shut_down = shutdown_gl,
              .setup_projection = projection_for_frame,
              .render_view = draw_view,
              .title_screen = title_screen_draw,
              .draw_overlays = overlays,
              .draw_text_row = draw_centred_text_row,
              .finish_gl = finish_gl,
              .write_video_frame = record_video_frame,
              .take_screenshot = screenshot_now,
              .terrain_update = terrain_incremental_update,
          },
      .menus =
          {
              .draw_menus = draw_menus,
              .menu_key = menu_handle_key,
              .menu_select_under_pointer = menu_select_under_pointer,
              .window_close = request_quit,
          },
      .sound =
          {
              .update_engine_sound = [](int slot, double volume) { update_slot_sound(current_session(), slot, volume); },
              .listen_at = [](int slot) { listen_at_bike(current_session(), slot); },
          },
      .capture =
          {
              .active = binding_capture_active,
              .cancel = cancel_binding_capture,
              .key = capture_key_binding,
              .watch_axes = capture_watch_axes,
          },
      .editor = {.step = editor_step, .key = editor_handle_key, .leave = leave_editor},
  };
  return parts;
}

// The tables are passed positionally in LoopParts' member order. The result is returned by value,
// so a test can overwrite single operations on its own copy.
LoopParts idle_loop_parts() {
  return {null_simulation_parts(), null_network_parts(), null_drawing_parts(), null_menu_parts(),
          null_sound_parts(),      null_capture_parts(), null_editor_parts()};
}
