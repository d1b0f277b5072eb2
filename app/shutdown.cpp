#include "app/shutdown.h"

#include "app/configured_settings.h"
#include "app/loop_parts.h"
#include "bike/physics_world.h"
#include "config/binding_capture.h"
#include "session/session.h"
#include "session/session_setup.h"
#include "session/session_sound.h"
#include "net/client.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/input_devices.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "platform/window.h"

int shutdown_sequence(App& a, FILE* audio_recording) {
  // The session's last progress texts go to the log only: no loading
  // screen flashes up on the way out.
  set_progress_screen(nullptr);
  if (server_connected()) send_disconnect();
  save_race_records(current_session());
  free_session(current_session());
  physics_world_destroy(physics_world());
  // Every open axis goes before its device, and the devices before the
  // window.
  close_control_axes();
  for (AxisHandle*& axis : a.pointer_axes) {
    close_axis(axis);
    axis = nullptr;
  }
  stop_input();
  release_slot_sounds(current_session());
  if (tarn_audio_open()) tarn_stop_audio();
  if (audio_recording) std::fclose(audio_recording);
  // The shader programs go while their context is still there.
  if (window_driver().exists()) game_loop_parts().draw.shut_down();
  window_driver().destroy();
  if (!save_configuration()) tarn_log("Can't write the configuration\n");
  tarn_log(nullptr);
  close_socket_library();
  tarn_sleep(1);
  return 0;
}
