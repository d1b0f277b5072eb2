// The check after a drawing routine names each kind of state a routine
// can leave behind, puts it right, and is quiet for a routine that tidies
// up after itself.
#include "render/state_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "render/gl_api.h"
#include "tests/support/gl/gl_window.h"

namespace {

// Each case runs a routine that leaves one kind of state behind, then checks that the report
// contains the exact wording listed and that the check itself has put the state back.
TEST(StateCheck, EachLeakIsNamedAndPutRight) {
  GlTestWindow window(16, 16);
  ASSERT_TRUE(window.ok()) << window.why();
  // The multitexture calls for units 1 and 2 come through this entry table, which the lambdas
  // below capture by reference.
  const GlEntryPoints& gl = gl_entry();
  struct Case {
    const char* leak;
    std::function<void()> routine;
    const char* named;
  } cases[] = {
      {"a GL error", [] { glEnable(0x7fff); }, "GL error 0x0500"},
      {"a pushed matrix", [] { glPushMatrix(); }, "modelview stack depth 2, was 1"},
      {"a pushed projection",
       [] {
         // The push happens under the projection mode and the mode is set back, so only the
         // projection stack depth differs from the snapshot.
         glMatrixMode(GL_PROJECTION);
         glPushMatrix();
         glMatrixMode(GL_MODELVIEW);
       },
       "projection stack depth 2, was 1"},
      {"another texture unit", [&] { gl.ActiveTextureARB(GL_TEXTURE1_ARB); }, "texture unit 1 left active"},
      {"a client array", [] { glEnableClientState(GL_VERTEX_ARRAY); }, "vertex array left on"},
      {"texture coordinates of unit 2",
       [&] {
         gl.ClientActiveTextureARB(GL_TEXTURE2_ARB);
         glEnableClientState(GL_TEXTURE_COORD_ARRAY);
         // Client unit 0 is made active again so that the only leftover is the unit 2 coordinate
         // array, not the active client unit.
         gl.ClientActiveTextureARB(GL_TEXTURE0_ARB);
       },
       "texture coordinate array of unit 2 left on"},
      {"blending", [] { glEnable(GL_BLEND); }, "blending left on"},
  };
  for (const Case& c : cases) {
    // Taken before the routine so the last check can show that gl_state_problems alone adds
    // nothing to the problem count.
    long before_count = gl_state_problem_count();
    GlStateSnapshot before = gl_state_snapshot();
    c.routine();
    std::string problems = gl_state_problems(before);
    EXPECT_NE(problems.find(c.named), std::string::npos) << c.leak << ": " << problems;
    // Put right: the next routine is not blamed for it.
    EXPECT_EQ(gl_state_problems(gl_state_snapshot()), "") << c.leak;
    // Comparing with the old snapshot again finds nothing, so the state really went back to it
    // rather than the report just repeating.
    EXPECT_EQ(gl_state_problems(before), "") << c.leak;
    EXPECT_EQ(gl_state_problem_count(), before_count);
  }
}

// Paired push and pop, enable and disable leave everything as snapshotted, so the check passes;
// one leaked blend fails it and adds exactly one to the count.
TEST(StateCheck, ATidyRoutinePassesAndALeakIsCounted) {
  GlTestWindow window(16, 16);
  ASSERT_TRUE(window.ok()) << window.why();
  GlStateSnapshot before = gl_state_snapshot();
  glPushMatrix();
  glEnable(GL_BLEND);
  glEnableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisable(GL_BLEND);
  glPopMatrix();
  EXPECT_TRUE(gl_state_check("tidy", before));
  long count = gl_state_problem_count();
  // A fresh snapshot, so only the blending enabled next is seen as a leak.
  before = gl_state_snapshot();
  glEnable(GL_BLEND);
  EXPECT_FALSE(gl_state_check("careless", before));
  EXPECT_EQ(gl_state_problem_count(), count + 1);
}

}  // namespace
