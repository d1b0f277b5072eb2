/*
 * Checks the texture cache over FakeTextureDevice. Pictures from the sandbox are shared by name
 * and resampled to powers of two. Their wrap, compression and detail come from names, .info files
 * and graphics parameters. The cache follows LINK files, plays .seq animations and releases
 * entries left unused for a generation. The fixture installs the fake device, clears the cache and
 * messages, resets the generation, and pins texture_detail to 0 and texture_compress to 1.
 * Teardown restores the saved parameters and removes the device. made() looks up what the device
 * was given.
 */
#include "assets/texture_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/asset_state.h"
#include "assets/texture_device.h"
#include "config/graphics_params.h"
#include "files/data_limits.h"
#include "platform/messages.h"
#include "tests/assets/fake_texture_device.h"
#include "tests/support/test_env.h"

namespace {

// A binary P6 picture: a text header followed by w*h pixels, each made of the same three bytes.
std::string ppm(int w, int h, uint8_t r = 10, uint8_t g = 20, uint8_t b = 30) {
  std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int i = 0; i < w * h; ++i) s += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
  return s;
}

// A w x h RGBA PNG whose colour bytes are 200 and whose alpha bytes all hold the given value.
std::string png_rgba(int w, int h, uint8_t alpha) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 200);
  for (size_t i = 3; i < px.size(); i += 4) px[i] = alpha;
  return png_encode_rgba(px.data(), w, h);
}

// A J6 picture of w x h whose every byte is `b` (so, predicted, a ramp).
std::string j6(int w, int h, char b = 0) {
  return "J6 " + std::to_string(w) + " " + std::to_string(h) + "\n" + std::string(static_cast<size_t>(w) * h * 3, b);
}

bool said(const char* text) {
  for (const std::string& m : recent_messages())
    if (m.find(text) != std::string::npos) return true;
  return false;
}

struct TextureCache : ::testing::Test {
  DataSandbox box;
  GraphicsParams saved = graphics_params();
  void SetUp() override {
    texture_cache_clear();
    set_texture_device(&FakeTextureDevice::table());
    clear_messages();
    asset_generation_reset();
    graphics_params().texture_detail = 0;
    graphics_params().texture_compress = 1;
  }
  void TearDown() override {
    texture_cache_clear();
    set_texture_device(nullptr);
    graphics_params() = saved;
    asset_set_debug_level(0);
  }
  void write(const std::string& name, const std::string& bytes) {
    box.write_data(name, bytes);
    box.rescan();
  }
  // at() throws if the device holds no texture under id.
  const FakeTextureDevice::Texture& made(unsigned id) { return FakeTextureDevice::alive().at(id); }
};

TEST_F(TextureCache, SameNameSameTextureAndLetterCaseWarns) {
  write("pics/Gate.ppm", ppm(4, 4));
  const unsigned id = texture_get("@pics/Gate.ppm");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(texture_get("@pics/Gate.ppm"), id);
  EXPECT_FALSE(said("case mismatch"));
  EXPECT_EQ(texture_get("@pics/gate.PPM"), id);
  EXPECT_TRUE(said("Warning: case mismatch on '@pics/gate.PPM'"));
  EXPECT_STREQ(texture_name(id), "@pics/Gate.ppm");
  // Three lookups, even with the name in other letter case, made only one device texture.
  EXPECT_EQ(FakeTextureDevice::alive().size(), 1u);
}

TEST_F(TextureCache, MissingFileGivesZeroAndSaysSoOnlyWhenDebugging) {
  EXPECT_EQ(texture_get("@nothing.png"), 0u);
  EXPECT_FALSE(said("Can't open texture"));
  asset_set_debug_level(1);
  EXPECT_EQ(texture_get("@nothing.png"), 0u);
  EXPECT_TRUE(said("Can't open texture \"@nothing.png\""));
  // Both a null name and the name "null" give 0.
  EXPECT_EQ(texture_get(nullptr), 0u);
  EXPECT_EQ(texture_get("null"), 0u);
}

TEST_F(TextureCache, NonPowerOfTwoPictureIsResampledWithAWarning) {
  write("wide.ppm", ppm(100, 50));
  const TextureEntry* e = texture_get_entry("@wide.ppm");
  ASSERT_TRUE(e);
  // Each side goes up to the next power of two: 100 becomes 128 and 50 becomes 64.
  EXPECT_EQ(e->width, 128);
  EXPECT_EQ(e->height, 64);
  EXPECT_TRUE(said("Warning: Non power of 2 texture '@wide.ppm'"));
  EXPECT_EQ(made(e->id).levels, 8) << "128 x 64 down to 1 x 1";
}

TEST_F(TextureCache, WrapFlagsComeFromTheName) {
  // The suffix before the extension sets the bits: -hrepeat sets 1, -vrepeat sets 2 and -repeat
  // sets both (3). -repeatx matches none.
  struct Case {
    const char* name;
    int flags;
  } cases[] = {{"@a-repeat.ppm", 3}, {"@a-hrepeat.ppm", 1}, {"@a-vrepeat.ppm", 2}, {"@a.ppm", 0}, {"@a-repeatx.ppm", 0}};
  for (const Case& c : cases) {
    // c.name + 1 skips the leading @, giving the file's name inside the sandbox.
    write(c.name + 1, ppm(2, 2));
    const TextureEntry* e = texture_get_entry(c.name);
    ASSERT_TRUE(e) << c.name;
    EXPECT_EQ(e->flags, c.flags) << c.name;
  }
}

TEST_F(TextureCache, DetailSettingDropsLevelsUnlessTheNameAsksForFullDetail) {
  graphics_params().texture_detail = 2;
  write("big.ppm", ppm(512, 512));
  write("full.ppm", ppm(512, 512));
  // Detail 2 halves the picture twice, so 512 becomes 128; the leading ! keeps all 512.
  EXPECT_EQ(texture_get_entry("@big.ppm")->width, 128);
  EXPECT_EQ(texture_get_entry("!@full.ppm")->width, 512);
}

TEST_F(TextureCache, InfoTextSetsTheMipRuleAndCompression) {
  write("tree.png", png_rgba(16, 16, 255));
  write("tree.png.info", "[mip_max_alpha]\n[compress]\n");
  write("plain.png", png_rgba(16, 16, 255));
  const TextureEntry* tree = texture_get_entry("@tree.png");
  ASSERT_TRUE(tree);
  EXPECT_NE(tree->info.find("[mip_max_alpha]"), std::string::npos);
  EXPECT_EQ(tree->flags & kTextureCompress, kTextureCompress);
  EXPECT_EQ(texture_info(tree->id), tree->info);
  EXPECT_EQ(texture_get_entry("@plain.png")->flags & kTextureCompress, 0);
  // The setting overrides the info text either way.
  texture_cache_clear();
  // texture_compress 0 drops kTextureCompress from tree, and 2 adds it to plain.
  // texture_cache_clear first makes each picture load again under the new setting.
  graphics_params().texture_compress = 0;
  EXPECT_EQ(texture_get_entry("@tree.png")->flags & kTextureCompress, 0);
  texture_cache_clear();
  graphics_params().texture_compress = 2;
  EXPECT_EQ(texture_get_entry("@plain.png")->flags & kTextureCompress, kTextureCompress);
}

TEST_F(TextureCache, CustomMipLevelsOfTheWrongHeightAreRefusedOnce) {
  write("odd.png", png_rgba(16, 16, 255));
  write("odd.png.info", "[mip_custom]");
  EXPECT_EQ(texture_get("@odd.png"), 0u);
  EXPECT_TRUE(said("Warning: Invalid height for custom MIP map in '@odd.png'"));
  clear_messages();
  EXPECT_EQ(texture_get("@odd.png"), 0u);
  EXPECT_TRUE(recent_messages().empty()) << "reported once per file";
  write("good.png", png_rgba(16, 24, 255));
  write("good.png.info", "[mip_custom]");
  const TextureEntry* e = texture_get_entry("@good.png");
  ASSERT_TRUE(e);
  // good.png's 24 rows give a texture 16 high with five levels, from 16 down to 1; a square 16 x
  // 16 picture is the wrong height.
  EXPECT_EQ(e->height, 16);
  EXPECT_EQ(e->levels, 5);
}

TEST_F(TextureCache, ThreeChannelPicturesGetTheirBorderColour) {
  write("sky.ppm", ppm(4, 4, 51, 102, 204));
  write("leaf.png", png_rgba(4, 4, 128));
  const FakeTextureDevice::Texture& sky = made(texture_get("@sky.ppm"));
  ASSERT_TRUE(sky.has_border);
  // The border is the pixel colour divided by 255: 51 gives 0.2 and 204 gives 0.8. The RGBA leaf
  // gets no border.
  EXPECT_NEAR(sky.border[0], 0.2, 1e-6);
  EXPECT_NEAR(sky.border[2], 0.8, 1e-6);
  EXPECT_FALSE(made(texture_get("@leaf.png")).has_border);
}

TEST_F(TextureCache, LinkServesItsTargetAndRemembersTheLink) {
  write("real.ppm", ppm(2, 2));
  // The blanks before and after the target name are ignored.
  write("alias.ppm", "LINK   @real.ppm  \n");
  write("broken.ppm", "LINK @absent.ppm\n");
  const unsigned id = texture_get("@alias.ppm");
  ASSERT_NE(id, 0u);
  // The target, loaded through the link, is now cached under its own name with the same id.
  EXPECT_EQ(texture_get("@real.ppm"), id);
  EXPECT_EQ(texture_get("@alias.ppm"), id);
  EXPECT_EQ(texture_get("@broken.ppm"), 0u) << "a link whose target cannot be loaded";
}

TEST_F(TextureCache, LinksThatLoopOrLeaveTheDataFoldersAreRefusedAtOnce) {
  write("a.ppm", "LINK @b.ppm");
  write("b.ppm", "LINK @c.ppm");
  write("c.ppm", "LINK @a.ppm");
  write("self.ppm", "LINK @self.ppm");
  write("out.ppm", "LINK ../../etc/passwd");
  const long refused = refused_data_file_count();
  for (const char* name : {"@a.ppm", "@b.ppm", "@self.ppm", "@a.ppm", "@out.ppm"}) EXPECT_EQ(texture_get(name), 0u) << name;
  // Five lookups, with @a.ppm asked for twice, must add at least four refusals.
  EXPECT_GE(refused_data_file_count(), refused + 4);
  EXPECT_TRUE(said("Refused '"));
  // No lookup in the loop or on the way out of the folders made a device texture.
  EXPECT_TRUE(FakeTextureDevice::alive().empty());
}

TEST_F(TextureCache, AnimationShowsItsSequenceByTicks) {
  // Three pictures whose bytes differ; sequence 2 0 1, ten ticks a frame.
  write("flag.seq", "ANIM1 3 3 10 0\n2 0 1\n" + j6(2, 2, 1) + j6(2, 2, 2) + j6(2, 2, 3));
  const TextureEntry* e = texture_get_entry("@flag.seq");
  ASSERT_TRUE(e);
  ASSERT_TRUE(e->animated);
  EXPECT_EQ(texture_anim_shown(e->id), 2) << "created from the first entry's picture";
  texture_anim_start(e->id, 100);
  // Entry k shows from the start plus 10k ticks: 110 moves to entry 1 (picture 0) and 120 to entry
  // 2 (picture 1). Without looping, 500 stays on the last entry, and 50, before the start, shows
  // the first.
  struct Step {
    double now;
    int shown;
  } steps[] = {{100, 2}, {109.9, 2}, {110, 0}, {119, 0}, {120, 1}, {500, 1}, {50, 2}};
  for (const Step& s : steps) {
    texture_anim_update(s.now);
    EXPECT_EQ(texture_anim_shown(e->id), s.shown) << "at " << s.now;
  }
  // The shown picture changed three times (at 110, 120 and 50), and each change was a replace on
  // the device.
  EXPECT_EQ(made(e->id).replaced, 3);
  texture_anim_stop(e->id);
  texture_anim_update(115);
  EXPECT_EQ(texture_anim_shown(e->id), 2) << "a stopped animation stays";
}

TEST_F(TextureCache, LoopingAnimationWraps) {
  write("loop.seq", "ANIM1 2 2 4 1\n0 1\n" + j6(1, 1, 1) + j6(1, 1, 2));
  const unsigned id = texture_get("@loop.seq");
  ASSERT_NE(id, 0u);
  texture_anim_start(id, 0);
  for (double t : {0.0, 4.0, 8.0, 12.0, 1e12}) {
    texture_anim_update(t);
    // With the loop flag set, entry (t/4) mod 2 shows, and the sequence 0 1 maps each entry to the
    // same picture; 1e12 / 4 is even, so it gives 0.
    EXPECT_EQ(texture_anim_shown(id), static_cast<int>(t / 4) % 2) << t;
  }
}

TEST_F(TextureCache, AnimationFramesMayBePngFiles) {
  write("f0.png", png_rgba(4, 4, 255));
  write("f1.png", png_rgba(4, 4, 0));
  write("wave.seq", "ANIM1 2 2 1 1\n1 0\nPNG\n@f0.png\nPNG\n@f1.png\n");
  EXPECT_NE(texture_get("@wave.seq"), 0u);
  // other.png is 8 x 4 against f0.png's 4 x 4; it is written before the lookup, so the mismatch is
  // what refuses the sequence.
  write("mixed.seq", "ANIM1 1 2 1 1\n0\nPNG\n@f0.png\nPNG\n@other.png\n");
  write("other.png", png_rgba(8, 4, 255));
  EXPECT_EQ(texture_get("@mixed.seq"), 0u);
  EXPECT_TRUE(said("Width/height mismatch reading .seq"));
}

TEST_F(TextureCache, BrokenAndHostileAnimationsAreRefusedWithAMessage) {
  struct Case {
    const char* what;
    std::string file;
    const char* message;
  } cases[] = {
      {"no frames", "ANIM1 0 1 10 1\n" + j6(1, 1), "0 frames of 1 pictures"},
      {"no ticks a frame", "ANIM1 1 1 0 1\n0\n" + j6(1, 1), "at 0 ticks"},
      {"an index past the pictures", "ANIM1 2 1 10 1\n0 1\n" + j6(1, 1), "Error reading .seq frame 1"},
      {"a negative index", "ANIM1 1 1 10 1\n-1\n" + j6(1, 1), "Error reading .seq frame 0"},
      {"2^31 frames", "ANIM1 2147483647 1 10 1\n0\n", "Refused '@bad.seq'"},
      {"2^31 pictures", "ANIM1 1 2147483647 10 1\n0\n", "Refused '@bad.seq'"},
      {"pictures that would take gigabytes", "ANIM1 1 1000 10 1\n0\n" + j6(256, 256), "Refused '@bad.seq'"},
      {"pictures missing", "ANIM1 1 2 10 1\n0\n" + j6(1, 1), "EOF while reading .seq"},
      {"pictures of two depths", "ANIM1 1 2 10 1\n0\nJ7 1 1\n" + std::string(4, 0) + j6(1, 1), "Depth mismatch reading .seq"},
      {"a picture cut short", "ANIM1 1 1 10 1\n0\nJ6 64 64\nabc", "Error reading .seq frame 0"},
      {"a frame outside the data folders", "ANIM1 1 1 10 1\n0\nPNG\n/dev/zero\n", "not a data file"},
      {"a frame that is missing", "ANIM1 1 1 10 1\n0\nPNG\n@nowhere.png\n", "Can't read @nowhere.png"},
  };
  for (const Case& c : cases) {
    // Every case starts from an empty cache, so a bad.seq from the case before is never served
    // from memory.
    texture_cache_clear();
    clear_messages();
    write("bad.seq", c.file);
    EXPECT_EQ(texture_get("@bad.seq"), 0u) << c.what;
    EXPECT_TRUE(said(c.message)) << c.what << ": " << (recent_messages().empty() ? "" : recent_messages().back());
  }
  // None of the cases left a texture on the device.
  EXPECT_TRUE(FakeTextureDevice::alive().empty());
}

TEST_F(TextureCache, StaleEntriesAreReleasedWithTheirMemory) {
  write("kept.ppm", ppm(8, 8));
  write("old.ppm", ppm(16, 16));
  write("early.ppm", ppm(4, 4));
  const unsigned early = texture_get("@early.ppm");  // before any session: stamp 0
  const unsigned long base = texture_memory_used();
  // early.ppm's chain has 4x4, 2x2 and 1x1 levels at three bytes a pixel: 48 + 12 + 3 = 63.
  EXPECT_EQ(base, 4u * 4 * 3 + 2 * 2 * 3 + 3);
  asset_generation_advance();
  const unsigned kept = texture_get("@kept.ppm"), old = texture_get("@old.ppm");
  // The bytes old.ppm added: the total now, minus early's 63 and kept's own memory.
  const unsigned long old_bytes = texture_memory_used() - base - texture_get_entry("@kept.ppm")->memory;
  // After this generation advance, old is stale; early (stamp 0) and kept, asked for again, stay.
  asset_generation_advance();
  texture_get("@kept.ppm");
  asset_set_debug_level(1);
  const unsigned long before = texture_memory_used();
  texture_release_stale();
  EXPECT_EQ(texture_memory_used(), before - old_bytes);
  EXPECT_TRUE(said("deleting tid"));
  EXPECT_EQ(FakeTextureDevice::alive().count(old), 0u);
  EXPECT_EQ(FakeTextureDevice::alive().count(kept), 1u);
  EXPECT_EQ(FakeTextureDevice::alive().count(early), 1u);
  // A released id has an empty name.
  EXPECT_STREQ(texture_name(old), "");
  EXPECT_NE(texture_get("@old.ppm"), 0u) << "read again when asked for again";
}

TEST_F(TextureCache, WithoutADeviceEverythingIsReadAndNothingMade) {
  set_texture_device(nullptr);
  write("pic.ppm", ppm(4, 4));
  write("anim.seq", "ANIM1 1 1 1 0\n0\n" + j6(2, 2));
  const TextureEntry* e = texture_get_entry("@pic.ppm");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->id, 0u);
  EXPECT_EQ(e->width, 4);
  EXPECT_EQ(texture_get("@pic.ppm"), 0u);
  ASSERT_TRUE(texture_get_entry("@anim.seq"));
  EXPECT_EQ(texture_memory_used(), 0u);
  // texture_anim_update is still called while the animation has no device texture behind it.
  texture_anim_update(5);
}

TEST_F(TextureCache, CreatedTexturesCountUntilDestroyed) {
  Image plate{100, 100, 3, std::vector<uint8_t>(100 * 100 * 3, 255)};
  const unsigned id = texture_create(plate, kTextureNoMipmaps);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(made(id).width, 128);
  // 100 x 100 is resampled to 128 x 128, and with no mipmaps only level 0 counts: 128 * 128 * 3 =
  // 49152 bytes.
  EXPECT_EQ(texture_memory_used(), 128u * 128 * 3);
  texture_destroy(id);
  EXPECT_EQ(texture_memory_used(), 0u);
  // An empty image makes no texture.
  EXPECT_EQ(texture_create(Image{0, 0, 3, {}}, 0), 0u);
}

// Levels made by the caller (a number plate keeps its edges clear at every
// level) go up as given, and are counted until destroyed; anything that is
// not a chain of halves down to 1 x 1 is refused.
TEST_F(TextureCache, ChainsMadeByTheCallerAreUploadedAsGivenOrRefused) {
  auto level = [](int w, int h, int c = 4) { return MipLevel{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * c, 7)}; };
  MipChain good{4, {level(4, 2), level(2, 1), level(1, 1)}};
  const unsigned id = texture_create_chain(good, 0);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(made(id).width, 4);
  EXPECT_EQ(made(id).levels, 3);
  // The levels are 4x2, 2x1 and 1x1, so 8 + 2 + 1 pixels at four bytes each, 44 bytes in all.
  EXPECT_EQ(texture_memory_used(), (8u + 2 + 1) * 4);
  texture_destroy(id);
  EXPECT_EQ(texture_memory_used(), 0u);
  EXPECT_NE(texture_create_chain(MipChain{4, {level(8, 8)}}, kTextureNoMipmaps), 0u) << "one level, no mipmaps";

  // The same chain with its second level one byte short.
  MipChain short_pixels = good;
  short_pixels.levels[1].pixels.pop_back();
  const struct {
    const char* what;
    MipChain chain;
    int flags;
  } refused[] = {
      {"no levels", MipChain{4, {}}, 0},
      {"no channels", MipChain{0, {level(1, 1, 0)}}, 0},
      {"a level not half the one before", MipChain{4, {level(4, 4), level(1, 1)}}, 0},
      {"sides not powers of two", MipChain{4, {level(6, 2), level(3, 1), level(1, 1)}}, 0},
      {"a level short of pixels", short_pixels, 0},
      {"mipmaps that stop before 1 x 1", MipChain{4, {level(4, 4), level(2, 2)}}, 0},
  };
  const unsigned long before = texture_memory_used();
  for (const auto& c : refused) EXPECT_EQ(texture_create_chain(c.chain, c.flags), 0u) << c.what;
  // None of the refused chains added to the memory count.
  EXPECT_EQ(texture_memory_used(), before);
}

TEST_F(TextureCache, SoftwarePicturesAreCachedAndReleasedLikeTextures) {
  write("decal.ppm", ppm(2, 2));
  asset_generation_advance();
  const Image* img = texture_image_get("@decal.ppm");
  ASSERT_TRUE(img);
  // The three-channel file comes back as a four-channel image.
  EXPECT_EQ(img->channels, 4);
  EXPECT_EQ(texture_image_get("@decal.ppm"), img);
  asset_generation_advance();
  asset_set_debug_level(1);
  // decal.ppm was stamped with generation 1 and not asked for in generation 2, so it is released.
  texture_release_stale();
  EXPECT_TRUE(said("deleting image @decal.ppm"));
}

}  // namespace
