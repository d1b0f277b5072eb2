// The SDL window driver with its GL context, headless (SDL_VIDEODRIVER=
// offscreen under ctest) or under an X server.
#include "platform/sdl/window_sdl.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/event_queue.h"

namespace {

struct WindowFixture : ::testing::Test {
  void SetUp() override {
    // Stops SDL from installing its own signal handlers in the test process.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The driver must be chosen before create; TearDown destroys the window before clearing it.
    set_window_driver(&sdl_window_driver());
    clear_events();
    WindowRequest r;
    r.title = "window test";
    r.width = 64;
    r.height = 48;
    r.colour_bits = 32;
    r.depth_bits = 16;
    ASSERT_TRUE(window_driver().create(r)) << SDL_GetError();
  }
  void TearDown() override {
    window_driver().destroy();
    set_window_driver(nullptr);
    clear_events();
  }
};

TEST_F(WindowFixture, OpensWithAContextThatKeepsFixedFunctionAndTheExtensionString) {
  const WindowDriver& w = window_driver();
  EXPECT_TRUE(w.exists());
  // While a window exists, a second create fails.
  EXPECT_FALSE(w.create(WindowRequest())) << "one window at a time";
  int width = 0, height = 0;
  ASSERT_TRUE(w.begin_frame(&width, &height));
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
  // begin_frame fails until end_frame closes the open frame.
  EXPECT_FALSE(w.begin_frame(&width, &height)) << "a frame is not begun twice";
  // A core profile has neither: glGetString(GL_EXTENSIONS) is an error there
  // and the matrix stack is gone.
  const GLubyte* extensions = glGetString(GL_EXTENSIONS);
  // A null result here would mean a core-profile context.
  ASSERT_NE(extensions, nullptr);
  EXPECT_NE(std::strstr(reinterpret_cast<const char*>(extensions), "GL_ARB_multitexture"), nullptr);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glPopMatrix();
  // The push, load and pop must raise no GL error in a compatibility context.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  GLint red_bits = 0;
  glGetIntegerv(GL_RED_BITS, &red_bits);
  // 32 colour bits request 8 bits for each channel.
  EXPECT_EQ(red_bits, 8) << "32 colour bits ask for 8 a channel";
  EXPECT_TRUE(w.end_frame());
  EXPECT_FALSE(w.end_frame()) << "no frame to end";
}

TEST_F(WindowFixture, BeginFrameGivesNothingWhileTheWindowIsHidden) {
  const WindowDriver& w = window_driver();
  int width, height;
  SDL_HideWindow(sdl_window());
  // A hidden window gives no frame to draw into.
  EXPECT_FALSE(w.begin_frame(&width, &height));
  SDL_ShowWindow(sdl_window());
  ASSERT_TRUE(w.begin_frame(&width, &height));
  EXPECT_TRUE(w.end_frame());
}

int g_other_events = 0;

TEST_F(WindowFixture, TheCloseButtonBecomesTheCloseEventAndTheWindowStays) {
  g_other_events = 0;
  // The handler counts only key presses, so the count shows which events went past the close event
  // to the handler.
  set_sdl_event_handler([](const SDL_Event& e) { g_other_events += e.type == SDL_KEYDOWN; });
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(sdl_window());
  close.window.timestamp = SDL_GetTicks();
  ASSERT_EQ(SDL_PushEvent(&close), 1);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  window_driver().pump_events();
  InputEvent e;
  ASSERT_TRUE(next_event(&e));
  EXPECT_EQ(e.code, kCloseEvent);
  EXPECT_TRUE(e.pressed);
  // The close event is queued only once.
  EXPECT_FALSE(next_event(&e)) << "once";
  EXPECT_EQ(g_other_events, 1) << "the rest goes to the input handler";
  // Pressing close queues an event but leaves the window in place.
  EXPECT_TRUE(window_driver().exists());
  set_sdl_event_handler(nullptr);
}

TEST_F(WindowFixture, ModeSwitchesKeepTheContextAndWhatIsInIt) {
  const WindowDriver& w = window_driver();
  SDL_GLContext context = SDL_GL_GetCurrentContext();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Known texel values are read back after each switch; if the context were replaced, the texture
  // and its contents would be lost.
  const unsigned char texel[4] = {10, 20, 30, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  glBindTexture(GL_TEXTURE_2D, 0);

  struct Switch {
    int w, h;
    bool fullscreen;
  } switches[] = {{96, 64, false}, {0, 0, true}, {80, 60, false}};
  for (const Switch& s : switches) {
    SCOPED_TRACE(s.fullscreen ? "full screen" : "windowed");
    w.change_mode(s.w, s.h, s.fullscreen);
    // Events are pumped before begin_frame so that the reported size matches the new mode.
    w.pump_events();
    int width = 0, height = 0;
    ASSERT_TRUE(w.begin_frame(&width, &height));
    if (!s.fullscreen) {
      EXPECT_EQ(width, s.w);
      EXPECT_EQ(height, s.h);
    } else {
      SDL_DisplayMode desktop;
      ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
      EXPECT_EQ(width, desktop.w);
      EXPECT_EQ(height, desktop.h);
    }
    // The context pointer stays the same across every switch.
    EXPECT_EQ(SDL_GL_GetCurrentContext(), context);
    EXPECT_TRUE(glIsTexture(texture));
    unsigned char back[4] = {};
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(back[0], 10);
    EXPECT_EQ(back[2], 30);
    EXPECT_TRUE(w.end_frame());
  }
  // The texture is deleted while its context is still current.
  glDeleteTextures(1, &texture);
}

}  // namespace
