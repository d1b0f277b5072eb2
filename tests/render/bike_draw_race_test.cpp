// Drawing never changes the race: a seeded race of robots with every bike
// drawn after every few steps ends in exactly the state of the same race
// run without drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bike/body_pose.h"
#include "render/bike_draw.h"
#include "render/camera_frame.h"
#include "render/gl_api.h"
#include "render/projection.h"
#include "render/render_assets.h"
#include "tests/session/session_fixture.h"
#include "tests/support/gl/gl_window.h"

namespace {

// Everything of a bike that a drawing could disturb: its bodies' motion,
// its rider's feet and crash, its timing.
struct BikeRecord {
  // Each body adds 13 numbers (3 position, 4 quaternion, 3 velocity, 3 angular velocity); then
  // come the two feet and the dab. They are compared exactly, so any drift from drawing shows.
  std::vector<double> numbers;
  int crash_timer = 0, gates_passed = 0;
  bool operator==(const BikeRecord&) const = default;
};

// Walks the slots in order and skips empty ones, so records from two runs of the same race line up
// by index.
std::vector<BikeRecord> record_race() {
  std::vector<BikeRecord> out;
  for (int s = 0; s < kSlotCount; ++s) {
    const Bike* b = slot_bike(s);
    if (!b) continue;
    BikeRecord r;
    for (int body = 0; body < kBikeBodies; ++body) {
      double q[4];
      body_quaternion(*b, body, q);
      const Vec3 p = body_position(*b, body), v = body_velocity(*b, body), w = body_angular_velocity(*b, body);
      // With k == 1 the quaternion gives four numbers; the other three groups give three each.
      const double* parts[4] = {&p.x, q, &v.x, &w.x};
      for (int k = 0; k < 4; ++k)
        for (int i = 0; i < (k == 1 ? 4 : 3); ++i) r.numbers.push_back(parts[k][i]);
    }
    // Position and velocity of each foot are interleaved, coordinate by coordinate.
    for (int f = 0; f < 2; ++f)
      for (int i = 0; i < 3; ++i) r.numbers.push_back(b->crash.feet[f][i]), r.numbers.push_back(b->crash.foot_velocities[f][i]);
    r.numbers.push_back(b->assist.dab);
    r.crash_timer = b->crash.timer;
    // Gates passed come from the session's slot timing, not from the bike itself.
    r.gates_passed = current_session().slots[s].timing.gates_passed;
    out.push_back(r);
  }
  return out;
}

class DrawnRace : public SessionTest {
 protected:
  // One window serves the whole suite; it is made in SetUpTestSuite, and each SetUp fails early if
  // it did not open.
  static GlTestWindow* window;
  static void SetUpTestSuite() { window = new GlTestWindow(96, 72); }
  static void TearDownTestSuite() {
    delete window;
    window = nullptr;
  }
  // Render assets go in before the session fixture sets up and come out after it tears down.
  void SetUp() override {
    ASSERT_TRUE(window->ok()) << window->why();
    install_render_assets(false);
    SessionTest::SetUp();
  }
  void TearDown() override {
    SessionTest::TearDown();
    remove_render_assets();
  }

  // Every bike from a camera above the first one.
  void draw_all() {
    const Bike* first = slot_bike(0);
    if (!first) return;
    const BodyPose frame = body_pose(*first, kBodyFrame);
    CameraFrame camera;
    camera.position[0] = frame.position[0];
    camera.position[1] = frame.position[1] + 20;
    camera.position[2] = frame.position[2] + 30;
    // The camera sits 20 up and 30 behind; 36.06 is about sqrt(20² + 30²), so back is a unit
    // vector, and up (0, 30, -20)/36.06 is perpendicular to it.
    const double back[3] = {0, 20 / 36.06, 30 / 36.06}, up[3] = {0, 30 / 36.06, -20 / 36.06};
    for (int k = 0; k < 3; ++k) camera.axes[1][k] = up[k], camera.axes[2][k] = back[k];
    camera.fov = 70;
    scene_projection(window->width(), window->height(), camera.fov);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    double m[16];
    camera_modelview(camera, m);
    glLoadMatrixd(m);
    glEnable(GL_DEPTH_TEST);
    BikeDrawContext context;
    for (int k = 0; k < 3; ++k) context.eye[k] = static_cast<float>(camera.position[k]);
    context.ground = &current_track().terrain;
    for (int s = 0; s < kSlotCount; ++s)
      if (const Bike* b = slot_bike(s)) drawBike(*b, s == 0 ? kBikeOwnViewWithBody : kBikeSeenFromOutside, context);
    glLoadIdentity();
    ASSERT_TRUE(window->next_frame());
  }

  std::vector<BikeRecord> run_race(bool drawn) {
    // Resetting the step makes both runs start alike; the test later expects four bikes.
    current_session().race.race_step = 0;
    EXPECT_TRUE(race(4));
    // Drawn from the grid until the robots are 4 s into the race.
    const Session& s = current_session();
    // 512 steps past the start is 4 s at 128 steps a second; only every fourth step is drawn.
    for (int i = 0; s.race.race_step < s.race.start_step + 512; ++i) {
      frame_step(current_session());
      if (drawn && i % 4 == 0) draw_all();
    }
    std::vector<BikeRecord> r = record_race();
    // Freeing the session and track here lets the second run start fresh.
    free_session(current_session());
    free_track(current_session());
    return r;
  }
};
GlTestWindow* DrawnRace::window = nullptr;

TEST_F(DrawnRace, ARaceDrawnEveryFrameEqualsTheSameRaceNotDrawn) {
  const std::vector<BikeRecord> drawn = run_race(true);
  const std::vector<BikeRecord> plain = run_race(false);
  ASSERT_EQ(drawn.size(), 4u);
  ASSERT_EQ(drawn.size(), plain.size());
  for (size_t k = 0; k < drawn.size(); ++k) {
    EXPECT_EQ(drawn[k].crash_timer, plain[k].crash_timer) << "bike " << k;
    EXPECT_EQ(drawn[k].gates_passed, plain[k].gates_passed) << "bike " << k;
    ASSERT_EQ(drawn[k].numbers.size(), plain[k].numbers.size());
    for (size_t i = 0; i < drawn[k].numbers.size(); ++i)
      ASSERT_EQ(drawn[k].numbers[i], plain[k].numbers[i]) << "bike " << k << " number " << i;
  }
  // The robots got going: the race was a race.
  bool moved = false;
  // Numbers 7 and 9 are the first body's x and z velocity, after 3 position and 4 quaternion
  // numbers.
  for (const BikeRecord& r : plain) moved |= std::fabs(r.numbers[7]) + std::fabs(r.numbers[9]) > 5;  // the frame's speed
  EXPECT_TRUE(moved);
}

}  // namespace
