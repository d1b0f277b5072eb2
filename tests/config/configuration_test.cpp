// The configuration record: the library reads and edits the one in use,
// and every look-up or rewrite of the tables moves the settings' revision.
#include "config/configuration.h"

#include <gtest/gtest.h>

#include "config/config_file.h"

namespace {

// The library's own record holds laps 7 before another record is put in use, so the checks can
// tell the two apart.
TEST(Configuration, TheLibraryReadsAndEditsTheRecordInUse) {
  Configuration& own = configuration();
  find_setting("laps")->number = 7;
  Configuration program;
  use_configuration(&program);
  EXPECT_EQ(&configuration(), &program);
  ASSERT_NE(find_setting("laps"), nullptr) << "its tables are built on first use";
  EXPECT_EQ(find_setting("laps")->number, 5) << "at its static value, not the other record's";
  find_setting("laps")->number = 9;
  find_setup_item("reverse_steering")->chosen = 0;
  graphics_params().roost_frequency = 12;
  // Both records hold the same settings table, and the graphics and appearance look-ups land in
  // the record in use.
  EXPECT_EQ(program.settings.size(), own.settings.size());
  EXPECT_EQ(program.graphics.roost_frequency, 12);
  EXPECT_EQ(&appearance_list("rider_texture"), &program.appearance[0]);

  use_configuration(nullptr);
  EXPECT_EQ(&configuration(), &own);
  EXPECT_EQ(find_setting("laps")->number, 7) << "the library's own record was left alone";
  EXPECT_NE(graphics_params().roost_frequency, 12);
  // Back to the defaults, so the 7 does not reach later tests.
  settings_defaults();
}

TEST(Configuration, LookUpsAndRewritesMoveTheRevision) {
  struct Case {
    const char* what;
    void (*act)();
  } cases[] = {
      {"a look-up by key", [] { find_setting("fov"); }},
      {"a setup look-up", [] { find_setup_item("bike"); }},
      {"the whole table", [] { setting_items(); }},
      {"the defaults", [] { settings_defaults(); }},
      {"another record in use", [] { use_configuration(nullptr); }},
      {"a change said", [] { note_settings_changed(); }},
  };
  // Each case is one call, and the revision read before and after it must differ.
  for (const Case& c : cases) {
    const unsigned before = settings_revision();
    c.act();
    EXPECT_NE(settings_revision(), before) << c.what;
  }
  const unsigned before = settings_revision();
  graphics_params();
  configuration();
  EXPECT_EQ(settings_revision(), before) << "reading the record itself is no change";
}

}  // namespace
