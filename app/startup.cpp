#include <cstdio>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/configured_settings.h"
#include "app/cpu_features.h"
#include "app/data_check.h"
#include "app/data_digests.h"
#include "app/game_menu_host.h"
#include "app/input_script.h"
#include "app/kiwiridge.h"
#include "app/loop_parts.h"
#include "app/main_loop.h"
#include "app/series_actions.h"
#include "app/session_requests.h"
#include "app/shutdown.h"
#include "app/track_list.h"
#include "bike/physics_world.h"
#include "config/bike_setup.h"
#include "config/binding_capture.h"
#include "config/graphics_params.h"
#include "config/settings.h"
#include "session/session.h"
#include "session/session_setup.h"
#include "demo/demo.h"
#include "files/data_files.h"
#include "net/client.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/fatal.h"
#include "platform/input.h"
#include "platform/input_devices.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "track/terrain.h"
#include "platform/window.h"
#include "track/track.h"

namespace {

constexpr int kDrawablePolls = 162;
constexpr double kDrawablePollSeconds = 1.0 / 16;
constexpr int kRecordingRate = 88320;
constexpr int kRecordingBlock = static_cast<int>(kStep * kRecordingRate);  // 690 samples a step

// Points the log at "lastlog.txt" in the home folder, creating the folder.
void open_log() {
  const char* home = home_folder();
  if (!home) return;
  make_folders_along(home);
  tarn_log("TARN_LOGFILE=%slastlog.txt", home);
}

// Prints the parser's messages; returns the exit status when the program
// must stop here, else -1.
int take_command_line(App& a, int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  CommandLineResult parsed = parse_command_line(args);
  for (const std::string& notice : parsed.notices) std::fputs(notice.c_str(), stderr);
  if (parsed.stop) {
    if (!parsed.error.empty()) std::fputs(parsed.error.c_str(), stderr);
    if (parsed.values.open_home) open_home_folder();
    return parsed.exit_status;
  }
  a.options = parsed.values;
  a.debug_level = a.options.debug_level;
  if (a.options.nommx) {
    if (a.mmx) tarn_log("Ignoring MMX\n");
    a.mmx = false;
  }
  apply_command_line_overrides(a.options);
  return -1;
}

// Polls the window until it can be drawn; false after about ten seconds.
bool wait_until_drawable() {
  int width, height;
  for (int poll = 0; poll < kDrawablePolls; ++poll) {
    window_driver().pump_events();
    if (window_driver().begin_frame(&width, &height)) return true;
    tarn_sleep(kDrawablePollSeconds);
    if (quit_requested()) return false;
  }
  return false;
}

// GL set-up, fonts and pictures, and the first frame. False when the first
// frame cannot be finished.
bool prepare_window(App& a) {
  a.model_shaders = game_loop_parts().draw.set_up(use_shader_programs_setting(), a.options.fugly);
  return window_driver().end_frame();
}

// The loading screen with a progress text, shown at once: the title
// picture, the text on its first row, and the version.
void show_loading_screen(const char* text) {
  int width, height;
  if (!window_driver().begin_frame(&width, &height)) {
    tarn_log("%s\n", text);
    return;
  }
  const DrawingParts& draw = game_loop_parts().draw;
  draw.setup_projection(width, height);
  draw.title_screen(text);
  window_driver().end_frame();
}

}  // namespace

int kiwiridge_main(int argc, char** argv) {
  // --help answers, and a command line that cannot be taken is refused,
  // before anything is looked for or created: neither needs game data, a
  // home folder or a log.
  const CommandLineResult early = parse_command_line(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (early.values.help) {
    std::fputs(command_line_usage().c_str(), stdout);
    return 0;
  }
  if (early.stop && !early.error.empty() && !early.values.open_home) {
    for (const std::string& notice : early.notices) std::fputs(notice.c_str(), stderr);
    std::fputs(early.error.c_str(), stderr);
    return early.exit_status;
  }
  // A script that cannot be played is refused as a bad argument. Its key
  // names are those of the built-in table, known before any device is.
  InputScript script;
  if (!early.values.input_script.empty()) {
    std::string error;
    if (!read_input_script(early.values.input_script, &script, &error)) {
      std::fputs(error.c_str(), stderr);
      return 1;
    }
  }
  App& a = app();
  a = App();
  // Standard input needs no binary mode here: POSIX streams never
  // translate line ends.
  install_quit_signals();

  open_log();
  const int game_data = find_game_data(kDataSetDigest);
  if (game_data < 0) {
    message_box("Problem starting Kiwi Ridge", "Can't find game data\n");
    tarn_log(nullptr);
    return 0;
  }
  tarn_log("Game data in %s\n", data_folder(game_data));
  a.fixed_files_ok = fixed_files_match(kFixedFileDigest);
  set_video_mode_list(window_driver().display_modes());
  a.mmx = cpu_has_mmx();
  if (!a.mmx) tarn_log("This CPU does not have MMX!\n");
  apply_default_stability();
  load_configuration();

  int status = take_command_line(a, argc, argv);
  if (status >= 0) return status;
  CommandLine& o = a.options;
  if (o.connect) o.track.clear();  // the server chooses the track
  terrain_options().vertex_arrays = !o.novertexarrays;
  terrain_options().packed_integer = a.mmx;

  const std::vector<std::string>& names = data_file_names();
  track_list() = build_track_list(names, a.debug_level);
  if (track_list().empty()) {
    std::fputs("No tracks found\n", stderr);
    return 1;
  }
  demo_list() = build_demo_list(names, a.debug_level);
  // The loader titles a track as the chooser lists it.
  track_set_title_lookup(listed_track_title);
  track_set_debug_level(a.debug_level);
  load_series_list(a.debug_level);
  std::string track = o.track.empty() ? configured_track() : o.track;
  select_track_in_chooser(track.c_str());

  bool windowed = windowed_mode();
  int width = configured_width(), height = configured_height();
  if (!windowed) fullscreen_size(&width, &height);
  WindowRequest window{"Kiwi Ridge", width, height, !windowed, o.colour_bits, o.depth_bits};
  if (!window_driver().create(window)) return 1;
  // The devices come with the window.
  start_input();

  // Audio that does not start leaves the game silent: the driver has
  // logged why, and the game says it goes on without.
  FILE* audio_recording = nullptr;
  if (!o.record_audio.empty()) {
    audio_recording = std::fopen(o.record_audio.c_str(), "wb");
    if (!audio_recording) {
      tarn_log("Can't open %s for the audio recording\n", o.record_audio.c_str());
    } else if (!tarn_start_recording_audio(kRecordingRate, kRecordingBlock)) {
      tarn_log("Running without sound\n");
    }
  } else if (!o.nosound) {
    if (!tarn_start_sound_card()) tarn_log("Running without sound\n");
  }
  set_out_of_memory_hooks(tarn_stop_audio, window_driver().destroy);

  // Without a display the loop runs without drawing.
  a.have_window = window_driver().exists();
  bool ready = true;
  if (a.have_window) ready = wait_until_drawable() && prepare_window(a);
  if (a.have_window && ready) set_progress_screen(show_loading_screen);

  if (ready) {
    a.pointer_axes[0] = open_axis("cursor-x");
    a.pointer_axes[1] = open_axis("cursor-y");
    bind_controls();
    bind_menu_keys();
    install_game_menu_host();
    if (!physics_world_create(physics_world())) tarn_log("Can't start the physics world\n");

    std::string track_to_load = o.track;
    set_accurate_skip(o.accurate_skip);
    if (o.has_file) {
      std::string demo_track;
      if (open_demo_for_playback(o.file.c_str(), &demo_track)) track_to_load = demo_track;
    }
    empty_slots(current_session(), !o.has_file);
    if (o.race) {
      // The race the New Race menu would start, on the track asked for.
      new_race_slots(slot_table());
      std::string race_track = o.track.empty() ? configured_track() : o.track;
      if (session_setup(current_session(), new_race_request(o, race_track))) a.loop.watched_slot = current_session().watched_slot;
    } else if (!track_to_load.empty()) {
      session_setup(current_session(), start_up_request(o, track_to_load, o.has_file));
      a.loop.watched_slot = current_session().watched_slot;
    }
    if (o.connect) connect_to_server(o.server.c_str(), o.password.c_str());

    LoopState& loop = a.loop;
    loop.view = RiderView;
    // The main menu opens at start, except on a server or a race of
    // one's own, where the ride is what is wanted.
    loop.menu = o.connect || o.race ? -1 : 0;
    loop.frames.previous = tarn_seconds();
    run_main_loop(a, audio_recording, o.input_script.empty() ? nullptr : &script);
  }
  return shutdown_sequence(a, audio_recording);
}
