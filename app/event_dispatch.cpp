/*
 * Routes one input event through a fixed order: the close button, the analog controls, an active
 * key capture, Esc for the menus, an open menu, then the global keys. LoopState changes in place,
 * and the other parts are reached through LoopParts. next_view and fix_view_mode keep the view in
 * line with what is loaded and watched.
 */
#include "app/event_dispatch.h"

#include <algorithm>

#include "app/configured_settings.h"
#include "platform/window.h"

namespace {

bool is_key_of(const ControlState* controls, Control control, int code) {
  return controls[control].key_code != 0 && controls[control].key_code == code;
}

// Keys acting when no menu is open, in their order of precedence.
void dispatch_global(LoopState& loop, const CommandLine& options, const LoopParts& parts,
                     const ControlState* controls, const InputEvent& event) {
  const int code = event.code;
  const bool press = event.pressed;
  // Chat opens from any view but the editor, even the title screen, and only on a press.
  if (press && is_key_of(controls, ChatControl, code) && loop.view != EditorView) {
    loop.menu = kChatMenu;
    loop.menu_item = 0;
    loop.menu_changed = true;
    return;
  }
  if (loop.view == TitleView) return;
  // The editor sees presses and releases first, and a key it takes goes no further.
  if (loop.view == EditorView && parts.editor.key(code, press)) return;
  if (!press) return;
  if (is_key_of(controls, PauseControl, code)) {
    if (!parts.net.connected()) loop.paused = !loop.paused;
  } else if (is_key_of(controls, StepControl, code)) {
    if (loop.paused) parts.sim.frame_step();
  } else if (code == kTabCharacter) {
    if (loop.view == EditorView) parts.editor.leave();
    loop.view = next_view(loop.view, options.editor);
  } else if (is_key_of(controls, RewindControl, code)) {
    parts.sim.seek_demo(-1);
  } else if (is_key_of(controls, SkipControl, code)) {
    parts.sim.seek_demo(+1);
  } else if (is_key_of(controls, PreviousBikeControl, code) || is_key_of(controls, NextBikeControl, code)) {
    // Another bike may be watched only when the current slot is not live, during warmup, or in spy
    // mode.
    bool allowed = !parts.sim.slot_is_live(loop.watched_slot) || parts.net.warmup() || spy_mode();
    if (allowed) {
      int direction = is_key_of(controls, NextBikeControl, code) ? +1 : -1;
      loop.watched_slot = parts.sim.neighbour_slot(loop.watched_slot, direction);
    }
  } else if (is_key_of(controls, ScreenshotControl, code)) {
    // Saved at the end of the next frame drawn: the last one has been
    // swapped away.
    if (loop.view != EditorView) loop.screenshot_requested = true;
  } else if (code >= kDigitZero && code <= kDigitZero + 9) {
    // Example: digit 5 with three cameras selects camera 2, and digit 0 gives -1.
    parts.sim.select_track_camera(track_camera_for_digit(code - kDigitZero, parts.sim.track_camera_count()));
  }
}

}  // namespace

void dispatch_event(LoopState& loop, const CommandLine& options, const LoopParts& parts,
                    ControlState* controls, const InputEvent& event) {
  const int code = event.code;
  // The close button is never a key to bind, to type into a menu or to
  // steer with: it asks whether to quit, and a second press quits.
  if (code == kCloseEvent) {
    if (!event.pressed) return;
    if (loop.menu == kQuitMenu) {
      parts.menus.window_close();
    } else {
      // An active capture is cancelled so it does not take the keys typed in the quit menu.
      if (parts.capture.active()) parts.capture.cancel();
      loop.menu = kQuitMenu;
      loop.menu_item = 0;
      loop.menu_changed = true;
    }
    return;
  }
  // Done before any menu or capture check, so releasing a control always zeroes it, even if a menu
  // opened while it was held.
  press_analog_key(controls, code, event.pressed);
  if (code == kPointerLeftButton) loop.pointer_drag = event.pressed;
  if (parts.capture.active()) {
    if (!event.pressed) return;
    // Esc cancels the capture instead of being bound. Releases are ignored during capture.
    if (code == kEscKey) {
      parts.capture.cancel();
    } else {
      parts.capture.key(code);
    }
    return;
  }
  if (code == kEscKey && event.pressed) {
    // Esc toggles: a closed menu (-1) opens the main menu 0, and an open one closes.
    loop.menu = loop.menu < 0 ? 0 : -1;
    loop.menu_item = 0;
    loop.menu_changed = true;
    return;
  }
  if (loop.menu >= 0) {
    // No key reaches a menu while menu_changed is set.
    if (!event.pressed || loop.menu_changed) return;
    const int before = loop.menu;
    parts.menus.menu_key(&loop.menu, &loop.menu_item, code, loop.pointer_x, loop.pointer_y);
    if (loop.menu != before) loop.menu_changed = true;
    // A menu action that leaves no track loaded returns to the title view.
    if (!parts.sim.track_loaded()) loop.view = TitleView;
    return;
  }
  dispatch_global(loop, options, parts, controls, event);
}

ViewMode next_view(ViewMode mode, bool editor_enabled) {
  switch (mode) {
    case RiderView: return editor_enabled ? EditorView : OrbitCamera;
    case EditorView: return OrbitCamera;
    case OrbitCamera: return TrackCamera;
    case TrackCamera: return RiderView;
    case TitleView: return TitleView;
  }
  return mode;
}

void fix_view_mode(LoopState& loop, const LoopParts& parts) {
  bool track = parts.sim.track_loaded();
  // The rules run in order and later ones win. A slot without a bike forces TrackCamera, and no
  // track forces TitleView over everything.
  if (loop.view == TitleView && track) loop.view = RiderView;
  if (parts.sim.slot_is_live(loop.watched_slot) && loop.view != EditorView && loop.view != RiderView &&
      loop.view != OrbitCamera) {
    loop.view = RiderView;
  }
  if (loop.view != TitleView && !parts.sim.slot_has_bike(loop.watched_slot)) loop.view = TrackCamera;
  if (!track) loop.view = TitleView;
}

int track_camera_for_digit(int digit, int camera_count) {
  if (digit == 0 || camera_count <= 0) return -1;
  // Digits past the camera count pick the last camera.
  return std::min(digit, camera_count) - 1;
}
