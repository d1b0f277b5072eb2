/*
 * Checks the model cache. Models read from the data sandbox are shared by name, reached by id, and
 * given LOD variants found by their name suffix. A variant is picked by distance, bias and scale.
 * A model is released once a whole asset generation passes without it being asked for. Each test
 * starts from an empty cache, an empty message list and a reset generation, and said() searches
 * the recent messages for a phrase.
 */
#include "assets/model_cache.h"

#include <gtest/gtest.h>

#include "assets/asset_state.h"
#include "platform/messages.h"
#include "tests/support/hostile_files.h"
#include "tests/support/test_env.h"

namespace {

// A one-triangle JM1 model: a header with 3 vertices and 1 face, three vertex lines of eight
// numbers, then the face's three indices.
const char kTriangle[] = "JM1 3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 2\n";

bool said(const char* text) {
  for (const std::string& m : recent_messages())
    if (m.find(text) != std::string::npos) return true;
  return false;
}

// Every part passed to the release hook, so a test can count how many parts a release freed.
std::vector<ModelPart*> g_released;
void remember_release(ModelPart& p) { g_released.push_back(&p); }

struct ModelCache : ::testing::Test {
  DataSandbox box;
  // The cache, the messages and the generation are all global, so each test clears them first; the
  // first model read then gets id 1.
  void SetUp() override {
    model_cache_clear();
    clear_messages();
    asset_generation_reset();
  }
  void TearDown() override {
    model_cache_clear();
    // The hook and the debug level are global as well, so they are put back for the tests that
    // follow.
    set_model_release_hook(nullptr);
    asset_set_debug_level(0);
  }
  void write(const std::string& name, const std::string& text) {
    box.write_data(name, text);
    box.rescan();
  }
};

TEST_F(ModelCache, SameNameSameModelAndLetterCaseWarns) {
  write("objects/Bale.jm", kTriangle);
  Model* m = model_get("@objects/Bale.jm");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->id, 1u);
  EXPECT_EQ(model_get("@objects/Bale.jm"), m);
  EXPECT_FALSE(said("case mismatch"));
  EXPECT_EQ(model_get("@objects/bale.JM"), m);
  EXPECT_TRUE(said("Warning: case mismatch on '@objects/bale.JM'"));
  EXPECT_EQ(model_by_id(m->id), m);
  EXPECT_EQ(model_by_id(0), nullptr);
  EXPECT_EQ(model_get("@absent.jm"), nullptr);
}

TEST_F(ModelCache, CompressedModelsAreFoundUnderTheirPlainName) {
  write("z.jm.gz", gzip_of_repeats(kTriangle, sizeof kTriangle - 1));
  Model* m = model_get("@z.jm");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->parts.at(0).face_count, 1);
}

TEST_F(ModelCache, LodVariantsFollowInIncreasingDistance) {
  write("bale.jm", kTriangle);
  write("bale_lod6.jm", kTriangle);
  write("bale_lod5.jm.gz", "not gzip at all");  // listed, but cannot be read: left out
  write("bale_lod3.jm", kTriangle);
  write("bale_lodx.jm", kTriangle);
  write("bale_lod4.png", kTriangle);
  Model* m = model_get("@bale.jm");
  ASSERT_TRUE(m);
  // Only lod3 and lod6 qualify. lodx has no number, lod4 is not a .jm, and lod5 cannot be
  // unzipped. Suffix k gives distance 2^k, so the variants come in the order 8, then 64.
  ASSERT_EQ(m->lods.size(), 2u);
  EXPECT_EQ(m->lods[0]->lod_distance, 8);
  EXPECT_EQ(m->lods[1]->lod_distance, 64);
  EXPECT_EQ(m->lods[1]->name, "@bale_lod6.jm");
  EXPECT_TRUE(model_get("bale.jm") == nullptr || model_get("bale.jm")->lods.empty())
      << "only data-folder names look for variants";
}

TEST_F(ModelCache, ChoosingTheVariantByDistanceBiasAndScale) {
  Model base;
  for (int k : {5, 6}) {
    auto v = std::make_unique<Model>();
    v->lod_distance = static_cast<float>(1 << k);
    base.lods.push_back(std::move(v));
  }
  const Model* lod5 = base.lods[0].get();
  const Model* lod6 = base.lods[1].get();
  // The cases trace the choice. At scale 1, 31.9 still gives the base, while 32 to 63 give lod5
  // and 64 gives lod6. 16 at scale 2 reaches 32 and picks lod5, as do 22 with bias 10 and 0 with
  // bias 32. Scale 0 keeps the base even at 1e9.
  struct Case {
    double distance, bias, scale;
    const Model* want;
  } cases[] = {
      {10, 0, 1, &base}, {31.9, 0, 1, &base}, {32, 0, 1, lod5}, {63, 0, 1, lod5}, {64, 0, 1, lod6},
      {16, 0, 2, lod5},  {22, 10, 1, lod5},   {0, 32, 1, lod5}, {0, 64, 1, lod6}, {1e9, 0, 0, &base},
  };
  for (const Case& c : cases)
    EXPECT_EQ(&model_choose_lod(base, c.distance, c.bias, c.scale), c.want)
        << "d " << c.distance << " bias " << c.bias << " scale " << c.scale;
}

TEST_F(ModelCache, ModelsNotAskedForInANewSessionAreReleased) {
  write("early.jm", kTriangle);
  write("kept.jm", kTriangle);
  write("old.jm", kTriangle);
  write("old_lod4.jm", kTriangle);
  set_model_release_hook(remember_release);
  g_released.clear();
  Model* early = model_get("@early.jm");  // before any session: never stale
  // Generation 1 begins; kept and old, with old's lod4 variant, are read under it.
  asset_generation_advance();
  Model* kept = model_get("@kept.jm");
  Model* old = model_get("@old.jm");
  const unsigned old_id = old->id;
  // Generation 2 begins and only kept is asked for again, so old and its variant are stale; early,
  // read before any session, is not.
  asset_generation_advance();
  model_get("@kept.jm");
  asset_set_debug_level(1);
  model_release_stale();
  EXPECT_TRUE(said("deleting model @old.jm"));
  EXPECT_EQ(g_released.size(), 2u) << "the model's part and its variant's";
  EXPECT_EQ(model_by_id(old_id), nullptr);
  EXPECT_EQ(model_by_id(kept->id), kept);
  EXPECT_EQ(model_by_id(early->id), early);
  // The released name is read from disk again into a new model.
  Model* again = model_get("@old.jm");
  ASSERT_TRUE(again);
  EXPECT_NE(again->id, old_id) << "a released handle is not handed out again";
}

}  // namespace
