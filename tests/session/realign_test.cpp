// A fallen player's bike, leaning and stopped across the course, is turned
// back toward the course by "Realign After Fall" when the session has the
// robots' lines of the track, and only then.
#include <cmath>

#include "bike/body_pose.h"
#include "bike/bike.h"
#include "bike/roll.h"
#include "robot/line_ahead.h"
#include "robot/line_segments.h"
#include "tests/session/session_fixture.h"

namespace {

double wrap(double a) { return std::remainder(a, 2 * kPi); }

double heading_of(const Bike& b) {
  const double* r = body_rotation(b, kBodyFrame);
  return std::atan2(r[2], r[10]);  // of the frame's backward axis: 0 facing -z
}

// Every body of the bike turned by `angle` about the horizontal axis
// through `pivot`, at rest.
void tilt(Bike& b, const double pivot[3], const double axis[3], double angle) {
  // The turn as a matrix (about the axis made unit length), rows of three.
  const Vec3 along{axis[0], axis[1], axis[2]};
  const Vec3 u = along * (1 / length(along));
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  const double turn[3][3] = {{t * u.x * u.x + c, t * u.x * u.y - s * u.z, t * u.x * u.z + s * u.y},
                             {t * u.x * u.y + s * u.z, t * u.y * u.y + c, t * u.y * u.z - s * u.x},
                             {t * u.x * u.z - s * u.y, t * u.y * u.z + s * u.x, t * u.z * u.z + c}};
  const Vec3 centre{pivot[0], pivot[1], pivot[2]};
  for (int body = 0; body < kBikeBodies; ++body) {
    const Vec3 d = body_position(b, body) - centre;
    const Vec3 moved{turn[0][0] * d.x + turn[0][1] * d.y + turn[0][2] * d.z,
                     turn[1][0] * d.x + turn[1][1] * d.y + turn[1][2] * d.z,
                     turn[2][0] * d.x + turn[2][1] * d.y + turn[2][2] * d.z};
    set_body_position(b, body, centre + moved);
    const double* old = body_rotation(b, body);  // rows of four
    double r[12] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[4 * i + j] = turn[i][0] * old[j] + turn[i][1] * old[4 + j] + turn[i][2] * old[8 + j];
    set_body_rotation(b, body, r);
    set_body_velocity(b, body, Vec3{});
    set_body_angular_velocity(b, body, Vec3{});
  }
}

class Realign : public SessionTest {
 protected:
  // The player alone after the gate drop, his bike stopped across the
  // course 40 degrees over, at the middle of a line of the stretch he is
  // in. How far (radians) the bike turned toward the course point in half
  // a second, and the heading error it started with.
  double turned_toward_course(int line_skill, bool auto_align, double* error_before = nullptr) {
    for (int& k : kinds) k = EmptySlot;
    kinds[0] = HumanSlot;
    request.table = &kinds;
    request.track = "rabbithill";
    request.line_skill = 0;  // the lines to aim at, with or without the session's
    SetupValues player;
    player.arcade = false;  // arcade physics ends the foot's help before the realign
    player.auto_align = auto_align;
    request.player = &player;
    EXPECT_TRUE(session_setup(session, request));
    Session& s = session;
    run(s.race.start_step + kStepsPerSecond);
    const LineTable lines = s.lines;  // the lines as loaded, whatever the session keeps
    s.line_skill = line_skill;
    Bike& b = *s.slots[0].bike;
    const int seg = fold_segment(lines.map, rider_segment(lines.map, s.slots[0].timing.gates_passed));
    EXPECT_GE(seg, 0);
    const Line* line = nullptr;
    for (const Line& l : lines.segments[size_t(seg)])
      if (l.point_count() >= 8) {
        line = &l;
        break;
      }
    EXPECT_TRUE(line) << "the shipped track has lines";
    if (!line) return 0;
    const int mid = line->point_count() / 2;
    const float* a = line->points[size_t(mid - 1)].position;
    const float* c = line->points[size_t(mid + 1)].position;
    const float* m = line->points[size_t(mid)].position;
    const double along = std::atan2(-(c[0] - a[0]), -(c[2] - a[2]));  // the heading riding the line
    bike_place(b, current_track().terrain, m[0], m[2], along + kPi / 2);
    const Vec3 fp = body_position(b, kBodyFrame);
    const double pivot[3] = {fp[0], terrain_height_at(current_track().terrain, fp[0], fp[2]), fp[2]};
    const double* r = body_rotation(b, kBodyFrame);
    const double forward[3] = {-r[2], 0, -r[10]};
    tilt(b, pivot, forward, 40 * kDegreesToRadians);
    EXPECT_NEAR(std::fabs(roll_from_rotation(body_rotation(b, kBodyFrame), 0)), 40 * kDegreesToRadians, 0.01);

    const Vec3 p = body_position(b, kBodyFrame);
    const double position[3] = {p[0], p[1], p[2]};
    double point[2];
    EXPECT_TRUE(line_point_ahead(lines, s.slots[0].timing.gates_passed, position, point));
    auto error = [&] {
      const Vec3 q = body_position(b, kBodyFrame);
      return std::fabs(wrap(std::atan2(-(point[0] - q[0]), -(point[1] - q[2])) - heading_of(b)));
    };
    const double before = error();
    if (error_before) *error_before = before;
    run(kStepsPerSecond / 2);
    EXPECT_TRUE(bike_state_finite(b));
    return before - error();
  }
};

TEST_F(Realign, AFallenPlayerIsTurnedTowardTheCourseWhenTheSessionHasLines) {
  double before = 0;
  const double turned = turned_toward_course(0, true, &before);
  EXPECT_GT(before, 1.0) << "across the course";
  EXPECT_GT(turned, 0.3) << "turned toward the course";
}

TEST_F(Realign, NoTurnWithoutLinesOrWithTheOptionOff) {
  EXPECT_LT(std::fabs(turned_toward_course(-1, true)), 0.1) << "no lines loaded";
  free_session(session);
  EXPECT_LT(std::fabs(turned_toward_course(0, false)), 0.1) << "Realign After Fall off";
}

}  // namespace
