// The extension flags, from strings and from the driver.
#include "render/gl_extensions.h"

#include <gtest/gtest.h>

#include "render/gl_api.h"
#include "tests/support/gl/gl_window.h"

namespace {

// Only a whole space-separated word matches. A prefix, a longer word, or a word with a leading
// character fails, while an exact word after a longer one is still found.
TEST(ExtensionWords, OnlyAWholeWordCounts) {
  struct Case {
    const char* list;
    bool present;
  } cases[] = {
      {"GL_EXT_framebuffer_object", true},
      {"GL_A GL_EXT_framebuffer_object GL_B", true},
      {"GL_A GL_EXT_framebuffer_object", true},
      {"GL_EXT_framebuffer_object GL_B", true},
      {"GL_EXT_framebuffer_object_plus", false},
      {"GL_EXT_framebuffer_object_plus GL_B", false},
      {"XGL_EXT_framebuffer_object", false},
      // A longer word first, the name itself later: still found.
      {"GL_EXT_framebuffer_objects GL_EXT_framebuffer_object", true},
      {"GL_EXT_framebuffer", false},
      {"", false},
      {nullptr, false},
  };
  for (const Case& c : cases) {
    // A null list is printed as "null" so the failure message can be shown.
    EXPECT_EQ(extension_word_present(c.list, "GL_EXT_framebuffer_object"), c.present) << (c.list ? c.list : "null");
  }
  // An empty name is never present, even in a list that has words.
  EXPECT_FALSE(extension_word_present("GL_A GL_B", ""));
}

TEST(ExtensionWords, FlagsAndVersionFromTheDriversStrings) {
  // "2.1 Mesa 7" gives major 2 and minor 1. Vertex shader stays off because only
  // "GL_ARB_vertex_shader_x" is listed.
  GlExtensions e = gl_extensions_from_strings(
      "GL_ARB_multitexture GL_ARB_vertex_shader_x GL_ARB_fragment_shader GL_SGIS_generate_mipmap", "2.1 Mesa 7");
  EXPECT_TRUE(e.multitexture);
  EXPECT_FALSE(e.vertex_shader) << "only a longer word names it";
  EXPECT_TRUE(e.fragment_shader);
  EXPECT_TRUE(e.generate_mipmap);
  EXPECT_FALSE(e.framebuffer_object);
  EXPECT_EQ(e.major, 2);
  EXPECT_EQ(e.minor, 1);
  // Null driver strings are stored as "NULL", with version 0 and every flag off.
  GlExtensions none = gl_extensions_from_strings(nullptr, nullptr);
  EXPECT_EQ(none.extensions, "NULL");
  EXPECT_EQ(none.version, "NULL");
  EXPECT_EQ(none.major, 0);
  EXPECT_FALSE(none.multitexture);
  // A version string that does not parse leaves major at 0.
  EXPECT_EQ(gl_extensions_from_strings("", "garbage").major, 0);
}

TEST(GlExtensionsOnTheDriver, MesaOffersEverythingTheRendererUses) {
  // The window makes a GL context current, which the driver queries below need.
  GlTestWindow window(32, 32);
  ASSERT_TRUE(window.ok()) << window.why();
  const GlExtensions& e = gl_extensions();
  EXPECT_TRUE(e.multitexture);
  EXPECT_TRUE(e.framebuffer_object);
  EXPECT_TRUE(e.vertex_shader);
  EXPECT_TRUE(e.fragment_shader);
  EXPECT_GE(e.texture_units, 4);
  EXPECT_TRUE(shader_programs_usable());
  EXPECT_NE(e.vendor, "NULL");
  EXPECT_GE(e.major, 2);
  // The entry points the shader programs and the ground renderer call.
  const GlEntryPoints& gl = gl_entry();
  EXPECT_NE(gl.ActiveTextureARB, nullptr);
  EXPECT_NE(gl.CreateProgramObjectARB, nullptr);
  EXPECT_NE(gl.UniformMatrix3fvARB, nullptr);
  EXPECT_NE(gl.GenFramebuffersEXT, nullptr);
  EXPECT_NE(gl.VertexAttrib4NusvARB, nullptr);
  // They work: the active unit moves and comes back.
  gl.ActiveTextureARB(GL_TEXTURE2_ARB);
  GLint unit = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &unit);
  EXPECT_EQ(unit, GL_TEXTURE2_ARB);
  // Unit 0 is restored so later drawing starts on the default unit.
  gl.ActiveTextureARB(GL_TEXTURE0_ARB);
}

}  // namespace
