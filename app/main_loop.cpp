#include "app/main_loop.h"

#include "app/configured_settings.h"
#include "app/event_dispatch.h"
#include "platform/audio.h"
#include "platform/event_queue.h"
#include "platform/input_devices.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace {

constexpr int kTextRows = 30;
constexpr int kTerrainWorkBudget = 8000;

void render_frame(App& a, const LoopParts& parts) {
  int width = 0, height = 0;
  const WindowDriver& window = window_driver();
  if (!window.begin_frame(&width, &height)) return;
  LoopState& loop = a.loop;
  const CommandLine& o = a.options;
  if (windowed_mode()) store_window_size(width, height);
  parts.draw.setup_projection(width, height);
  parts.draw.render_view(loop.view, o.draw_hud);
  // The chat line is drawn with the message lines, HUD or not.
  if (o.draw_hud || loop.menu == kChatMenu) parts.draw.draw_overlays();
  // The video is the ride: the view with its HUD and overlays, never the
  // title; --record-menus records the frame as shown instead.
  if (o.record_video && !o.record_menus && !loop.paused && loop.view != TitleView)
    parts.draw.write_video_frame(stdout, width, height);
  if (loop.paused && o.draw_paused) parts.draw.draw_text_row(1, "Paused");
  if (parts.sim.slot_is_live(loop.watched_slot) && parts.net.connected() && parts.net.warmup()) {
    parts.draw.draw_text_row(kTextRows - 2, "Warmup mode - collisions disabled");
  }
  if (loop.menu >= 0) parts.menus.draw_menus(loop.menu, loop.menu_item);
  if (o.record_video && o.record_menus && !loop.paused) parts.draw.write_video_frame(stdout, width, height);
  // The frame as the player sees it, before the swap leaves it undefined.
  if (loop.screenshot_requested) {
    parts.draw.take_screenshot();
    loop.screenshot_requested = false;
  }
  if (o.glfinish) parts.draw.finish_gl();
  window.end_frame();
}

void update_engine_sounds(const LoopState& loop, const LoopParts& parts) {
  if (!tarn_audio_open()) return;
  // Until the scene's camera exists the listener rides with the watched bike.
  parts.sound.listen_at(loop.watched_slot);
  bool live = parts.sim.slot_is_live(loop.watched_slot);
  double base = engine_base_volume(loop.paused, loop.view, loop.menu >= 0, live) * volume_setting() * 0.1;
  double others = base * competitor_volume_setting() * 0.1;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (!parts.sim.slot_has_bike(slot) || !parts.sim.slot_has_sound(slot)) continue;
    double volume = 0;
    if (!parts.sim.rider_hidden(slot)) volume = slot == loop.watched_slot ? base : others;
    parts.sound.update_engine_sound(slot, volume);
  }
  tarn_audio().update();
}

// The pointer axes are read once a frame: a move selects the menu item
// under the pointer, or drags a slider while the left button is held.
void read_pointer_for_menu(App& a, const LoopParts& parts) {
  LoopState& loop = a.loop;
  const int x = read_axis(a.pointer_axes[0]), y = read_axis(a.pointer_axes[1]);
  const bool moved = x != loop.pointer_x || y != loop.pointer_y;
  loop.pointer_x = x;
  loop.pointer_y = y;
  if (loop.menu < 0 || !moved) return;
  if (loop.pointer_drag) {
    parts.menus.menu_key(&loop.menu, &loop.menu_item, kPointerDragKey, x, y);
  } else if (!parts.capture.active()) {
    parts.menus.menu_select_under_pointer(loop.menu, x, y, &loop.menu_item);
  }
}

// With debug on, each gate the player's own bike passes makes a line:
// where the bike is and how fast it goes.
void log_player_progress(App& a, LoopContext& context, const LoopParts& parts) {
  const int slot = a.loop.watched_slot;
  if (a.debug_level <= 0 || !parts.sim.slot_is_live(slot) || !parts.sim.slot_has_bike(slot)) return;
  const RiderReadout r = parts.sim.rider_readout(slot);
  if (r.gates_passed == context.player_gates) return;
  context.player_gates = r.gates_passed;
  tarn_log("Player: %d gates at step %d, x %.1f y %.1f z %.1f, %.1f mph\n", r.gates_passed, parts.sim.step_count(),
           r.position[0], r.position[1], r.position[2], r.speed_mph);
}

// Hands the action sums to the watched bike, or to the camera when the
// player only watches.
void apply_controls(App& a, const LoopParts& parts, const double sums[kActionCount], SitToggle& sit) {
  LoopState& loop = a.loop;
  int slot = loop.watched_slot;
  if (parts.sim.slot_is_live(slot) && parts.sim.slot_has_bike(slot)) {
    if (parts.sim.time_trial_running() && time_trial_abort_setting() && sums[BackUpAction] > 0.5) {
      parts.sim.restart_time_trial();
    }
    parts.sim.set_rider_input(slot, rider_controls(sums, control_options(), sit, parts.sim.clutch_engagement(slot)));
  } else if (loop.view == OrbitCamera) {
    parts.sim.orbit_camera_step(sums);
  } else if (loop.view == TrackCamera) {
    parts.sim.track_camera_step(sums);
  }
}

}  // namespace

double engine_base_volume(bool paused, ViewMode view, bool menu_open, bool watched_live) {
  if (paused || view == EditorView) return 0;
  if (!menu_open) return 1;
  return watched_live ? 0 : 0.25;
}

void run_one_step(App& a, LoopContext& context) {
  const LoopParts& parts = *context.parts;
  LoopState& loop = a.loop;
  ControlState* controls = a.controls;
  loop.simulated_time += kStep;
  // The step stands for a moment behind the present by what is still to be
  // simulated; it takes the events stamped up to then. A locked frame rate
  // is not tied to the real clock (a slow machine simulates the frame's
  // steps later, and each takes longer): every step takes all that has
  // come, so the frame's first step has the keys of the frame before, and a
  // scripted race plays the same on any machine.
  double now = context.clock->now(context.clock->context);
  double moment = now - (loop.target_time - loop.simulated_time);
  const bool locked = a.options.lock_fps > 0 && !parts.net.connected();

  sync_controls_from_bindings(controls);
  InputEvent event;
  while (read_event(moment, locked || moment >= now, &event)) dispatch_event(loop, a.options, parts, controls, event);
  if (parts.capture.active()) parts.capture.watch_axes();
  for (int i = 0; i < kPlayerControlCount; ++i) {
    ControlState& c = controls[i];
    if (c.axis) c.value = axis_value(read_axis(c.axis), c.low, c.high);
  }
  double sums[kActionCount];
  sum_actions(controls, sums);

  bool connected = parts.net.connected();
  bool live = parts.sim.slot_is_live(loop.watched_slot);
  if (loop.menu >= 0 && live && !connected) return;  // the ride is frozen under a menu
  if (loop.view == EditorView) {
    parts.editor.step();
    if (!connected) return;
    loop.paused = false;
  } else {
    if (loop.menu < 0 && loop.view != TitleView) apply_controls(a, parts, sums, context.sit);
    if (connected) loop.paused = false;
  }
  parts.net.network_step();
  if (!parts.sim.track_loaded()) loop.view = TitleView;
  if (loop.paused || loop.view == TitleView || (connected && !parts.net.first_server_step_arrived())) return;
  parts.sim.frame_step();
  log_player_progress(a, context, parts);
  if (context.audio_recording) {
    size_t bytes = 0;
    if (const uint8_t* samples = tarn_audio().read_back(&bytes)) std::fwrite(samples, 1, bytes, context.audio_recording);
  }
}

void run_frame(App& a, LoopContext& context) {
  const LoopParts& parts = *context.parts;
  LoopState& loop = a.loop;
  // Scripted presses go in as the player's would, through the window's
  // events; the window's news (its close button, a new size, keys, the
  // mouse, the sticks) reaches the event queue before this frame's steps
  // read it.
  if (context.script) play_input_script(*context.script, loop.simulated_time);
  // A menu opened or closed last frame takes this frame's keys again.
  loop.menu_changed = false;
  window_driver().pump_events();
  fix_view_mode(loop, parts);
  render_frame(a, parts);
  update_engine_sounds(loop, parts);

  bool connected = parts.net.connected();
  PacingSettings pacing{connected, a.options.lock_fps, a.options.warp};
  double advance = pace_frame(loop.frames, pacing, *context.clock);
  if (connected) advance = follow_server(advance, parts.net.server_latest_step(), parts.sim.step_count(), parts.sim.race_start_step());
  loop.target_time += advance;
  loop.game_clock += advance;
  read_pointer_for_menu(a, parts);

  while (loop.simulated_time < loop.target_time && !quit_requested()) run_one_step(a, context);
  if (a.options.quit_after > 0 && loop.simulated_time >= a.options.quit_after) request_quit();

  // A finished race is drawn once more, with its results, before the next
  // one starts; the new race may watch another slot (the riders moved one
  // place on).
  if (a.options.warp && parts.sim.track_loaded() && parts.sim.leader_finished()) {
    if (loop.warp_results_drawn) {
      loop.watched_slot = parts.sim.rotate_lineup();
      loop.warp_results_drawn = false;
    } else {
      loop.warp_results_drawn = true;
    }
  }
  if (loop.view != TitleView) parts.draw.terrain_update(kTerrainWorkBudget);
  // The message lines take the game clock and the line limit of the
  // settings; over the title no line expires.
  set_message_line_limit(message_lines_setting());
  set_message_clock(loop.game_clock);
  if (loop.view != TitleView) expire_message_lines(loop.game_clock);
}

void run_main_loop(App& a, FILE* audio_recording, InputScript* script) {
  LoopContext context{&game_loop_parts(), &platform_pacing_clock(), audio_recording, SitToggle()};
  context.script = script;
  while (!quit_requested()) run_frame(a, context);
  if (a.debug_level > 0) tarn_log("Left the main loop\n");
}
