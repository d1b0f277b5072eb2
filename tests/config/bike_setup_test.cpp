/*
 * Checks the bike setup items: how a Stability value fills the advanced items from a table, how
 * setup lines pass through the configuration file and through separate setup files, how item
 * values turn into the values handed to the bike, and how texture file names become appearance
 * choices. The tests read numbers back by key through the helper here and compare whole written
 * texts to catch any change.
 */
#include "config/bike_setup.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/config/config_fixture.h"

namespace {

// Reads an item's number by key; the key must name a setup item, as the found item is used without
// a check.
double number(const char* key) { return find_setup_item(key)->number; }

TEST_F(ConfigTest, StabilityInterpolatesBetweenTheTablesColumns) {
  // At 50, each blended item lies between its neighbouring columns; for example, roll_limit_angle
  // is 42.5 here against 35 at Stability 100.
  apply_stability(50);
  EXPECT_DOUBLE_EQ(number("roll_damping"), 65);
  EXPECT_DOUBLE_EQ(number("roll_limit_angle"), 42.5);
  EXPECT_DOUBLE_EQ(number("roll_limit_factor"), 21);
  apply_stability(100);
  EXPECT_DOUBLE_EQ(number("direct_steering"), 0);
  // direct_steering stays 1 up to 79.9 and is 0 at 100, so it is not blended linearly the way the
  // items above are.
  for (double s : {0.0, 20.0, 79.0, 79.9}) {
    apply_stability(s);
    EXPECT_DOUBLE_EQ(number("direct_steering"), 1) << s;
  }
  // restricted_lock is 45 in the first column and 5 in the last.
  apply_stability(0);
  EXPECT_DOUBLE_EQ(number("restricted_lock"), 45);
  apply_stability(1e9);  // past the end: the last column
  EXPECT_DOUBLE_EQ(number("restricted_lock"), 5);
}

TEST_F(ConfigTest, AStabilityLineSetsTheAdvancedItemsAndLaterLinesOverrideThem) {
  // The order of lines matters: stability fills every advanced item, then roll_damping replaces
  // one of them, while roll_limit_angle keeps its Stability value.
  read_text("stability=50\nroll_damping=12\n");
  EXPECT_DOUBLE_EQ(number("roll_limit_angle"), 42.5);
  EXPECT_DOUBLE_EQ(number("roll_damping"), 12);
}

TEST_F(ConfigTest, SetupLinesRoundTripThroughTheConfiguration) {
  read_text("bike=kx250f\nname=Kim Track\nnumber=42\nstability=40\nfront_brake=Normal\nstop_wheelies=Front Only\n"
            "rear_sprocket_adjustment=9\nfork_spring_rate_adjustment=75\nrider_mass_distribution=0.45\n");
  // The bike line gives a model name without a year and is read as the model with its year; the
  // sprocket value 9 is pulled to the top of its range.
  EXPECT_STREQ(chosen_text(*find_setup_item("bike")), "kx250f(2008)") << "an old name finds its model";
  EXPECT_DOUBLE_EQ(number("rear_sprocket_adjustment"), 2) << "clamped into -2..2";
  // The written text must survive restoring the defaults and reading the configuration back,
  // unchanged byte for byte.
  std::string first = written();
  setup_defaults();
  read_configuration();
  EXPECT_EQ(written(), first);
  SetupValues v = setup_values();
  EXPECT_EQ(v.bike, "kx250f(2008)");
  EXPECT_EQ(v.name, "Kim Track");
  EXPECT_EQ(v.number, "42");
  // front_brake Normal turns antilock off, and stop_wheelies Front Only sets the brake flag but
  // not the throttle one.
  EXPECT_FALSE(v.front_antilock);
  EXPECT_FALSE(v.stop_wheelies_throttle);
  EXPECT_TRUE(v.stop_wheelies_brake);
  // The spring rate setting 75 reaches the bike as 0.75.
  EXPECT_DOUBLE_EQ(v.fork_spring_rate, 0.75);
  EXPECT_DOUBLE_EQ(v.rider_mass_distribution, 0.45);
}

// Every setup item moved off its default (numbers to a point of their
// step grid, choices to their last entry, texts to their longest) comes
// back the same through the configuration file and through a setup file.
TEST_F(ConfigTest, EverySetupItemRoundTripsThroughBothFiles) {
  // Four empty texture files give the appearance lists a choice past their first, which the choice
  // check below needs.
  for (const char* texture : {"rider_body-red.png", "rider_head-blue.png", "rm125-white.png", "wheels-gold.png"})
    sandbox.write_data(texture, "");
  sandbox.rescan();
  read_text("bike=rm125\n");  // the graphics list for its prefix
  build_appearance_lists();
  std::vector<SettingItem>& items = setup_items();
  for (SettingItem& it : items) {
    // The bike is left at rm125, so the bike texture list built for its prefix stays the one set
    // up here.
    if (std::string(it.key) == "bike") continue;
    switch (it.kind) {
      case SettingKind::Number: {
        // Picks a grid point past the minimum: for example, minimum 0, maximum 100 and step 1 give
        // 100 steps and a value of 0 + floor(38) = 38.
        const double steps = std::floor((it.maximum - it.minimum) / it.step);
        set_number(it, it.minimum + std::floor(steps * 0.37 + 1) * it.step);
        break;
      }
      case SettingKind::Choice:
        ASSERT_GT(it.choices.size(), 1u) << it.key;
        it.chosen = int(it.choices.size()) - 1;
        break;
      case SettingKind::Text:
        // Texts are filled to their full length with one letter, so any cut on reading or writing
        // would show.
        it.text = std::string(size_t(it.max_length), 'k');
        break;
      default:
        FAIL() << it.key;
    }
  }
  // A copy taken before the round trips, to compare against after each reload.
  const std::vector<SettingItem> wanted = items;
  auto same_as_wanted = [&](const char* how) {
    for (size_t k = 0; k < items.size(); ++k) {
      SCOPED_TRACE(std::string(how) + " " + items[k].key);
      EXPECT_DOUBLE_EQ(items[k].number, wanted[k].number);
      // Choices are compared by their text, not their index.
      EXPECT_STREQ(chosen_text(items[k]), chosen_text(wanted[k]));
      EXPECT_EQ(items[k].text, wanted[k].text);
    }
  };
  const std::string file = written();
  // First round trip, through the configuration file; its text must also come back unchanged.
  setup_defaults();
  read_configuration();
  same_as_wanted("configuration");
  EXPECT_EQ(written(), file);

  // Second round trip, through a setup file read over the defaults with the default Stability
  // applied, so an item the file did not restore would show its default.
  ASSERT_TRUE(write_setup_file("@setups/all"));
  setup_defaults();
  apply_default_stability();
  std::vector<std::string> problems;
  ASSERT_TRUE(read_setup_file("@setups/all", &problems));
  EXPECT_TRUE(problems.empty()) << problems.front();
  same_as_wanted("setup file");
}

TEST_F(ConfigTest, SetupValuesAreInTheBikesUnits) {
  struct Case {
    double setting, factor;
  } dampings[] = {{0, 0.5}, {50, 1}, {100, 2}};
  for (const Case& c : dampings) {
    find_setup_item("fork_compression_adjustment")->number = c.setting;
    EXPECT_DOUBLE_EQ(setup_values().fork_compression, c.factor) << c.setting;
  }
  // max_dab_speed 30 reaches the bike as 44, and roll_limit_angle turns degrees into radians, so
  // 90 gives pi/2.
  find_setup_item("max_dab_speed")->number = 30;
  EXPECT_DOUBLE_EQ(setup_values().max_dab_speed, 44);
  find_setup_item("roll_limit_angle")->number = 90;
  EXPECT_DOUBLE_EQ(setup_values().roll_limit_angle, M_PI / 2);
}

TEST_F(ConfigTest, AppearanceListsComeFromTheTextureFiles) {
  // The _norm and _spec files and the names outside each prefix give no entries; a .scram file is
  // listed without that ending, behind an @ and with its folder kept.
  std::vector<std::string> names = {"rider_body-red.png", "rider_body-red_norm.png", "textures/rider_body-blue.png.scram",
                                    "wheels-gold.png.scram", "wheels-gold_spec.png.scram", "rider_head-x.ppm",
                                    "other/rider_body.png"};
  AppearanceList gear = build_appearance_list(names, "rider_body-");
  // default comes first with an empty texture, and the others follow the order of the names.
  EXPECT_EQ(gear.texts, (std::vector<std::string>{"default", "red", "blue"}));
  EXPECT_EQ(gear.textures, (std::vector<std::string>{"", "@rider_body-red.png", "@textures/rider_body-blue.png"}));
  AppearanceList wheels = build_appearance_list(names, "wheels-");
  EXPECT_EQ(wheels.texts, (std::vector<std::string>{"default", "gold"}));
  EXPECT_EQ(wheels.textures[1], "@wheels-gold.png") << "the data files find the enciphered file";
}

TEST_F(ConfigTest, ASetupFileWithBadLinesChangesNothingAndSaysWhy) {
  // Three of the four lines are bad: an unknown key, a front_brake value that is not one of its
  // choices, and a line with no equals sign.
  sandbox.write_home("setups/bad", "roll_damping=30\nno_such_key=1\nfront_brake=Sticky\nlevelling\n");
  std::vector<std::string> problems;
  EXPECT_FALSE(read_setup_file("@setups/bad", &problems));
  EXPECT_EQ(problems.size(), 3u);
  // roll_damping keeps its earlier value, so the good first line was not applied either.
  EXPECT_DOUBLE_EQ(number("roll_damping"), 80) << "not applied half";

  // An out-of-range value is clamped and reported, yet the file still counts as read.
  sandbox.write_home("setups/wide", "roll_damping=300\nbike=rm125\n");
  problems.clear();
  EXPECT_TRUE(read_setup_file("@setups/wide", &problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("roll_damping 300 clamped to 100"), std::string::npos) << problems[0];
  EXPECT_DOUBLE_EQ(number("roll_damping"), 100);
  EXPECT_STREQ(chosen_text(*find_setup_item("bike")), "rm125");

  // A written setup file reads back to the clamped value even with no problem list given, and a
  // missing file reads as a failure.
  EXPECT_TRUE(write_setup_file("@setups/mine"));
  setup_defaults();
  EXPECT_TRUE(read_setup_file("@setups/mine", nullptr));
  EXPECT_DOUBLE_EQ(number("roll_damping"), 100);
  EXPECT_FALSE(read_setup_file("@setups/missing", &problems));
}

}  // namespace
