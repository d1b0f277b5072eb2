// The settings the loop reads each frame and step are typed copies: they
// follow every change of the tables, and reading them looks nothing up by
// key (a look-up would move the settings' revision).
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/configured_settings.h"
#include "config/bike_setup.h"
#include "config/config_file.h"
#include "config/configuration.h"

namespace {

class LoopSettingsTest : public ::testing::Test {
 protected:
  // Defaults before and after each test, the bike's setup items as well, so a changed item cannot
  // leak into the next test.
  void SetUp() override { settings_defaults(); }
  void TearDown() override {
    settings_defaults();
    setup_defaults();
  }
};

// Each case changes an item through its table after the copies were taken, then reads the typed
// copy: out-of-range values arrive clamped (message_lines -4 is 0, map_scale 100 is 8), and
// sticky_dab shows up as toggle_sit.
TEST_F(LoopSettingsTest, EachCopyFollowsAChangeOfItsItem) {
  struct Case {
    const char* what;
    void (*change)();
    bool (*seen)();
  } cases[] = {
      {"fov", [] { find_setting("fov")->number = 75; }, [] { return field_of_view_setting() == 75; }},
      {"volume", [] { find_setting("volume")->number = 3; }, [] { return volume_setting() == 3; }},
      {"message_lines", [] { find_setting("message_lines")->integer = -4; },
       [] { return message_lines_setting() == 0; }},
      {"map_scale", [] { find_setting("map_scale")->number = 100; }, [] { return map_scale_setting() == 8; }},
      {"draw_ping", [] { find_setting("draw_ping")->integer = 0; }, [] { return !draw_ping_setting(); }},
      {"hide_rider", [] { choose_entry(*find_setting("hide_rider"), "Yes"); }, [] { return hide_rider_setting(); }},
      {"video_mode", [] { choose_entry(*find_setting("video_mode"), "Windowed"); }, [] { return windowed_mode(); }},
      {"reverse_steering", [] { choose_entry(*find_setup_item("reverse_steering"), "No"); },
       [] { return !control_options().reverse_steering; }},
      {"sticky_dab", [] { choose_entry(*find_setup_item("sticky_dab"), "Yes"); },
       [] { return control_options().toggle_sit; }},
      {"the defaults again", [] { settings_defaults(); }, [] { return field_of_view_setting() == 110; }},
  };
  for (const Case& c : cases) {
    loop_settings();  // copied before the change, as in a running game
    c.change();
    EXPECT_TRUE(c.seen()) << c.what;
  }
}

TEST_F(LoopSettingsTest, ABindingIsReadFromItsItem) {
  loop_settings();
  // The binding is changed after loop_settings ran, so the sync must read the binding item itself
  // rather than a copy taken earlier.
  control_binding(ThrottleControl).key_code = 0x1234;
  ControlState controls[kPlayerControlCount];
  sync_controls_from_bindings(controls);
  EXPECT_EQ(controls[ThrottleControl].key_code, 0x1234);
}

// Three frames of every getter and a controls sync must leave settings_revision where
// loop_settings left it.
TEST_F(LoopSettingsTest, AFrameReadsThemWithoutALookUp) {
  loop_settings();
  const unsigned before = settings_revision();
  ControlState controls[kPlayerControlCount];
  for (int frame = 0; frame < 3; ++frame) {
    field_of_view_setting();
    volume_setting();
    competitor_volume_setting();
    message_lines_setting();
    draw_fps_setting();
    lean_indicator_setting();
    control_options();
    sync_controls_from_bindings(controls);
  }
  EXPECT_EQ(settings_revision(), before);
}

}  // namespace
