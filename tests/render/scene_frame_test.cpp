// Whole frames of the world drawn with GL and read back: the sky box above
// the ground, statues and billboards where the track places them, lens
// flares over the sun, and the same frame from the same camera every time.
// Judged by coarse pixel statistics of each view.
//
// KR_TEST_FRAMES=/some/folder keeps the frames as PNG pictures to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "assets/texture_cache.h"
#include "bike/bike.h"
#include "bike/body_pose.h"
#include "config/graphics_params.h"
#include "demo/demo.h"
#include "camera/cameras.h"
#include "session/session.h"
#include "session/session_setup.h"
#include "render/camera_frame.h"
#include "render/debug_lines.h"
#include "render/gl_api.h"
#include "render/projection.h"
#include "render/render.h"
#include "render/render_assets.h"
#include "render/render_stats.h"
#include "render/scene.h"
#include "render/state_check.h"
#include "render/terrain_renderer.h"
#include "render/views.h"
#include "shapes/shape.h"
#include "tests/support/gl/gl_window.h"
#include "tests/support/test_env.h"
#include "track/track.h"

namespace {

// The clear colour (set_initial_gl_state): what shows where nothing is drawn.
constexpr int kClear[3] = {50, 153, 204};

double luma(const uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; }

// The share of pixels of the clear colour over rows y0..y1-1 (from the top).
double clear_share(const RgbFrame& f, int y0, int y1) {
  long n = 0, clear = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < f.width; ++x, ++n) {
      const uint8_t* p = f.at(x, y);
      if (std::abs(p[0] - kClear[0]) <= 2 && std::abs(p[1] - kClear[1]) <= 2 && std::abs(p[2] - kClear[2]) <= 2)
        ++clear;
    }
  return n ? static_cast<double>(clear) / n : 0;
}

// Mean absolute difference per channel over a box.
double difference(const RgbFrame& a, const RgbFrame& b, int x0, int y0, int x1, int y1) {
  long sum = 0, n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c, ++n) sum += std::abs(a.at(x, y)[c] - b.at(x, y)[c]);
  return n ? static_cast<double>(sum) / n : 0;
}

CameraFrame looking_at(const double eye[3], const double target[3], double fov) {
  CameraRecord r;
  for (int i = 0; i < 3; ++i) r.position[i] = eye[i];
  const double dx = target[0] - eye[0], dy = target[1] - eye[1], dz = target[2] - eye[2];
  r.yaw = std::atan2(dx, dz);
  r.pitch = std::atan2(dy, std::hypot(dx, dz));
  r.fov = fov;
  return track_camera_frame(r);
}

class SceneFrame : public ::testing::Test {
 protected:
  static GlTestWindow* window;
  static void SetUpTestSuite() { window = new GlTestWindow(320, 180); }
  static void TearDownTestSuite() {
    delete window;
    window = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(window->ok()) << window->why();
    setenv("KR_HOME", KR_GAME_DIR, 1);
    box.rescan();
    install_render_assets(false);
    set_initial_gl_state(false);
    scene_projection(window->width(), window->height(), 90);
    shape_cache_clear();
    ASSERT_TRUE(physics_world_create(physics_world()));
    state_problems = gl_state_problem_count();
  }
  void TearDown() override {
    graphics_params() = GraphicsParams();
    scene_options() = SceneOptions();
    free_session(current_session());
    free_track(current_session());
    physics_world_destroy(physics_world());
    shape_cache_clear();
    remove_render_assets();
    unsetenv("KR_HOME");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Every drawing routine left the GL state as it found it (checked in
    // builds with assertions).
    EXPECT_EQ(gl_state_problem_count(), state_problems);
  }

  bool ride_on(const std::string& track) {
    for (int& k : kinds) k = EmptySlot;
    kinds[0] = HumanSlot;
    return ride_on_table(track);
  }
  // The slots as `kinds` has them.
  bool ride_on_table(const std::string& track) {
    SessionRequest request;
    request.table = &kinds;
    request.track = track;
    request.line_skill = -1;
    request.force_reload = true;
    return session_setup(current_session(), request);
  }

  // Draws frames until the ground the camera wants is composed (a block a
  // frame, as the game does), then reads the last.
  RgbFrame draw(const CameraFrame& camera, const std::string& name = "") {
    TerrainRenderer* r = terrain_renderer(current_track().terrain);
    for (int frame = 0; frame < 400; ++frame) {
      scene_render(current_session(), camera);
      if (!r || blocks_pending(r->blocks) == 0) break;
      window->next_frame();
    }
    RgbFrame f = window->read();
    if (!name.empty()) save_frame_for_eyes(f, name);
    window->next_frame();
    return f;
  }

  // The rider's eyes at the gate, and a track camera aimed at him.
  std::vector<CameraFrame> views() {
    std::vector<CameraFrame> v;
    const Bike* bike = slot_bike(0);
    EXPECT_NE(bike, nullptr);
    if (!bike) return v;
    v.push_back(first_person_camera(body_pose(*bike, kBodyRider), {0.5, 10, 90}, 0));
    const Cameras& all = cameras();
    EXPECT_FALSE(all.track.empty());
    if (!all.track.empty()) v.push_back(looking_at(all.track[0].position, body_pose(*bike, kBodyFrame).position, 60));
    return v;
  }

  DataSandbox box;
  SlotKinds kinds{};
  long state_problems = 0;
};
GlTestWindow* SceneFrame::window = nullptr;

TEST_F(SceneFrame, TheSkyBoxAboveTheGroundFromTheGateAndATrackCameraTheSameEveryTime) {
  for (const char* track : {"rabbithill", "gullyrun"}) {
    SCOPED_TRACE(track);
    ASSERT_TRUE(ride_on(track));
    int view = 0;
    for (const CameraFrame& camera : views()) {
      SCOPED_TRACE(view);
      const RgbFrame f = draw(camera, std::string("scene_") + track + "_" + std::to_string(view++));
      const int h = f.height;
      // The sky's own picture above, not the clear colour; light and blue.
      EXPECT_LT(clear_share(f, 0, h / 8), 0.05) << "no sky box";
      const MeanColour sky = f.mean(0, 0, f.width, h / 8);
      EXPECT_GT(sky.blue, sky.red) << "the sky is not blue";
      EXPECT_GT(sky.blue, 120);
      // The ground below: no sky, darker than the sky and varied.
      EXPECT_EQ(clear_share(f, h * 6 / 10, h), 0);
      const MeanColour low = f.mean(0, h * 6 / 10, f.width, h);
      EXPECT_LT(low.blue, sky.blue);
      EXPECT_GT(low.red + low.green + low.blue, 3 * 40) << "too dark";
      // The same camera draws the same frame.
      const RgbFrame again = draw(camera);
      EXPECT_TRUE(again.rgb == f.rgb) << "a second drawing differs";
    }
    free_session(current_session());
  }
}

TEST_F(SceneFrame, StatuesAndBillboardsStandWhereTheTrackPlacesThem) {
  for (const char* track : {"rabbithill", "gullyrun"}) {
    SCOPED_TRACE(track);
    ASSERT_TRUE(ride_on(track));
    Track& t = current_track();
    // The first placed statue (not a start gate) and the first tree-sized
    // billboard, each seen from a few of its sizes away at its middle.
    const Statue* statue = nullptr;
    for (const Statue& s : t.statues)
      if (!s.start_gate && s.model && s.texture) {
        statue = &s;
        break;
      }
    ASSERT_NE(statue, nullptr);
    int tree = -1;
    for (size_t k = kRoostBillboards; k < t.billboards.size() && tree < 0; ++k)
      if (t.billboards[k].texture && t.billboards[k].height > 15 && !t.billboards[k].internal) tree = static_cast<int>(k);
    ASSERT_GE(tree, 0);

    struct Subject {
      const char* name;
      double at[3];
      double reach;  // eye distance
    };
    const Billboard& b = t.billboards[tree];
    const Subject subjects[] = {
        {"statue", {statue->x, statue->y + 1.5, statue->z}, 12},
        {"billboard", {b.x, b.y + b.height / 2, b.z}, b.height * 1.5},
    };
    for (const Subject& s : subjects) {
      SCOPED_TRACE(s.name);
      // From the side facing the field's middle, a little above.
      const double mid = track_world_size(t) / 2;
      double dx = mid - s.at[0], dz = mid - s.at[2];
      const double len = std::hypot(dx, dz);
      dx = len > 0 ? dx / len : 1, dz = len > 0 ? dz / len : 0;
      double eye[3] = {s.at[0] + dx * s.reach, 0, s.at[2] + dz * s.reach};
      eye[1] = std::max(s.at[1], static_cast<double>(track_ground_height(t, static_cast<float>(eye[0]),
                                                                          static_cast<float>(eye[2]))) + 2) + 1;
      const CameraFrame camera = looking_at(eye, s.at, 60);
      const RgbFrame with = draw(camera, std::string("scene_") + track + "_" + s.name);
      const long drawn = render_stats().count[std::string(s.name) == "statue" ? kModelPolygons : kBillboardsDrawn];
      EXPECT_GT(drawn, 0);
      // Without it: the middle of the frame changes, the edges hardly.
      std::vector<Statue> statues;
      std::vector<Billboard> billboards;
      if (std::string(s.name) == "statue") {
        statues = t.statues;
        for (Statue& x : t.statues) x.model = 0;
      } else {
        billboards = t.billboards;
        for (Billboard& x : t.billboards) x.texture = 0;
      }
      const RgbFrame without = draw(camera, std::string("scene_") + track + "_no_" + s.name);
      if (!statues.empty()) t.statues = statues;
      if (!billboards.empty()) t.billboards = billboards;
      const int w = with.width, h = with.height;
      EXPECT_GT(difference(with, without, w * 7 / 16, h * 7 / 16, w * 9 / 16, h * 9 / 16), 12)
          << "nothing drawn at the middle";
    }
    free_session(current_session());
  }
}

TEST_F(SceneFrame, TheRiderIsDrawnWhereHeStandsAndHisOwnViewHidesHisBodyWhenAsked) {
  for (const char* track : {"rabbithill", "gullyrun"}) {
    SCOPED_TRACE(track);
    ASSERT_TRUE(ride_on(track));
    Bike* bike = slot_bike(0);
    ASSERT_NE(bike, nullptr);
    // From ten feet to his right and a little above.
    const BodyPose frame = body_pose(*bike, kBodyFrame);
    const double at[3] = {frame.position[0], frame.position[1] + 1, frame.position[2]};
    const double eye[3] = {at[0] + frame.rotation[0] * 10, at[1] + 3, at[2] + frame.rotation[6] * 10};
    const CameraFrame camera = looking_at(eye, at, 60);
    const RgbFrame with = draw(camera, std::string("scene_") + track + "_rider");
    const long polygons_with = render_stats().count[kModelPolygons];
    // The same view with the bike taken far away.
    ASSERT_TRUE(bike_place(*bike, current_track().terrain, at[0] + 300, at[2] + 300, 0));
    const RgbFrame without = draw(camera, std::string("scene_") + track + "_rider_gone");
    EXPECT_GT(polygons_with, render_stats().count[kModelPolygons]);
    const int w = with.width, h = with.height;
    EXPECT_GT(difference(with, without, w * 3 / 8, h * 3 / 8, w * 5 / 8, h * 5 / 8), 12) << "no rider at the middle";

    // His own eyes: with Hide 1st Person Rider fewer polygons (no body).
    const CameraFrame own = first_person_camera(body_pose(*bike, kBodyRider), {0.5, 10, 90}, 0);
    draw(own);
    const long with_body = render_stats().count[kModelPolygons];
    scene_options().hide_rider = true;
    draw(own);
    EXPECT_LT(render_stats().count[kModelPolygons], with_body);
    scene_options().hide_rider = false;
    free_session(current_session());
  }
}

// A demo ghost beside the local rider: invisible within half the fade
// distance, whole from the fade distance on, partly there in between (and
// drawn so: the frame lies between the frames with it whole and gone); a
// fade distance of 0 fades nothing; the rider himself and a robot always
// show, an empty slot never.
// With the robots' lines on ("--super-debug") a line through the view
// shows as a bright strip, more opaque near the eye; off, the frame is the
// world alone.
TEST_F(SceneFrame, TheRobotsLinesShowOverTheWorldWhenAsked) {
  EXPECT_FLOAT_EQ(debug_line_alpha(0), 1);
  EXPECT_FLOAT_EQ(debug_line_alpha(10), 0.9f);
  EXPECT_FLOAT_EQ(debug_line_alpha(30), 0.1f);
  EXPECT_FLOAT_EQ(debug_line_alpha(31), 1.0f / 16);
  EXPECT_FLOAT_EQ(debug_line_alpha(1e6), 1.0f / 16);
  ASSERT_TRUE(ride_on("rabbithill"));
  const Bike* bike = slot_bike(0);
  ASSERT_TRUE(bike);
  const BodyPose at = body_pose(*bike, kBodyFrame);
  const double eye[3] = {at.position[0], at.position[1] + 20, at.position[2]};
  const double target[3] = {at.position[0] + 20, at.position[1] + 15, at.position[2]};
  const CameraFrame camera = looking_at(eye, target, 60);
  // A line across the view 12 ft ahead, from left to right of the screen.
  LineTable& lines = current_session().lines;
  const LineTable kept = lines;
  lines.segments.assign(1, LineSlots());
  for (int k = -40; k <= 40; ++k) {
    const float p[3] = {static_cast<float>(eye[0] + 12), static_cast<float>(eye[1] - 3), static_cast<float>(eye[2] + k * 0.2)};
    lines.segments[0][0].points.push_back({{p[0], p[1], p[2]}, 10, 0});
  }
  const RgbFrame plain = draw(camera, "scene_robot_lines_off");
  scene_options().robot_lines = true;
  const RgbFrame with_lines = draw(camera, "scene_robot_lines_on");
  scene_options().robot_lines = false;
  lines = kept;
  int brighter = 0, darker = 0;
  for (int y = 0; y < plain.height; ++y)
    for (int x = 0; x < plain.width; ++x) {
      const uint8_t *a = plain.at(x, y), *b = with_lines.at(x, y);
      const int d = (b[0] + b[1] + b[2]) - (a[0] + a[1] + a[2]);
      brighter += d > 60, darker += d < -20;
    }
  EXPECT_GT(brighter, plain.width / 2) << "no line across the view";
  EXPECT_EQ(darker, 0);
}

// Each frame shows an animated picture as it stands at the race's step: a
// flag of three pictures, ten steps each, started as the race stood.
TEST_F(SceneFrame, AnimatedPicturesFollowTheRaceClock) {
  ASSERT_TRUE(ride_on("rabbithill"));
  auto picture = [](char b) { return std::string("J6 2 2\n") + std::string(12, b); };
  box.write_home("wave.seq", "ANIM1 3 3 10 0\n0 1 2\n" + picture(1) + picture(2) + picture(3));
  box.rescan();
  const unsigned id = texture_get("@wave.seq");
  ASSERT_NE(id, 0u);
  Session& s = current_session();
  const int start = s.race.race_step;
  texture_anim_start(id, start);
  const std::vector<CameraFrame> v = views();
  ASSERT_FALSE(v.empty());
  const struct {
    int after, shown;
  } steps[] = {{0, 0}, {9, 0}, {15, 1}, {25, 2}, {400, 2}};
  for (const auto& c : steps) {
    s.race.race_step = start + c.after;
    scene_render(current_session(), v[0]);
    window->next_frame();
    EXPECT_EQ(texture_anim_shown(id), c.shown) << c.after << " steps on";
  }
  texture_anim_stop(id);
}

// Watching a replay (no local rider), a replayed rider shows while his
// recording has a state within a second of the current step, before or
// after it, and is hidden once it has none (he left the race); robots
// always show.
TEST_F(SceneFrame, AReplayedRiderWithNoRecordedStateWithinASecondIsHidden) {
  kinds[0] = kinds[1] = kinds[2] = RobotSlot;
  ASSERT_TRUE(ride_on_table("rabbithill"));
  Session& s = current_session();
  ASSERT_TRUE(slot_bike(1) && slot_bike(2));
  s.slots[1].source = ReplayedSource;
  // Well into the race (only the clock is read here).
  s.race.race_step = 2000;
  const int now = step_count();
  float alpha[kSlotCount];
  const struct {
    int recorded;  // steps from now; none when 0
    bool shown;
  } cases[] = {{0, false}, {-129, false}, {-128, true}, {-1, true}, {128, true}, {129, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recorded);
    clear_all_history(demo_history());
    if (c.recorded != 0) add_state_to_history(demo_history(), 1, StateBytes{}, now + c.recorded);
    rider_alphas(current_session(), 40, alpha, kSlotCount);
    EXPECT_EQ(alpha[1], c.shown ? 1 : 0);
    EXPECT_EQ(alpha[0], 1);
    EXPECT_EQ(alpha[2], 1);
  }
  clear_all_history(demo_history());
}

TEST_F(SceneFrame, AGhostFadesByItsDistanceFromTheRider) {
  // Slot 1 is made a ghost by its source alone (a replayed slot).
  kinds[0] = HumanSlot;
  kinds[1] = kinds[2] = RobotSlot;
  ASSERT_TRUE(ride_on_table("rabbithill"));
  Session& s = current_session();
  Bike* rider = slot_bike(0);
  Bike* ghost = slot_bike(1);
  ASSERT_TRUE(rider && ghost && slot_bike(2));
  s.slots[1].source = ReplayedSource;
  const Terrain& ground = current_track().terrain;
  const BodyPose at = body_pose(*rider, kBodyFrame);
  const double fade = 40;
  float alpha[kSlotCount];
  // Beside him to his right, d feet away.
  auto place_ghost = [&](double d) {
    return bike_place(*ghost, ground, at.position[0] + at.rotation[0] * d, at.position[2] + at.rotation[6] * d, 0);
  };
  for (double d : {5.0, 15.0, 25.0, 30.0, 35.0, 45.0, 80.0}) {
    SCOPED_TRACE(d);
    ASSERT_TRUE(place_ghost(d));
    rider_alphas(current_session(), fade, alpha, kSlotCount);
    EXPECT_EQ(alpha[0], 1);
    EXPECT_EQ(alpha[2], 1);
    EXPECT_EQ(alpha[3], 0);
    const BodyPose there = body_pose(*ghost, kBodyFrame);
    const double* g = there.position;
    const double apart = std::hypot(g[0] - at.position[0], g[1] - at.position[1], g[2] - at.position[2]);
    if (apart < fade / 2 - 1) {
      EXPECT_EQ(alpha[1], 0);
    } else if (apart > fade + 1) {
      EXPECT_EQ(alpha[1], 1);
    } else if (apart > fade / 2 + 1 && apart < fade - 1) {
      EXPECT_TRUE(alpha[1] > 0 && alpha[1] < 1) << alpha[1];
    }
    rider_alphas(current_session(), 0, alpha, kSlotCount);
    EXPECT_EQ(alpha[1], 1) << "a fade distance of 0 fades nothing";
  }

  // Seen from behind both, the ghost partly faded lies between itself
  // whole and gone.
  ASSERT_TRUE(place_ghost(30));
  const BodyPose g = body_pose(*ghost, kBodyFrame);
  const double target[3] = {g.position[0], g.position[1] + 1, g.position[2]};
  const double eye[3] = {target[0] + g.rotation[2] * 12, target[1] + 2, target[2] + g.rotation[8] * 12};
  const CameraFrame camera = looking_at(eye, target, 60);
  scene_options().ghost_fade_distance = 0;
  const RgbFrame whole = draw(camera, "scene_ghost_whole");
  scene_options().ghost_fade_distance = 40;
  const RgbFrame faded = draw(camera, "scene_ghost_faded");
  scene_options().ghost_fade_distance = 1000;
  const RgbFrame gone = draw(camera, "scene_ghost_gone");
  const int w = whole.width, h = whole.height;
  const double shown = difference(whole, gone, w * 3 / 8, h * 3 / 8, w * 5 / 8, h * 5 / 8);
  EXPECT_GT(shown, 12) << "no ghost at the middle";
  EXPECT_GT(difference(faded, gone, w * 3 / 8, h * 3 / 8, w * 5 / 8, h * 5 / 8), shown * 0.2);
  EXPECT_GT(difference(faded, whole, w * 3 / 8, h * 3 / 8, w * 5 / 8, h * 5 / 8), shown * 0.2);
}

TEST_F(SceneFrame, TheSunsFlareShowsOverTheSkyAndFuglyDrawsNoSky) {
  ASSERT_TRUE(ride_on("rabbithill"));
  const Track& t = current_track();
  ASSERT_FALSE(t.lighting.flares.empty());
  const Bike* bike = slot_bike(0);
  ASSERT_NE(bike, nullptr);
  // From above the rider, looking at the sun a little off the middle.
  const BodyPose p = body_pose(*bike, kBodyFrame);
  const double eye[3] = {p.position[0], p.position[1] + 6, p.position[2]};
  const float* sun = t.lighting.flares[0].where;
  const double at[3] = {eye[0] + sun[0] * 100 + 8, eye[1] + sun[1] * 100, eye[2] + sun[2] * 100};
  const CameraFrame camera = looking_at(eye, at, 90);
  const RgbFrame flare = draw(camera, "scene_sun_flare");
  graphics_params().lens_flares = false;
  const RgbFrame plain = draw(camera, "scene_sun_no_flare");
  // Added light: the frame only gets brighter, and clearly so somewhere.
  long brighter = 0, darker = 0;
  for (size_t k = 0; k + 2 < flare.rgb.size(); k += 3) {
    const double d = luma(&flare.rgb[k]) - luma(&plain.rgb[k]);
    brighter += d > 8;
    darker += d < -1;
  }
  EXPECT_GT(brighter, 50) << "no flare";
  EXPECT_EQ(darker, 0);

  scene_options().fugly = true;
  const RgbFrame fugly = draw(camera, "scene_fugly");
  EXPECT_GT(clear_share(fugly, 0, fugly.height / 8), 0.95) << "the clear colour is the sky";
}

}  // namespace
