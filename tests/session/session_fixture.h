// A session on a generated track with a physics world, for tests that run
// races through the game's own set-up and frame step.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>

#include "bike/body_pose.h"
#include "session/frame_step.h"
#include "session/session.h"
#include "session/session_setup.h"
#include "demo/demo.h"
#include "shapes/shape.h"
#include "tests/support/test_env.h"
#include "track/track.h"

// Carries the whole bike (every body) so that its front wheel is at (x, z),
// standing a little above the ground.
inline void carry_to(Bike& b, double x, double z) {
  const Vec3 w = body_position(b, kBodyFrontWheel);
  const double dx = x - w[0], dz = z - w[2];
  const double dy = terrain_height_at(current_track().terrain, x, z) + 1.5 - w[1];
  for (int body = 0; body < kBikeBodies; ++body) {
    set_body_position(b, body, body_position(b, body) + Vec3{dx, dy, dz});
    set_body_velocity(b, body, Vec3{});
    set_body_angular_velocity(b, body, Vec3{});
  }
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KR_HOME", KR_GAME_DIR, 1);
    box.rescan();
    shape_cache_clear();
    ASSERT_TRUE(physics_world_create(session.world));
    session.race.race_step = 0;
  }
  void TearDown() override {
    free_session(session);
    free_track(session);
    physics_world_destroy(session.world);
    shape_cache_clear();
  }
  // A race of robots (or another kind) in the first n slots.
  bool race(int n, int kind = RobotSlot, const std::string& track = "rabbithill") {
    for (int& k : kinds) k = EmptySlot;
    for (int i = 0; i < n; ++i) kinds[i] = kind;
    request.table = &kinds;
    request.track = track;
    request.line_skill = -1;
    return session_setup(session, request);
  }
  void run(int steps) {
    for (int i = 0; i < steps; ++i) frame_step(session);
  }

  // The process's session, which the game's own set-up and step run on.
  Session& session = current_session();
  DataSandbox box;
  SlotKinds kinds{};
  SessionRequest request;
};
