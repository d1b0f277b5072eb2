// Dressing a bike: model variants named after the chosen texture, the
// fall-backs to the model's own files, the plate's colours from the bike
// texture's info and its number cut to what fits, all through the asset
// table by name (no GL).
#include "bike/bike_visuals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "bike/bike.h"
#include "platform/messages.h"
#include "tests/bike/bike_fixture.h"

namespace {

TEST(ModelVariant, NamedAfterTheTextureBetweenItsFirstTwoDashes) {
  struct Case {
    const char* model;
    const char* texture;
    const char* variant;
  } const cases[] = {
      {"@crf450v2013_frame.jm", "@crf450v2013-team-red.png", "@crf450v2013_frame-team.jm"},
      {"@crf450v2013_frame.jm", "@paint/crf450v2013-team-red.png", "@crf450v2013_frame-team.jm"},
      {"@cr125_swingarm.jm", "@cr125-a-b-c.png", "@cr125_swingarm-a.jm"},
      // A single '-' (the roster's "-alt1") keeps the plain models.
      {"@crf250_frame.jm", "@crf250-alt1.png", ""},
      {"@crf250_frame.jm", "", ""},
      // Dashes in the folder do not count.
      {"@crf250_frame.jm", "@my-own-paint/crf250.png", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(model_variant(c.model, c.texture), c.variant) << c.texture;
}

TEST(PlateColours, FromTheInfoTextClampedAndOnlyWhenWhole) {
  struct Case {
    const char* info;
    uint8_t background[3], digits[3];
  } const cases[] = {
      {"", {255, 255, 255}, {0, 0, 0}},
      {"[numberforeground:2,0.5,-1]", {255, 255, 255}, {255, 127, 0}},
      {"[mip_max_alpha]\n[numberbackground:0.1,0.25,0.75]", {25, 63, 191}, {0, 0, 0}},
      {"[numberbackground:0,0,0][numberforeground:1,1,1]", {0, 0, 0}, {255, 255, 255}},
      // A number that is not one, or too few, leave the colour alone.
      {"[numberforeground:nan,0,0]", {255, 255, 255}, {0, 0, 0}},
      {"[numberforeground:inf,1,1]", {255, 255, 255}, {0, 0, 0}},
      {"[numberbackground:0.5,0.5]", {255, 255, 255}, {0, 0, 0}},
      {"[numberbackground:", {255, 255, 255}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    uint8_t bg[3] = {255, 255, 255}, fg[3] = {0, 0, 0};
    plate_colours_from_info(c.info, bg, fg);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(bg[k], c.background[k]) << c.info;
      EXPECT_EQ(fg[k], c.digits[k]) << c.info;
    }
  }
}

// The renderer's side, faked: info texts by texture name, and plates
// remembered with what they were made from.
std::map<std::string, std::string> g_infos;
struct Made {
  std::string number;
  uint8_t digits[3], background[3];
};
std::map<TextureId, Made> g_plates;
TextureId g_next_plate = 1000;
const char* fake_info(TextureId id) {
  auto it = g_infos.find(asset_texture_name(id));
  return it == g_infos.end() ? "" : it->second.c_str();
}
bool no_maps() { return false; }
TextureId fake_plate(const char* number, const uint8_t digits[3], const uint8_t background[3]) {
  Made m{number, {digits[0], digits[1], digits[2]}, {background[0], background[1], background[2]}};
  g_plates[++g_next_plate] = m;
  return g_next_plate;
}
void fake_destroy(TextureId id) { g_plates.erase(id); }
const BikeVisualOps kFake = {fake_info, no_maps, fake_plate, fake_destroy};

class BikeDressing : public BikeWorld {
 protected:
  void SetUp() override {
    BikeWorld::SetUp();
    asset_cache_clear();
    set_bike_visual_ops(&kFake);
    g_infos.clear();
    clear_messages();
  }
  void TearDown() override {
    BikeWorld::TearDown();
    set_bike_visual_ops(nullptr);
    asset_cache_clear();
    EXPECT_TRUE(g_plates.empty()) << "every plate goes with its bike";
  }
  std::string name_of(ModelId id) { return asset_model_name(id); }
  std::string texture_of(TextureId id) { return asset_texture_name(id); }
  bool warned(const std::string& text) {
    for (const std::string& m : recent_messages())
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(BikeDressing, TheChosenLooksOrTheModelsOwn) {
  sandbox.write_data("crf250-alt1.png", "x");
  sandbox.rescan();
  Bike& b = make("crf250(2008)");
  assembleBikeVisuals(b, "21", "@crf250-alt1.png", "@wheels-alt1.png", nullptr, "@no-such-helmet.png");
  const BikeVisuals& v = b.visuals;
  EXPECT_EQ(texture_of(v.bike.base), "@crf250-alt1.png");
  EXPECT_EQ(name_of(v.frame), "@crf250_frame.jm") << "a single '-' keeps the plain models";
  EXPECT_EQ(texture_of(v.wheels.base), "@wheels-alt1.png");
  EXPECT_EQ(texture_of(v.body_texture.base), "@rider_body.png") << "none chosen: the model's own";
  EXPECT_EQ(texture_of(v.head_texture.base), "@rider_head.png") << "a missing helmet: the model's own";
  EXPECT_EQ(name_of(v.head), "@rider_head.jm");
}

TEST_F(BikeDressing, AVariantTextureBringsItsOwnPartsAndAMissingOneFallsBackWhole) {
  // A paint scheme with its own frame and fork (found in the texture's
  // folder), but no swingarm: that part has none.
  sandbox.write_data("paint/crf450v2013-team-red.png", "x");
  sandbox.write_data("paint/crf450v2013_frame-team.jm", "x");
  sandbox.write_data("crf450v2013_fork_upper-team.jm", "x");
  sandbox.rescan();
  Bike& b = make("crf450(2013)");
  assembleBikeVisuals(b, "1", "@paint/crf450v2013-team-red.png", nullptr, nullptr, nullptr);
  EXPECT_EQ(name_of(b.visuals.frame), "@paint/crf450v2013_frame-team.jm");
  EXPECT_EQ(name_of(b.visuals.fork_upper), "@crf450v2013_fork_upper-team.jm");
  EXPECT_EQ(b.visuals.swingarm, 0u);
  EXPECT_TRUE(warned("Warning: Can't load @crf450v2013_swingarm-team.jm or @paint/crf450v2013_swingarm-team.jm"));
  EXPECT_EQ(texture_of(b.visuals.bike.base), "@paint/crf450v2013-team-red.png") << "the frame loaded: no fall-back";

  // Without the frame variant the whole bike takes the model's own look.
  clear_messages();
  Bike& c = make("crf450(2013)");
  assembleBikeVisuals(c, "1", "@crf450v2013-other-red.png", nullptr, nullptr, nullptr);
  EXPECT_EQ(texture_of(c.visuals.bike.base), "@crf450v2013.png");
  EXPECT_EQ(name_of(c.visuals.frame), "@crf450v2013_frame.jm");
  EXPECT_EQ(name_of(c.visuals.swingarm), "@crf450v2013_swingarm.jm");
}

TEST_F(BikeDressing, AMissingPlateModelDoesNotChangeTheLook) {
  // A row whose front plate is gone: only that part is missing.
  sandbox.write_data("crf250-alt2.png", "x");
  sandbox.rescan();
  Bike& b = make("crf250(2008)");
  b.info.front_plate_model = "@no_such_front_plate.jm";
  assembleBikeVisuals(b, "5", "@crf250-alt2.png", nullptr, nullptr, nullptr);
  EXPECT_EQ(b.visuals.front_plate, 0u);
  EXPECT_TRUE(warned("Warning: Can't load @no_such_front_plate.jm"));
  EXPECT_EQ(texture_of(b.visuals.bike.base), "@crf250-alt2.png");
}

TEST_F(BikeDressing, TheFiftiesWearTheirOwnSmallerPartsOfTheMatching125) {
  Bike& fifty = make("rs50cr");
  assembleBikeVisuals(fifty, "50", nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(name_of(fifty.visuals.frame), "@cr125_frame-mini.jm");
  EXPECT_EQ(texture_of(fifty.visuals.bike.base), "@cr125.png");
  Bike& one25 = make("cr125");
  assembleBikeVisuals(one25, "125", nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(name_of(one25.visuals.frame), "@cr125_frame.jm");
}

TEST_F(BikeDressing, ThePlateShowsSevenCharactersInTheInfosColoursAndGoesWithTheBike) {
  g_infos["@yz125.png"] = "[numberbackground:0,0,1][numberforeground:1,1,1]";
  Bike& b = make("yz125");
  assembleBikeVisuals(b, "123456789", nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(g_plates.count(b.visuals.plate), 1u);
  const Made& m = g_plates[b.visuals.plate];
  EXPECT_EQ(m.number, "1234567");
  EXPECT_EQ(m.background[2], 255);
  EXPECT_EQ(m.background[0], 0);
  EXPECT_EQ(m.digits[0], 255);
  // Dressed again, the old plate goes; the bike's end takes the new one.
  const TextureId first = b.visuals.plate;
  assembleBikeVisuals(b, "8", nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(g_plates.count(first), 0u);
  EXPECT_EQ(g_plates.size(), 1u);
  EXPECT_EQ(g_plates.begin()->second.number, "8");
  // A bike without an info text has white plates with black digits.
  Bike& plain = make("kx125");
  assembleBikeVisuals(plain, "", nullptr, nullptr, nullptr, nullptr);
  const Made& p = g_plates[plain.visuals.plate];
  EXPECT_EQ(p.background[1], 255);
  EXPECT_EQ(p.digits[1], 0);
}

}  // namespace
