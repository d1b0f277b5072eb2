// Every texture and model the shipped tracks name is in the data set and
// loads through the caches with no warning, no refusal and no error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "assets/asset_state.h"
#include "assets/model_cache.h"
#include "assets/texture_cache.h"
#include "platform/messages.h"
#include "shapes/shape.h"
#include "tests/support/test_env.h"
#include "track/track.h"
#include "track/track_assets.h"

namespace fs = std::filesystem;

namespace {

// The caches behind the track library, without GL: every texture read
// counts as loaded (the null device makes no ids, so one is made up here).
std::vector<std::string> g_textures, g_missing_textures, g_models, g_missing_models;

unsigned record_texture(const char* name) {
  if (!name || !*name) return 0;
  if (const TextureEntry* e = texture_get_entry(name)) {
    g_textures.push_back(e->name);
    return static_cast<unsigned>(g_textures.size());
  }
  g_missing_textures.push_back(name);
  return 0;
}
const char* texture_name_of(unsigned id) { return id && id <= g_textures.size() ? g_textures[id - 1].c_str() : ""; }
unsigned long no_memory() { return 0; }
void anim_start(unsigned, double) {}
void anim_stop(unsigned) {}
unsigned record_model(const char* name) {
  const Model* m = name && *name ? model_get(name) : nullptr;
  (m ? g_models : g_missing_models).push_back(name ? name : "");
  return m ? m->id : 0;
}
const char* model_name_of(unsigned id) {
  const Model* m = model_by_id(id);
  return m ? m->name.c_str() : "";
}
void clear_all() {
  texture_cache_clear();
  model_cache_clear();
}
const AssetOps kRecording = {record_texture, texture_name_of, no_memory, anim_start, anim_stop,
                             record_model,   model_name_of,   clear_all};

bool is_probe(const std::string& name) {
  // Normal and specular maps are looked for under several names; most are
  // absent by design.
  for (const char* tag : {"_norm", "_spec", "_tnorm", "_tspec"})
    if (name.find(tag) != std::string::npos) return true;
  return false;
}

TEST(ShippedAssets, EveryTextureAndModelTheTracksNameLoadsCleanly) {
  DataSandbox box;
  setenv("KR_HOME", KR_GAME_DIR, 1);
  box.rescan();
  shape_cache_clear();
  clear_all();
  set_asset_ops(&kRecording);
  std::vector<std::string> folders;
  for (const auto& entry : fs::directory_iterator(KR_GAME_DIR))
    if (entry.is_directory() && fs::exists(entry.path() / "desc")) folders.push_back(entry.path().filename());
  ASSERT_GE(folders.size(), 2u);
  for (const std::string& folder : folders) {
    g_textures.clear(), g_missing_textures.clear(), g_models.clear(), g_missing_models.clear();
    clear_messages();
    Track t;
    t.folder = folder;
    ASSERT_EQ(track_load(t), 1) << folder;
    for (const std::string& m : recent_messages()) ADD_FAILURE() << folder << ": " << m;
    for (const std::string& n : g_missing_textures)
      if (!is_probe(n)) ADD_FAILURE() << folder << ": texture " << n << " did not load";
    EXPECT_TRUE(g_missing_models.empty()) << folder << ": " << g_missing_models.front();
    // What the track shows: sky, flares, flaggers, trees, banners, statues.
    const std::set<std::string> loaded(g_textures.begin(), g_textures.end());
    for (const char* want : {"@flare-sun.png", "@flagger-start0.png", "@tree-pine.png", "@haybale.png", "@startgate.ppm",
                             "@roost.png"})
      EXPECT_TRUE(loaded.count(want)) << folder << " " << want;
    EXPECT_TRUE(loaded.count("@" + folder + "/sky-env.ppm")) << folder;
    for (int f = 0; f < SkyFaceCount; ++f) EXPECT_NE(t.lighting.sky[f], 0u) << folder << " sky face " << f;
    for (const Statue& s : t.statues) {
      EXPECT_NE(s.model, 0u) << folder << " " << s.model_name;
      EXPECT_NE(s.texture, 0u) << folder << " " << s.texture_name;
    }
    const std::set<std::string> models(g_models.begin(), g_models.end());
    for (const char* want : {"@startgate.jm", "@haybale.jm", "@tuffblock.jm", "@tent.jm"})
      EXPECT_TRUE(models.count(want)) << folder << " " << want;
  }
  // The trees keep their thin parts in the distance.
  EXPECT_NE(texture_get_entry("@tree-kowhai.png")->info.find("[mip_max_alpha]"), std::string::npos);
  // The bale and the block have simpler variants for the distance.
  EXPECT_EQ(model_get("@haybale.jm")->lods.size(), 1u);
  EXPECT_EQ(model_get("@tuffblock.jm")->lods.size(), 1u);
  set_asset_ops(nullptr);
  clear_all();
  unsetenv("KR_HOME");
}

// Lettering on a picture stays inside it: the banner's name runs between
// its poles with cloth to spare each side, and the tent's name along its
// valance leaves blue at both ends. (Too large, they lost their first and
// last letters: "IWI RIDG".)
TEST(ShippedAssets, TheNamesOnTheBannerAndTheTentFitTheirPictures) {
  DataSandbox box;
  setenv("KR_HOME", KR_GAME_DIR, 1);
  box.rescan();
  texture_cache_clear();
  const Image* banner = texture_image_get("@banner.png");
  const Image* tent = texture_image_get("@tent.png");
  ASSERT_TRUE(banner && tent);
  ASSERT_EQ(banner->channels, 4);
  auto pixel = [](const Image* img, int x, int y) { return &img->pixels[(static_cast<size_t>(y) * img->width + x) * img->channels]; };
  // The banner's print is dark grey on white cloth between the poles
  // (x 9 to width - 9) and the two printed stripes (rows 11 and 79).
  auto dark_columns = [&](int x0, int x1) {
    int n = 0;
    for (int y = 12; y < 79; ++y)
      for (int x = x0; x < x1; ++x) n += pixel(banner, x, y)[0] < 128;
    return n;
  };
  EXPECT_EQ(dark_columns(9, 12), 0) << "the name runs into the left pole";
  EXPECT_EQ(dark_columns(banner->width - 12, banner->width - 9), 0) << "the name runs into the right pole";
  EXPECT_GT(dark_columns(12, banner->width - 12), 500) << "no name on the banner";
  // The tent's valance (rows 128 to 176) is blue with the name in white.
  auto white_columns = [&](int x0, int x1) {
    int n = 0;
    for (int y = 132; y < 172; ++y)
      for (int x = x0; x < x1; ++x) n += pixel(tent, x, y)[0] > 160;
    return n;
  };
  EXPECT_EQ(white_columns(0, 4), 0) << "the name is cut at the left";
  EXPECT_EQ(white_columns(tent->width - 4, tent->width), 0) << "the name is cut at the right";
  EXPECT_GT(white_columns(4, tent->width - 4), 500) << "no name on the tent";
  texture_cache_clear();
  unsetenv("KR_HOME");
}

}  // namespace
