// The bikes and riders: for every model prefix of the catalogue the six
// part models (frame, side plates, fork upper, front plate, fork lower,
// swingarm) and the bike's graphics; the two wheels and their graphics; the
// skinned rider body (nine bones: arms along +-x and legs down -y in the
// bind pose), his first-person body, his helmeted head and the plate on his
// back, with the riding gear and helmets.
//
// Every part is modelled in the bike's creation coordinates (facing -z, the
// ground near y = 0) and stored relative to its body's place, so that it is
// drawn at that body's pose. The families differ where a rider sees it: a
// two-stroke's fat expansion chamber under the engine and slim silencer, a
// four-stroke's big head, header round the right side and high muffler
// (bigger on a 450), and the 50's air-cooled finned barrel, small tank and
// short pipe (its "-mini" variant of the matching 125's parts).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tools/datagen/bike_meshes.h"
#include "tools/datagen/canvas.h"
#include "tools/datagen/datagen.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// ---- where the bodies are (the catalogue's creation pose) ----

const P3 kFrame{0, 1.98f, 3.6f}, kForkUpper{0, 2.9f, 2.16f}, kForkLower{0, 1.77f, 1.59f},
    kSwingarm{0, 1.34f, 4.99f}, kFrontAxle{0, 1.09f, 1.11f}, kRearAxle{0, 1.04f, 6.0f}, kPivot{0, 1.58f, 4.17f};
// The steering axis, up and back.
const P3 kSteer = [] {
  const P3 d{0, 1.13f, 0.57f};
  const float l = std::sqrt(d.y * d.y + d.z * d.z);
  return P3{0, d.y / l, d.z / l};
}();
P3 on_fork(float t, float x = 0) { return kFrontAxle + kSteer * t + P3{x, 0, 0}; }

// Moves a part from bike coordinates to its body's.
JmPart at_body(JmPart part, P3 body) {
  jm_transform(part, JmTransform::translate(-body.x, -body.y, -body.z));
  return part;
}

// ---- the bike picture: regions of a 256 x 256 picture ----

constexpr int kBikePicture = 256;
UvRect bike_uv(int x0, int y0, int x1, int y1) { return UvRect::pixels(kBikePicture, kBikePicture, x0, y0, x1, y1); }
const UvRect kGraphic = bike_uv(0, 0, 128, 128);      // plastics with the brand's graphic
const UvRect kPlastic = bike_uv(132, 4, 188, 60);      // plain brand colour
const UvRect kSecond = bike_uv(196, 4, 252, 60);       // the second plastic colour
const UvRect kSeat = bike_uv(128, 64, 256, 128);       // seat cover, top stripe up
const UvRect kFrameMetal = bike_uv(4, 132, 60, 188);   // the frame's colour
const UvRect kEngine = bike_uv(64, 128, 128, 192);     // cases and barrel, with fins
const UvRect kPipe = bike_uv(132, 132, 188, 188);      // exhaust pipe
const UvRect kSilencer = bike_uv(192, 128, 256, 192);  // silencer with its band
const UvRect kBlack = bike_uv(4, 196, 60, 252);        // black plastic and rubber
const UvRect kStanchion = bike_uv(68, 196, 124, 252);  // fork tubes
const UvRect kSlider = bike_uv(132, 196, 188, 252);    // fork legs, anodised
const UvRect kChrome = bike_uv(196, 196, 252, 252);    // bars, pegs, discs

struct Scheme {
  Rgb plastic, second, frame, graphic, seat_top;
};

struct Brand {
  const char* start;  // prefix start
  Rgb colour, second, frame;
};
const Brand kBrands[] = {
    {"cr", Rgb::bytes(206, 22, 28), Rgb::bytes(244, 244, 240), Rgb::bytes(190, 192, 196)},
    {"kx", Rgb::bytes(110, 196, 40), Rgb::bytes(110, 196, 40), Rgb::bytes(60, 130, 40)},
    {"rm", Rgb::bytes(250, 208, 10), Rgb::bytes(250, 208, 10), Rgb::bytes(40, 60, 140)},
    {"yz", Rgb::bytes(16, 64, 186), Rgb::bytes(244, 244, 240), Rgb::bytes(30, 60, 150)},
};
const Brand kOrange{"", Rgb::bytes(250, 106, 8), Rgb::bytes(244, 244, 240), Rgb::bytes(246, 110, 20)};

bool same(const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

const Brand& brand_of(const std::string& prefix) {
  for (const Brand& b : kBrands)
    if (prefix.compare(0, std::strlen(b.start), b.start) == 0) return b;
  return kOrange;  // the "sx" and "sxf" models
}

// alt: 0 the factory look, 1 white plastics with the brand's colour as the
// graphic, 2 black plastics with it; the special edition is black and white.
Scheme scheme_of(const std::string& prefix, int alt) {
  const Brand& b = brand_of(prefix);
  const Rgb white = Rgb::bytes(244, 244, 240), black = Rgb::bytes(28, 28, 30);
  if (prefix == "yz250f_se") return {black, white, Rgb::bytes(30, 30, 34), Rgb::bytes(16, 64, 186), white};
  switch (alt) {
    case 1: return {white, b.colour, b.frame, b.colour, b.colour};
    case 2: return {black, b.colour, Rgb::bytes(36, 36, 40), b.colour, b.colour};
    default: return {b.colour, b.second, b.frame, same(b.second, b.colour) ? black : white, b.colour};
  }
}

// The number plate's colours, written beside the bike's picture: blue
// Yamaha and yellow Suzuki boards, green Kawasaki ones, black on the black
// schemes; white with black digits (no info) otherwise.
std::string plate_info(const std::string& prefix, int alt) {
  auto tag = [](const char* name, Rgb c) {
    char line[96];
    std::snprintf(line, sizeof line, "[%s:%.3f,%.3f,%.3f]\n", name, c.r, c.g, c.b);
    return std::string(line);
  };
  const Rgb white{1, 1, 1}, black{0, 0, 0};
  if (prefix == "yz250f_se" || alt == 2) return tag("numberbackground", Rgb::bytes(28, 28, 30)) + tag("numberforeground", white);
  if (alt == 1) return tag("numberforeground", brand_of(prefix).colour * 0.8);
  const std::string b = brand_of(prefix).start;
  if (b == "yz") return tag("numberbackground", Rgb::bytes(16, 64, 186)) + tag("numberforeground", white);
  if (b == "rm") return tag("numberbackground", Rgb::bytes(250, 208, 10)) + tag("numberforeground", black);
  if (b == "kx") return tag("numberbackground", Rgb::bytes(110, 196, 40)) + tag("numberforeground", black);
  return "";
}

std::string bike_picture(const std::string& prefix, int alt, bool two_stroke) {
  const Scheme s = scheme_of(prefix, alt);
  const int n = kBikePicture;
  Canvas c(n, n);
  auto fill = [&](int x0, int y0, int x1, int y1, Rgb col, double grain, uint32_t seed) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) c.paint(x, y, col * (1 - grain + grain * tile_fbm(x / 64.0, y / 64.0, 4, seed)));
  };
  // The graphic: brand colour, a sweeping stripe of the graphic colour and
  // a thin black pin stripe.
  fill(0, 0, 128, 128, s.plastic, 0.06, 1);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const double d = (x - 10) * 0.55 + (128 - y) - 96;  // a diagonal band
      if (d > 0 && d < 22) c.paint(x, y, s.graphic);
      if (d >= 22 && d < 26) c.paint(x, y, Rgb::bytes(20, 20, 22));
    }
  fill(128, 0, 192, 64, s.plastic, 0.05, 2);
  fill(192, 0, 256, 64, s.second, 0.05, 3);
  // Seat: dark grippy cover, the top stripe in the brand colour.
  fill(128, 64, 256, 128, Rgb::bytes(34, 34, 36), 0.25, 4);
  c.rect(128, 64, 256, 84, s.seat_top * 0.9);
  fill(0, 128, 64, 192, s.frame, 0.08, 5);
  // Engine: cast grey with dark fins.
  const Rgb cast = two_stroke ? Rgb::bytes(120, 122, 126) : Rgb::bytes(70, 72, 78);
  fill(64, 128, 128, 192, cast, 0.2, 6);
  for (int y = 132; y < 192; y += 8) c.rect(64, y, 128, y + 3, cast * 0.55);
  // Pipes: a two-stroke's chamber is dark, a four-stroke's header bright.
  fill(128, 128, 192, 192, two_stroke ? Rgb::bytes(58, 56, 54) : Rgb::bytes(196, 178, 150), 0.15, 7);
  fill(192, 128, 256, 192, Rgb::bytes(200, 202, 206), 0.1, 8);
  c.rect(192, 150, 256, 170, s.plastic);
  fill(0, 192, 64, 256, Rgb::bytes(26, 26, 28), 0.2, 9);
  fill(64, 192, 128, 256, Rgb::bytes(214, 170, 60), 0.1, 10);  // gold stanchions
  fill(128, 192, 192, 256, Rgb::bytes(40, 40, 46), 0.1, 11);
  fill(192, 192, 256, 256, Rgb::bytes(196, 198, 204), 0.12, 12);
  return c.png_rgb();
}

// ---- the bike's parts ----

enum class Engine { Two125, Two250, Four250, Four450, Mini50 };

bool two_stroke(Engine e) { return e == Engine::Two125 || e == Engine::Two250 || e == Engine::Mini50; }

// A box with rounded edges; a plain one in a distant variant, where an
// edge is less than a pixel.
JmPart box(P3 centre, float sx, float sy, float sz, const UvRect& uv, float round = 0.04f) {
  const UvRect faces[6] = {uv, uv, uv, uv, uv, uv};
  JmPart b = rounded_box(sx, sy, sz, shapes_coarse() ? 0 : round, 1, faces);
  jm_transform(b, JmTransform::translate(centre.x, centre.y, centre.z));
  return b;
}

JmPart shiny(JmPart p, float exponent, float level) {
  p.shininess = exponent;
  p.specular = {level, level, level};
  return p;
}

// The side number boards under the seat: plastic in the frame model, the
// plates' faces just outside them.
const std::vector<std::array<float, 2>> kSideBoard = {{4.3f, 3.22f}, {5.7f, 3.26f}, {5.55f, 2.65f}, {4.5f, 2.5f}};
const std::vector<std::array<float, 2>> kSideBoardMini = {{4.5f, 3.2f}, {5.4f, 3.22f}, {5.35f, 2.75f}, {4.6f, 2.7f}};
constexpr float kSideBoardX = 0.36f;

std::vector<JmPart> frame_model(Engine e) {
  const bool mini = e == Engine::Mini50;
  std::vector<JmPart> metal, plastic, dark, engine;
  // Steering head and the twin spars back to the swingarm pivot, the down
  // tube under the engine, the subframe under the seat.
  const P3 head_low = on_fork(2.15f) + P3{0, 0, 0.05f}, head_top = on_fork(2.9f) + P3{0, 0, 0.05f};
  metal.push_back(tube({head_low, head_top}, {0.11f}, 12, kFrameMetal));
  for (float side : {-1.0f, 1.0f}) {
    metal.push_back(tube({head_top + P3{0, -0.05f, 0.05f}, {side * 0.28f, 3.05f, 3.0f}, {side * 0.36f, 2.7f, 3.9f},
                          {side * 0.38f, 2.1f, 4.2f}, {side * 0.38f, 1.45f, 4.2f}},
                         {0.085f}, 8, kFrameMetal));
    metal.push_back(tube({{side * 0.3f, 2.75f, 4.2f}, {side * 0.27f, 3.0f, 5.1f}, {side * 0.22f, 3.1f, 6.0f}},
                         {0.045f}, 6, kFrameMetal));
    metal.push_back(tube({{side * 0.36f, 2.0f, 4.35f}, {side * 0.25f, 3.0f, 5.8f}}, {0.04f}, 6, kFrameMetal));
    // Footpegs, folded out.
    metal.push_back(box({side * 0.56f, 1.423f, 4.184f}, 0.36f, 0.07f, 0.16f, kChrome, 0.02f));
  }
  metal.push_back(tube({head_low, {0, 2.2f, 2.55f}, {0, 1.15f, 2.95f}, {0, 0.9f, 3.6f}, {0, 1.0f, 4.1f}, {0, 1.5f, 4.2f}},
                       {0.07f}, 8, kFrameMetal));
  // The shock on its spring.
  metal.push_back(tube({{0, 3.0f, 4.35f}, {0, 1.65f, 4.7f}}, {0.13f}, 10, kStanchion));
  // The engine: cases, barrel and head (or finned barrel), clutch cover.
  const float w = e == Engine::Four450 ? 0.72f : e == Engine::Mini50 ? 0.5f : e == Engine::Two125 ? 0.56f : 0.64f;
  engine.push_back(box({0, 1.45f, 3.65f}, w, 0.7f, 1.05f, kEngine, 0.12f));
  engine.push_back(box({0.05f + w / 2, 1.45f, 3.45f}, 0.08f, 0.5f, 0.55f, kEngine, 0.04f));
  JmPart barrel;
  if (e == Engine::Four250 || e == Engine::Four450) {
    const float s = e == Engine::Four450 ? 1.15f : 1.0f;
    barrel = box({0, 0, 0}, 0.5f * s, 0.6f, 0.5f * s, kEngine, 0.06f);
    barrel.append(box({0, 0.45f, 0}, 0.62f * s, 0.35f, 0.62f * s, kEngine, 0.1f));  // the cam head
  } else if (mini) {
    for (int k = 0; k < 6; ++k) barrel.append(box({0, -0.2f + k * 0.1f, 0}, 0.62f, 0.04f, 0.55f, kEngine, 0.02f));
    barrel.append(box({0, 0.05f, 0}, 0.3f, 0.7f, 0.3f, kEngine, 0.05f));
  } else {
    barrel = box({0, 0, 0}, 0.42f, 0.62f, 0.42f, kEngine, 0.08f);
  }
  jm_transform(barrel, JmTransform::rotate_x(0.35f).then(JmTransform::translate(0, 2.15f, 3.35f)));
  engine.push_back(barrel);
  // Radiators beside the down tube (the 50 is air cooled).
  if (!mini)
    for (float side : {-1.0f, 1.0f}) dark.push_back(box({side * 0.4f, 2.55f, 2.95f}, 0.1f, 0.75f, 0.55f, kBlack, 0.02f));
  // Exhaust.
  JmPart pipe, silencer;
  switch (e) {
    case Engine::Two125:
    case Engine::Two250: {
      const float belly = e == Engine::Two250 ? 0.24f : 0.2f;
      pipe = tube({{0, 2.25f, 3.05f}, {0.05f, 2.1f, 2.55f}, {0.18f, 1.55f, 2.45f}, {0.3f, 1.15f, 2.8f},
                   {0.4f, 1.25f, 3.5f}, {0.44f, 1.8f, 4.2f}, {0.42f, 2.35f, 4.6f}},
                  {0.09f, 0.13f, belly, belly, belly * 0.8f, 0.1f, 0.07f}, 14, kPipe);
      silencer = tube({{0.42f, 2.35f, 4.6f}, {0.4f, 2.8f, 5.6f}, {0.38f, 2.95f, 6.0f}}, {0.11f}, 12, kSilencer);
      break;
    }
    case Engine::Four250:
    case Engine::Four450: {
      const float r = e == Engine::Four450 ? 0.24f : 0.2f;
      pipe = tube({{0, 2.5f, 3.0f}, {0.05f, 2.35f, 2.65f}, {0.25f, 2.0f, 2.6f}, {0.42f, 1.85f, 3.0f},
                   {0.46f, 2.0f, 3.9f}, {0.44f, 2.35f, 4.5f}},
                  {0.07f}, 10, kPipe);
      // The muffler runs under the side plate up to the fender.
      silencer = tube({{0.44f, 2.35f, 4.5f}, {0.43f, 2.3f, 4.9f}, {0.42f, 2.55f, 5.6f}, {0.41f, 2.95f, 6.25f},
                       {0.4f, 3.0f, 6.4f}},
                      {r * 0.6f, r, r, r, r * 0.7f}, 14, kSilencer);
      break;
    }
    case Engine::Mini50:
      pipe = tube({{0, 2.2f, 3.1f}, {0.1f, 1.8f, 2.9f}, {0.35f, 1.3f, 3.2f}, {0.4f, 1.6f, 4.0f}},
                  {0.06f, 0.12f, 0.14f, 0.07f}, 12, kPipe);
      silencer = tube({{0.4f, 1.6f, 4.0f}, {0.38f, 2.4f, 5.2f}}, {0.08f}, 10, kSilencer);
      break;
  }
  metal.push_back(shiny(pipe, 40, 0.6f));
  metal.push_back(shiny(silencer, 60, 0.8f));
  // Tank and seat; the seat runs from the tank back over the subframe.
  const float tank_w = mini ? 0.3f : 0.42f;
  plastic.push_back(loft({{2.55f, 3.2f, tank_w * 0.6f, 0.18f}, {2.9f, 3.28f, tank_w, 0.25f}, {3.5f, 3.25f, tank_w, 0.24f},
                          {3.9f, 3.2f, tank_w * 0.8f, 0.18f}},
                         16, kPlastic, 2.5f, 4, 3, 3.5f));
  JmPart seat = loft({{3.35f, 3.42f, 0.22f, 0.06f, 4}, {3.8f, 3.38f, 0.3f, 0.12f, 4}, {4.6f, 3.28f, 0.31f, 0.13f, 4},
                      {5.5f, 3.3f, 0.28f, 0.12f, 4}, {6.05f, 3.35f, 0.2f, 0.08f, 4}},
                     16, kSeat, 3.3f, 6.1f, 3.1f, 3.5f);
  dark.push_back(shiny(seat, 4, 0.05f));
  // Shrouds over the radiators, carrying the graphic.
  const std::vector<std::array<float, 2>> shroud =
      mini ? std::vector<std::array<float, 2>>{{2.6f, 3.3f}, {3.4f, 3.25f}, {3.2f, 2.8f}, {2.7f, 2.75f}}
           : std::vector<std::array<float, 2>>{{2.45f, 3.42f}, {3.65f, 3.33f}, {3.75f, 3.1f}, {3.2f, 2.25f}, {2.65f, 2.15f},
                                               {2.4f, 2.85f}};
  for (float side : {-1.0f, 1.0f}) {
    const float x = side * (mini ? 0.38f : 0.5f);
    JmPart p = plate(shroud, x, 0.05f, side < 0 ? kGraphic : UvRect{kGraphic.u1, kGraphic.v0, kGraphic.u0, kGraphic.v1},
                     2.3f, 3.8f, 2.1f, 3.5f, kPlastic);
    plastic.push_back(p);
  }
  // The side number boards under the seat.
  for (float side : {-1.0f, 1.0f})
    plastic.push_back(plate(mini ? kSideBoardMini : kSideBoard, side * kSideBoardX, 0.04f, kSecond, 4.3f, 5.7f, 2.5f, 3.3f,
                            kSecond));
  // Rear fender and the airbox covers.
  plastic.push_back(strip({{5.2f, 3.2f}, {5.9f, 3.3f}, {6.5f, 3.42f}, {7.05f, 3.62f}}, {0.3f, 0.34f, 0.3f, 0.2f}, 0.03f,
                          kSecond));
  for (float side : {-1.0f, 1.0f})
    dark.push_back(box({side * 0.3f, 2.8f, 4.6f}, 0.12f, 0.5f, 0.6f, kBlack, 0.06f));

  std::vector<JmPart> parts;
  for (auto* group : {&metal, &engine, &plastic, &dark}) {
    JmPart all;
    for (const JmPart& p : *group) all.append(p);
    all.shininess = group == &plastic ? 24 : group == &metal ? 32 : 8;
    const float level = group == &plastic ? 0.35f : group == &metal ? 0.5f : 0.1f;
    all.specular = {level, level, level};
    parts.push_back(at_body(all, kFrame));
  }
  return parts;
}

// A plate's face: a quad through four corners (counter-clockwise seen
// from outside), the whole plate picture on it, read the right way round
// from outside.
JmPart plate_face(P3 a, P3 b, P3 c, P3 d) {
  JmPart p;
  const P3 e1 = b - a, e2 = d - a;
  P3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
  const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  n = n * (1 / l);
  const P3 corners[4] = {a, b, c, d};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k) {
    JmVertex v;
    v.position = {corners[k].x, corners[k].y, corners[k].z};
    v.normal = {n.x, n.y, n.z};
    v.uv = {uv[k][0], uv[k][1]};
    p.add(v);
  }
  p.quad(0, 1, 2, 3);
  p.shininess = 16;
  p.specular = {0.3f, 0.3f, 0.3f};
  return p;
}

// The front number board: in front of the bars, leaning back like the fork.
// The plastic board is part of the fork upper; the plate model is its face.
struct Board {
  P3 centre, right, up;  // half extents along its axes
};
Board front_board(bool mini) {
  const float w = mini ? 0.3f : 0.36f, h = mini ? 0.24f : 0.3f;
  const P3 up = kSteer * h, right{w, 0, 0};
  return {on_fork(2.55f) + P3{0, 0.12f, -0.34f}, right, up};
}

std::vector<JmPart> front_plate_model(bool mini) {
  const Board b = front_board(mini);
  const P3 ahead = P3{0, -kSteer.z, kSteer.y} * -0.03f;  // just in front of the board
  const P3 c = b.centre + ahead;
  // Seen from the front (-z) the rider's right (+x) is on the left.
  JmPart face = plate_face(c + b.right - b.up, c - b.right - b.up, c - b.right + b.up, c + b.right + b.up);
  return {at_body(face, kForkUpper)};
}

std::vector<JmPart> side_plates_model(bool mini) {
  JmPart all;
  // The face is the board's inner rectangle, between its slanted ends.
  const float z0 = mini ? 4.62f : 4.55f, z1 = mini ? 5.3f : 5.5f, y0 = mini ? 2.78f : 2.62f, y1 = mini ? 3.16f : 3.18f;
  const float x = kSideBoardX + 0.012f;
  // Left (-x): seen from outside the front (-z) is on the left.
  all.append(plate_face({-x, y0, z0}, {-x, y0, z1}, {-x, y1, z1}, {-x, y1, z0}));
  all.append(plate_face({x, y0, z1}, {x, y0, z0}, {x, y1, z0}, {x, y1, z1}));
  return {at_body(all, kFrame)};
}

std::vector<JmPart> fork_upper_model(bool mini) {
  JmPart metal, dark, plastic;
  for (float side : {-1.0f, 1.0f}) {
    const float x = side * 0.4167f;
    metal.append(tube({on_fork(1.2f, x), on_fork(2.35f, x)}, {0.085f}, 12, kStanchion));
    dark.append(tube({on_fork(2.35f, x), on_fork(3.0f, x)}, {0.1f}, 12, kSlider));
  }
  // Triple clamps.
  for (float t : {2.25f, 2.9f}) metal.append(box(on_fork(t), 1.0f, 0.12f, 0.32f, kChrome, 0.05f));
  // Handlebar from grip to grip, with the bar pad and black grips.
  const float gy = 4.045f, gz = 2.913f;
  metal.append(tube({{-1.0f, gy, gz}, {-0.7f, gy - 0.03f, gz - 0.08f}, {-0.35f, gy - 0.2f, gz - 0.28f},
                     {0.35f, gy - 0.2f, gz - 0.28f}, {0.7f, gy - 0.03f, gz - 0.08f}, {1.0f, gy, gz}},
                    {0.05f}, 8, kChrome));
  for (float side : {-1.0f, 1.0f})
    dark.append(tube({{side * 0.82f, gy - 0.01f, gz - 0.03f}, {side * 1.15f, gy, gz + 0.01f}}, {0.075f}, 8, kBlack));
  dark.append(box({0, gy - 0.15f, gz - 0.3f}, 0.55f, 0.12f, 0.14f, kBlack, 0.05f));
  // The high front fender under the lower clamp, reaching well forward.
  plastic.append(strip({{2.3f, 2.98f}, {1.7f, 3.08f}, {1.1f, 3.04f}, {0.4f, 2.9f}, {-0.2f, 2.66f}},
                       {0.22f, 0.28f, 0.3f, 0.28f, 0.2f}, 0.03f, kPlastic));
  // The front number board, its face the plate model's.
  const Board b = front_board(mini);
  JmPart board = plate({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, 0, 0.04f, kPlastic, -1, 1, -1, 1, kPlastic);
  // Built across z and y at x = 0: turn it to stand across x, leaning back.
  for (JmVertex& v : board.vertices) {
    const float x = v.position[0], y = v.position[1], z = v.position[2];
    const P3 forward{0, kSteer.z, -kSteer.y};  // across the fork, ahead
    const P3 p = b.centre + b.right * (z * 1.08f) + b.up * (y * 1.08f) + forward * x;
    const P3 n = P3{v.normal[2], 0, 0} + kSteer * v.normal[1] + forward * v.normal[0];
    v.position = {p.x, p.y, p.z};
    v.normal = {n.x, n.y, n.z};
  }
  plastic.append(board);
  metal = shiny(metal, 48, 0.7f);
  dark = shiny(dark, 8, 0.1f);
  plastic = shiny(plastic, 24, 0.35f);
  return {at_body(metal, kForkUpper), at_body(dark, kForkUpper), at_body(plastic, kForkUpper)};
}

std::vector<JmPart> fork_lower_model() {
  JmPart legs;
  for (float side : {-1.0f, 1.0f}) {
    const float x = side * 0.4167f;
    legs.append(tube({on_fork(-0.05f, x), on_fork(1.3f, x)}, {0.11f}, 12, kSlider));
    legs.append(box(on_fork(0.0f, x) + P3{0, -0.02f, -0.05f}, 0.16f, 0.22f, 0.3f, kSlider, 0.05f));
  }
  legs.append(box(on_fork(0.5f, -0.52f), 0.06f, 0.45f, 0.22f, kBlack, 0.02f));  // the brake caliper guard
  legs = shiny(legs, 24, 0.35f);
  return {at_body(legs, kForkLower)};
}

std::vector<JmPart> swingarm_model() {
  JmPart arm, dark;
  for (float side : {-1.0f, 1.0f}) {
    const float x = side * 0.34f;
    arm.append(loft({{4.12f, 1.6f, 0.05f, 0.13f, 4, x}, {5.0f, 1.35f, 0.06f, 0.12f, 4, x}, {6.1f, 1.04f, 0.05f, 0.09f, 4, x}},
                    10, kChrome, 4.1f, 6.1f, 0.9f, 1.8f));
  }
  arm.append(box({0, 1.5f, 4.5f}, 0.7f, 0.16f, 0.2f, kChrome, 0.05f));
  // The chain on the left, from the countershaft sprocket to the rear one,
  // and its slider.
  dark.append(tube({{-0.42f, 1.78f, 3.85f}, {-0.42f, 1.38f, 6.0f}}, {0.035f}, 6, kBlack));
  dark.append(tube({{-0.42f, 1.3f, 3.85f}, {-0.42f, 0.7f, 6.0f}}, {0.035f}, 6, kBlack));
  dark.append(box({-0.4f, 1.55f, 4.4f}, 0.08f, 0.12f, 0.6f, kBlack, 0.03f));
  arm = shiny(arm, 40, 0.5f);
  dark = shiny(dark, 8, 0.1f);
  return {at_body(arm, kSwingarm), at_body(dark, kSwingarm)};
}

// ---- wheels: a 256 x 128 picture ----

UvRect wheel_uv(int x0, int y0, int x1, int y1) { return UvRect::pixels(256, 128, x0, y0, x1, y1); }
const UvRect kRubber = wheel_uv(0, 0, 128, 128), kRim = wheel_uv(132, 4, 188, 60), kSpoke = wheel_uv(196, 4, 252, 60),
             kHub = wheel_uv(132, 68, 188, 124), kDisc = wheel_uv(196, 68, 252, 124);

std::string wheel_picture(int alt) {
  Canvas c(256, 128);
  const Rgb rims[3] = {Rgb::bytes(30, 30, 32), Rgb::bytes(212, 168, 40), Rgb::bytes(36, 70, 170)};
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) c.paint(x, y, Rgb::bytes(34, 33, 32) * (0.75 + 0.5 * tile_fbm(x / 128.0, y / 128.0, 8, 41)));
  c.rect(128, 0, 192, 64, rims[alt % 3]);
  c.rect(192, 0, 256, 64, Rgb::bytes(200, 200, 204));
  c.rect(128, 64, 192, 128, Rgb::bytes(170, 172, 176));
  c.rect(192, 64, 256, 128, Rgb::bytes(150, 150, 156));
  return c.png_rgb();
}

// The wheel; `far` for its variants seen from 32 ft on (and, coarser
// still under CoarseShapes, from 64 ft): a coarser carcass with fewer,
// bigger knobs (the silhouette stays knobbly; from 64 ft none) and the
// spokes as a disc.
std::vector<JmPart> wheel_model(float outer, float width, bool sprocket_left, bool far = false) {
  // From 64 ft on a knob is below a pixel: the carcass alone.
  const int around = points_around(24, 12), knobs = shapes_coarse() ? 0 : 24, ring_points = points_around(40, 16);
  JmPart tyre = far ? knobbly_tyre(outer, outer - 0.3f, width, knobs, 0.08f, kRubber, around, points_around(5, 3))
                    : knobbly_tyre(outer, outer - 0.3f, width, 36, 0.07f, kRubber);
  tyre = shiny(tyre, 4, 0.05f);
  JmPart metal;
  // The rim: a ring; the spokes from the hub flanges to it, crossing.
  const float rim = outer - 0.32f;
  std::vector<P3> ring;
  for (int i = 0; i <= ring_points; ++i) {
    const float a = 2 * kPi * i / ring_points;
    ring.push_back({0, rim * std::cos(a), rim * std::sin(a)});
  }
  metal.append(tube(ring, {0.05f}, far ? 4 : 6, kRim, false));
  if (far) {
    // Spokes seen from afar: a thin grey disc each side of the hub.
    for (float side : {-1.0f, 1.0f}) metal.append(tube({{side * 0.06f, 0, 0}, {side * 0.07f, 0, 0}}, {rim}, 16, kSpoke));
    metal = shiny(metal, 48, 0.6f);
    return {shiny(tyre, 4, 0.05f), metal};
  }
  for (int i = 0; i < 32; ++i) {
    const float a = 2 * kPi * i / 32, b = a + (i % 2 ? 0.5f : -0.5f);
    const float side = i % 4 < 2 ? -1.0f : 1.0f;
    metal.append(tube({{side * 0.12f, 0.12f * std::cos(b), 0.12f * std::sin(b)}, {side * 0.02f, rim * std::cos(a), rim * std::sin(a)}},
                      {0.012f}, 4, kSpoke, false));
  }
  JmPart hub = tube({{-0.17f, 0, 0}, {0.17f, 0, 0}}, {0.11f}, 12, kHub);
  metal.append(hub);
  // Brake disc (and on the rear the sprocket opposite).
  const float side = sprocket_left ? 1.0f : -1.0f;
  metal.append(tube({{side * 0.2f, 0, 0}, {side * 0.22f, 0, 0}}, {0.36f}, 24, kDisc));
  if (sprocket_left) metal.append(tube({{-0.2f, 0, 0}, {-0.23f, 0, 0}}, {0.38f}, 40, kHub));
  metal = shiny(metal, 48, 0.6f);
  return {tyre, metal};
}

// ---- the rider: riding gear on a 256 x 256 picture, helmets on 128 x 128 ----

UvRect gear_uv(int x0, int y0, int x1, int y1) { return UvRect::pixels(256, 256, x0, y0, x1, y1); }
const UvRect kJersey = gear_uv(0, 0, 128, 128), kSleeve = gear_uv(128, 0, 256, 64), kPants = gear_uv(128, 64, 256, 128),
             kGlove = gear_uv(4, 132, 60, 188), kBoot = gear_uv(64, 128, 128, 192), kBrace = gear_uv(132, 132, 188, 188);

struct Gear {
  Rgb main, accent, pants, boots;
};
const Gear kGears[4] = {
    {Rgb::bytes(236, 236, 232), Rgb::bytes(24, 70, 180), Rgb::bytes(40, 42, 50), Rgb::bytes(230, 230, 226)},
    {Rgb::bytes(250, 110, 10), Rgb::bytes(20, 20, 24), Rgb::bytes(24, 24, 28), Rgb::bytes(30, 30, 32)},
    {Rgb::bytes(60, 170, 70), Rgb::bytes(240, 240, 236), Rgb::bytes(240, 240, 236), Rgb::bytes(236, 236, 232)},
    {Rgb::bytes(26, 26, 30), Rgb::bytes(250, 212, 20), Rgb::bytes(26, 26, 30), Rgb::bytes(250, 212, 20)},
};

std::string gear_picture(int alt) {
  const Gear& g = kGears[alt];
  Canvas c(256, 256);
  auto cloth = [&](int x0, int y0, int x1, int y1, Rgb col, uint32_t seed) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) c.paint(x, y, col * (0.9 + 0.1 * tile_fbm(x / 32.0, y / 32.0, 8, seed)));
  };
  cloth(0, 0, 128, 128, g.main, 51);
  c.rect(0, 50, 128, 70, g.accent);  // the chest band
  c.rect(0, 0, 128, 10, g.accent);
  cloth(128, 0, 256, 64, g.main, 52);
  for (int x = 136; x < 256; x += 40) c.rect(x, 0, x + 12, 64, g.accent);  // sleeve stripes
  cloth(128, 64, 256, 128, g.pants, 53);
  c.rect(128, 100, 256, 108, g.accent);
  c.rect(0, 128, 64, 192, g.accent * 0.8);
  cloth(64, 128, 128, 192, g.boots, 54);
  c.rect(64, 176, 128, 192, Rgb::bytes(30, 30, 30));  // soles
  c.rect(128, 128, 192, 192, Rgb::bytes(30, 30, 34));
  return c.png_rgb();
}

const UvRect kShell = UvRect::pixels(128, 128, 0, 0, 64, 64), kPeak = UvRect::pixels(128, 128, 68, 4, 124, 60),
             kStrap = UvRect::pixels(128, 128, 4, 68, 60, 124), kLens = UvRect::pixels(128, 128, 68, 68, 124, 124);

std::string helmet_picture(int alt) {
  const Gear& g = kGears[alt];
  Canvas c(128, 128);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) c.paint(x, y, g.main);
  for (int x = 0; x < 64; x += 16) c.rect(x + 6, 0, x + 10, 64, g.accent);  // stripes front to back
  c.rect(64, 0, 128, 64, g.accent);
  c.rect(0, 64, 64, 128, Rgb::bytes(24, 24, 26));
  c.rect(0, 84, 64, 100, g.accent);
  for (int y = 64; y < 128; ++y)
    for (int x = 64; x < 128; ++x) c.paint(x, y, mix(Rgb::bytes(250, 140, 30), Rgb::bytes(60, 20, 90), (y - 64) / 64.0));
  return c.png_rgb();
}

constexpr int kBones = 9;
enum Bone { LeftForearm, RightForearm, LeftUpperArm, RightUpperArm, LeftShin, RightShin, LeftThigh, RightThigh, Pelvis };

JmPart weighted(JmPart p, int bone) {
  weigh_all(p, kBones, bone);
  return p;
}

// Arms and legs in the bind pose: shoulders at (+-0.556, 0.875), elbows
// 0.9 out, grips 1.15 further; hips at (+-0.269, -0.88), knees 1.328 down,
// feet 1.701 further.
std::vector<JmPart> limbs() {
  std::vector<JmPart> out;
  JmPart sleeves, gloves, pants, boots;
  for (float s : {-1.0f, 1.0f}) {
    const int l = s < 0 ? 0 : 1;
    sleeves.append(weighted(tube({{s * 0.5f, 0.875f, 0.01f}, {s * 1.456f, 0.875f, 0.01f}}, {0.2f, 0.16f}, 10, kSleeve),
                            LeftUpperArm + l));
    sleeves.append(weighted(tube({{s * 1.4f, 0.875f, 0.01f}, {s * 2.45f, 0.875f, 0.01f}}, {0.15f, 0.12f}, 10, kSleeve),
                            LeftForearm + l));
    gloves.append(weighted(tube({{s * 2.4f, 0.875f, 0.01f}, {s * 2.7f, 0.875f, 0.01f}}, {0.11f, 0.09f}, 8, kGlove),
                           LeftForearm + l));
    pants.append(weighted(tube({{s * 0.269f, -0.75f, 0.01f}, {s * 0.269f, -2.208f, 0.01f}}, {0.3f, 0.2f}, 10, kPants),
                          LeftThigh + l));
    pants.append(weighted(tube({{s * 0.269f, -2.15f, 0.01f}, {s * 0.269f, -2.7f, 0.01f}}, {0.2f, 0.18f}, 10, kPants),
                          LeftShin + l));
    boots.append(weighted(tube({{s * 0.269f, -2.65f, 0.01f}, {s * 0.269f, -3.85f, 0.01f}}, {0.2f, 0.19f}, 10, kBoot),
                          LeftShin + l));
    // The foot: a boot box forward (-z) of the ankle, its sole on the peg.
    boots.append(weighted(box({s * 0.269f, -3.85f, -0.2f}, 0.3f, 0.22f, 0.75f, kBoot, 0.08f), LeftShin + l));
  }
  for (JmPart* p : {&sleeves, &gloves, &pants, &boots}) {
    p->shininess = 6;
    p->specular = {0.08f, 0.08f, 0.08f};
    out.push_back(*p);
  }
  return out;
}

std::vector<JmPart> rider_body_model() {
  // The torso along the pelvis bone: from below the hips up past the
  // shoulders, chest forward (-z), with the neck brace on top.
  JmPart torso = loft({{-1.05f, 0, 0.42f, 0.32f, 2.5f}, {-0.6f, 0, 0.46f, 0.34f, 2.5f}, {0.1f, 0, 0.48f, 0.36f, 2.5f},
                       {0.7f, 0, 0.58f, 0.36f, 2.5f}, {1.0f, 0, 0.45f, 0.3f, 2.5f}},
                      16, kJersey, -1.05f, 1.0f, -0.4f, 0.4f);
  // Built along z: turn so that z runs up the back (y) and the section's y
  // forward (-z).
  jm_transform(torso, JmTransform::rotate_x(-kPi / 2));
  jm_transform(torso, JmTransform::translate(0, 0, 0.01f));
  torso.shininess = 6;
  torso.specular = {0.08f, 0.08f, 0.08f};
  std::vector<JmPart> parts = {weighted(torso, Pelvis)};
  JmPart brace = weighted(tube({{0, 0.9f, 0.06f}, {0, 1.1f, -0.02f}}, {0.32f, 0.26f}, 12, kBrace), Pelvis);
  brace = shiny(brace, 8, 0.1f);
  parts.push_back(brace);
  for (JmPart& p : limbs()) parts.push_back(p);
  return parts;
}

// The rider's own view shows his arms, hands, knees and boots, not his
// torso (the eye is inside it).
std::vector<JmPart> rider_body_fp_model() { return limbs(); }

// The plate on the rider's back, skinned with the torso: facing +z, high
// on his back.
std::vector<JmPart> rider_plate_model() {
  const float x = 0.3f, y0 = 0.15f, y1 = 0.65f, z = 0.37f;
  // Seen from behind (+z) his right (+x) is on the right.
  JmPart p = plate_face({-x, y0, z}, {x, y0, z}, {x, y1, z}, {-x, y1, z});
  p.shininess = 6;
  p.specular = {0.05f, 0.05f, 0.05f};
  return {weighted(p, Pelvis)};
}

// The head: the helmet above and ahead of the neck (the head point), the
// peak over the goggles, the chin bar in front; it looks along -z.
std::vector<JmPart> rider_head_model() {
  JmPart shell = ellipsoid(0.42f, 0.46f, 0.5f, 12, 18, kShell);
  jm_transform(shell, JmTransform::translate(0, 0.32f, -0.08f));
  JmPart chin = box({0, 0.05f, -0.48f}, 0.5f, 0.3f, 0.3f, kShell, 0.12f);
  shell.append(chin);
  shell = shiny(shell, 48, 0.7f);
  JmPart peak = strip({{-0.25f, 0.74f}, {-0.55f, 0.7f}, {-0.8f, 0.58f}}, {0.3f, 0.32f, 0.28f}, 0.03f, kPeak);
  peak.add_back_faces();
  peak = shiny(peak, 24, 0.4f);
  JmPart strap = tube({{-0.44f, 0.35f, -0.3f}, {-0.4f, 0.37f, 0.1f}, {0, 0.4f, 0.42f}, {0.4f, 0.37f, 0.1f}, {0.44f, 0.35f, -0.3f}},
                      {0.06f}, 6, kStrap, false);
  JmPart lens = box({0, 0.33f, -0.55f}, 0.6f, 0.2f, 0.08f, kLens, 0.04f);
  lens = shiny(lens, 80, 1.0f);
  strap.append(lens);
  return {shell, peak, strap};
}

// ---- the catalogue's prefixes ----

struct BikeLook {
  const char* prefix;
  Engine engine;
};
const BikeLook kLooks[] = {
    {"crf450v2013", Engine::Four450}, {"kx450f", Engine::Four450},      {"rmz450", Engine::Four450},
    {"yz450f", Engine::Four450},      {"450sxfv2013", Engine::Four450}, {"350sxfv2013", Engine::Four450},
    {"crf450", Engine::Four450},      {"450sxf", Engine::Four450},      {"350sxf", Engine::Four450},
    {"250sx", Engine::Two250},        {"cr250", Engine::Two250},        {"kx250", Engine::Two250},
    {"rm250", Engine::Two250},        {"yz250", Engine::Two250},        {"crf250v2010", Engine::Four250},
    {"kx250fv2013", Engine::Four250}, {"rmz250v2010", Engine::Four250}, {"yz250fv2010", Engine::Four250},
    {"250sxfv2013", Engine::Four250}, {"crf250", Engine::Four250},      {"kx250f", Engine::Four250},
    {"rmz250", Engine::Four250},      {"yz250f", Engine::Four250},      {"250sxf", Engine::Four250},
    {"cr125", Engine::Two125},        {"kx125", Engine::Two125},        {"rm125", Engine::Two125},
    {"yz125", Engine::Two125},        {"125sx", Engine::Two125},
};
// The roster's riders of their own look.
const char* const kAltLooks[] = {"crf250", "kx250f", "yz250f", "rmz250"};

void add_model(DataSet& ds, const std::string& name, const std::vector<JmPart>& parts, int bones = 0,
               const char* skeleton = "rigid") {
  ds.add_core(name + ".jm.gz", gzip_bytes(jm_text(parts, bones, skeleton)));
}

// A model and its distant variants: fewer points around from 32 ft on
// ("_lod5") and fewer again from 64 ft ("_lod6"), where a bike is a few
// dozen pixels tall.
void add_model_with_variants(DataSet& ds, const std::string& name, const std::function<std::vector<JmPart>()>& make,
                             int bones = 0, const char* skeleton = "rigid") {
  add_model(ds, name, make(), bones, skeleton);
  for (int k : {5, 6}) {
    const CoarseShapes coarse(k == 5 ? 2 : 4);
    add_model(ds, name + "_lod" + std::to_string(k), make(), bones, skeleton);
  }
}

void add_bike_parts(DataSet& ds, const std::string& base, Engine e) {
  const bool mini = e == Engine::Mini50;
  const std::string m = mini ? "-mini" : "";
  add_model_with_variants(ds, base + "_frame" + m, [e] { return frame_model(e); });
  add_model(ds, base + "_side_plates" + m, side_plates_model(mini));
  add_model_with_variants(ds, base + "_fork_upper" + m, [mini] { return fork_upper_model(mini); });
  add_model(ds, base + "_front_plate" + m, front_plate_model(mini));
  add_model_with_variants(ds, base + "_fork_lower" + m, [] { return fork_lower_model(); });
  add_model_with_variants(ds, base + "_swingarm" + m, [] { return swingarm_model(); });
}

void add_bike_picture(DataSet& ds, const std::string& name, const std::string& prefix, int alt, bool two) {
  ds.add_core(name + ".png", bike_picture(prefix, alt, two));
  const std::string info = plate_info(prefix, alt);
  if (!info.empty()) ds.add_core(name + ".png.info", info);
}

}  // namespace

void gen_bike_models(DataSet& ds) {
  for (const BikeLook& look : kLooks) {
    const std::string prefix = look.prefix;
    add_bike_parts(ds, prefix, look.engine);
    add_bike_picture(ds, prefix, prefix, 0, two_stroke(look.engine));
    // The 125s' parts serve the 50s too, as their "-mini" variants.
    if (look.engine == Engine::Two125 && prefix != "125sx") add_bike_parts(ds, prefix, Engine::Mini50);
  }
  add_bike_picture(ds, "yz250f_se", "yz250f_se", 0, false);
  for (const char* prefix : kAltLooks)
    for (int alt = 1; alt <= 2; ++alt)
      add_bike_picture(ds, std::string(prefix) + "-alt" + std::to_string(alt), prefix, alt, false);

  add_model(ds, "front_wheel", wheel_model(1.1667f, 0.3f, false));
  add_model(ds, "rear_wheel", wheel_model(1.0833f, 0.42f, true));
  add_model(ds, "front_wheel_lod5", wheel_model(1.1667f, 0.3f, false, true));
  add_model(ds, "rear_wheel_lod5", wheel_model(1.0833f, 0.42f, true, true));
  {
    const CoarseShapes coarse(2);
    add_model(ds, "front_wheel_lod6", wheel_model(1.1667f, 0.3f, false, true));
    add_model(ds, "rear_wheel_lod6", wheel_model(1.0833f, 0.42f, true, true));
  }
  ds.add_core("wheels.png", wheel_picture(0));
  for (int alt = 1; alt <= 2; ++alt) ds.add_core("wheels-alt" + std::to_string(alt) + ".png", wheel_picture(alt));

  add_model_with_variants(ds, "rider_body", rider_body_model, kBones, "rider");
  add_model(ds, "rider_body_fp", rider_body_fp_model(), kBones, "rider");
  add_model(ds, "rider_plate", rider_plate_model(), kBones, "rider");
  add_model_with_variants(ds, "rider_head", rider_head_model);
  ds.add_core("rider_body.png", gear_picture(0));
  ds.add_core("rider_head.png", helmet_picture(0));
  for (int alt = 1; alt <= 3; ++alt) {
    ds.add_core("rider_body-alt" + std::to_string(alt) + ".png", gear_picture(alt));
    ds.add_core("rider_head-alt" + std::to_string(alt) + ".png", helmet_picture(alt));
  }
}
