// The statues the tracks place, each a compressed ".jm" model with its
// picture: the start gate (one slot's steel plate on its hinge bar), hay
// bales, tuff blocks (plastic barriers) and paddock tents. Every model
// stands on y = 0 in the coordinates of its collision shape
// (object_shapes.cpp), facing -z; the simpler "_lod6" variants of the bale
// and the block serve from 64 ft on.
#include <algorithm>
#include <cmath>

#include "tools/datagen/canvas.h"
#include "tools/datagen/datagen.h"
#include "tools/datagen/jm_writer.h"
#include "tools/datagen/mesh_shapes.h"

namespace {

constexpr float kPi = 3.14159265358979f;

void add_model(DataSet& ds, const char* name, const std::vector<JmPart>& parts) {
  ds.add_core(std::string(name) + ".jm.gz", gzip_bytes(jm_text(parts)));
}

// ---- hay bale: 3.5 x 1.4 x 1.5 ft of golden straw tied by two twines ----

const Rgb kStraw = Rgb::bytes(214, 182, 98), kStrawDark = Rgb::bytes(150, 118, 52),
          kStrawLight = Rgb::bytes(236, 214, 146), kTwine = Rgb::bytes(60, 70, 150);

std::string haybale_picture() {
  const int n = 256;
  Canvas c(n, n);
  // Top half: stalks lying along the bale (u); bottom left: the cut ends.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double u = (x + 0.5) / n, v = (y + 0.5) / n;
      double t;
      Rgb col;
      if (y < n / 2) {
        const double stalks = tile_noise(u * 0.125, v * 2, 64, 11) * 0.6 + tile_noise(u * 0.5, v * 2, 32, 12) * 0.4;
        t = stalks;
        col = t < 0.5 ? mix(kStrawDark, kStraw, t * 2) : mix(kStraw, kStrawLight, (t - 0.5) * 2);
      } else {
        const double ends = tile_fbm(u, v, 16, 21) * 0.7 + hash01(x, y, 22) * 0.3;
        col = mix(kStrawDark, kStrawLight, ends) * 0.95;
      }
      c.paint(x, y, col);
    }
  // The twines cross the sides and the top a third of the way in.
  for (double at : {0.3, 0.7}) {
    const int x0 = static_cast<int>(at * n);
    c.rect(x0 - 2, 0, x0 + 3, n / 2, kTwine, 0.9);
    c.rect(x0 - 1, 0, x0, n / 2, kTwine * 0.6, 0.8);
  }
  return c.png_rgb();
}

std::vector<JmPart> haybale_model(int steps, float radius) {
  const UvRect side = UvRect::pixels(256, 256, 0, 0, 256, 128), end = UvRect::pixels(256, 256, 0, 128, 128, 256);
  const UvRect faces[6] = {end, end, side, side, side, side};
  JmPart bale = rounded_box(3.5f, 1.4f, 1.5f, radius, steps, faces);
  jm_transform(bale, JmTransform::translate(0, 0.7f, 0));
  bale.shininess = 4;
  bale.specular = {0.08f, 0.07f, 0.04f};
  return {bale};
}

// ---- tuff block: a 4 x 1.6 x 1.6 ft moulded plastic barrier ----

std::string tuffblock_picture() {
  const int w = 256, h = 128;
  const Rgb orange = Rgb::bytes(236, 104, 24), dirt = Rgb::bytes(104, 78, 50), white = Rgb::bytes(245, 243, 236);
  Canvas c(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w, v = (y + 0.5) / h;
      c.paint(x, y, orange * (0.92 + 0.08 * tile_fbm(u, v, 8, 31)));
    }
  // Sides (top half): the track's name, and dirt thrown up on the lower edge.
  const char* name = "KIWI RIDGE";
  const int tw = Canvas::text_width(name, 3);
  c.text((w - tw) / 2, 20, 3, name, white);
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w; ++x) {
      const double low = (y - 40.0) / 24.0;  // rising towards the bottom edge
      const double splash = tile_fbm((x + 0.5) / w, (y + 0.5) / h, 16, 33);
      if (low > 0) c.paint(x, y, dirt, std::clamp(low * 1.2 * splash, 0.0, 0.85));
    }
  // Top and ends (bottom half): scuffed.
  for (int y = h / 2; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double s = tile_fbm((x + 0.5) / w, (y + 0.5) / h, 8, 35);
      if (s > 0.62) c.paint(x, y, dirt, (s - 0.62) * 2);
    }
  return c.png_rgb();
}

std::vector<JmPart> tuffblock_model(int steps, float radius) {
  const UvRect side = UvRect::pixels(256, 128, 0, 0, 256, 64), rest = UvRect::pixels(256, 128, 0, 64, 128, 128);
  const UvRect faces[6] = {rest, rest, rest, rest, side, side};
  JmPart block = rounded_box(4.0f, 1.6f, 1.6f, radius, steps, faces);
  jm_transform(block, JmTransform::translate(0, 0.8f, 0));
  block.shininess = 24;
  block.specular = {0.35f, 0.32f, 0.3f};
  return {block};
}

// ---- start gate: one slot of the gate row ----

std::string startgate_picture() {
  const int n = 128;
  const Rgb steel = Rgb::bytes(150, 156, 162), green = Rgb::bytes(52, 132, 48), dark = Rgb::bytes(58, 62, 66);
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Brushed steel: streaks across the plate.
      const double u = (x + 0.5) / n, v = (y + 0.5) / n;
      const double brush = tile_noise(u * 0.0625, v * 4, 32, 41);
      c.paint(x, y, y < 96 ? steel * (0.88 + 0.16 * brush) : dark * (0.9 + 0.2 * brush));
    }
  // The plate (top 96 rows): a green band along its top edge, a row of
  // lightening holes and rivets along the edges.
  c.rect(0, 0, n, 22, green);
  c.rect(0, 22, n, 25, green * 0.6);
  for (int k = 0; k < 5; ++k) c.ellipse(16 + k * 24, 58, 7, 7, dark * 0.5);
  for (int k = 0; k < 9; ++k) {
    c.ellipse(8 + k * 14, 88, 1.6, 1.6, steel * 1.2);
    c.ellipse(8 + k * 14, 30, 1.6, 1.6, steel * 1.2);
  }
  // Grime where wheels rest against it.
  for (int y = 60; y < 96; ++y)
    for (int x = 0; x < n; ++x) {
      const double s = tile_fbm((x + 0.5) / n, (y + 0.5) / n, 8, 43);
      c.paint(x, y, Rgb::bytes(96, 74, 50), std::clamp((y - 60) / 36.0 * s * 1.1, 0.0, 0.7));
    }
  return c.ppm();
}

std::vector<JmPart> startgate_model() {
  const int n = 128;
  const UvRect plate_front = UvRect::pixels(n, n, 0, 0, n, 96), frame = UvRect::pixels(n, n, 0, 96, n, n);
  // The plate stands across the lane 3.5 ft ahead of the statue's origin,
  // its painted face towards the riders (+z), from 0.15 to 1.75 ft up.
  const UvRect plate_faces[6] = {frame, frame, frame, frame, plate_front, frame};
  JmPart plate = rounded_box(2.9f, 1.6f, 0.1f, 0.03f, 1, plate_faces);
  jm_transform(plate, JmTransform::translate(0, 0.95f, -3.5f));
  // A lip along the top and two ribs behind.
  JmPart lip = rounded_box(2.9f, 0.08f, 0.22f, 0.02f, 1, plate_faces);
  jm_transform(lip, JmTransform::translate(0, 1.78f, -3.5f));
  plate.append(lip);
  for (float x : {-0.9f, 0.9f}) {
    const UvRect f6[6] = {frame, frame, frame, frame, frame, frame};
    JmPart rib = rounded_box(0.12f, 1.5f, 0.12f, 0.02f, 1, f6);
    jm_transform(rib, JmTransform::translate(x, 0.95f, -3.61f));
    plate.append(rib);
  }
  // The hinge bar the plate turns on, along the row.
  JmPart bar = cylinder(0.08f, 3.0f, 10, frame, true, frame);
  jm_transform(bar, JmTransform::rotate_z(-kPi / 2).then(JmTransform::translate(-1.5f, 0.12f, -3.5f)));
  plate.append(bar);
  plate.shininess = 40;
  plate.specular = {0.55f, 0.55f, 0.55f};
  // The painted face again, a hair in front, drawn with the sky reflected
  // in it at a quarter of its strength.
  JmPart shine;
  {
    const UvRect only_front[6] = {frame, frame, frame, frame, plate_front, frame};
    JmPart front = rounded_box(2.9f, 1.6f, 0.1f, 0.03f, 1, only_front);
    // Keep the +z face alone: the triangles whose normals all face +z.
    for (const auto& f : front.faces) {
      bool facing = true;
      for (int k = 0; k < 3; ++k) facing &= front.vertices[f[k]].normal[2] > 0.99f;
      if (!facing) continue;
      const int a = shine.add(front.vertices[f[0]]), b = shine.add(front.vertices[f[1]]), cc = shine.add(front.vertices[f[2]]);
      shine.triangle(a, b, cc);
    }
    jm_transform(shine, JmTransform::translate(0, 0.95f, -3.5f + 0.004f));
  }
  shine.shininess = -1;
  shine.alpha = 0.25f;
  shine.specular = {1, 1, 1};
  // The shape's plate stands turned up by 3/16 of a half turn about the
  // origin: the model is made where the plate lies fallen.
  const JmTransform fallen = JmTransform::rotate_x(-3 * kPi / 16);
  jm_transform(plate, fallen);
  jm_transform(shine, fallen);
  return {plate, shine};
}

// ---- paddock tent: a 10 x 10 ft canopy on four legs ----

std::string tent_picture() {
  const int n = 256;
  const Rgb blue = Rgb::bytes(28, 84, 186), white = Rgb::bytes(240, 242, 245), grey = Rgb::bytes(170, 174, 178);
  Canvas c(n, n, white);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double weave = 0.94 + 0.06 * hash01(x, y, 51);
      const bool blue_panel = x < 128 && y < 128;
      const bool valance = y >= 128 && y < 176;
      c.paint(x, y, (blue_panel || valance ? blue : white) * weave);
    }
  // Seams down the middle of each roof panel.
  for (int y = 0; y < 128; ++y) {
    c.paint(64, y, blue * 0.7);
    c.paint(192, y, white * 0.8);
  }
  // Lettering that fits the picture's width (4 would cut off its ends).
  const char* name = "KIWI RIDGE MX";
  c.text((n - Canvas::text_width(name, 3)) / 2, 131 + (42 - 7 * 3) / 2, 3, name, white);
  c.rect(0, 128, n, 131, white);
  c.rect(0, 173, n, 176, white);
  c.rect(0, 192, 64, n, grey);
  for (int y = 192; y < n; ++y) c.rect(24, y, 28, y + 1, grey * 1.15);
  return c.png_rgb();
}

std::vector<JmPart> tent_model() {
  const int n = 256;
  const UvRect blue = UvRect::pixels(n, n, 0, 0, 128, 128), white = UvRect::pixels(n, n, 128, 0, 256, 128);
  const UvRect valance = UvRect::pixels(n, n, 0, 128, 256, 176), metal = UvRect::pixels(n, n, 0, 192, 64, 256);
  const float e = 5.0f, eave = 7.0f, peak = 9.2f, drop = 0.7f;
  JmPart cloth;
  // Four roof panels from the eave square to the peak, blue and white in turn.
  const float corners[5][2] = {{-e, e}, {e, e}, {e, -e}, {-e, -e}, {-e, e}};
  for (int s = 0; s < 4; ++s) {
    const UvRect& r = s % 2 ? white : blue;
    const float* a = corners[s];
    const float* b = corners[s + 1];
    // The panel's normal: out along the side and up by the roof's pitch.
    const float mx = (a[0] + b[0]) / 2, mz = (a[1] + b[1]) / 2;
    const float rise = peak - eave;
    float nx = mx * rise / e, ny = e, nz = mz * rise / e;
    const float l = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx /= l, ny /= l, nz /= l;
    JmVertex va, vb, vp;
    va.position = {a[0], eave, a[1]};
    vb.position = {b[0], eave, b[1]};
    vp.position = {0, peak, 0};
    va.normal = vb.normal = vp.normal = {nx, ny, nz};
    va.uv = {r.u0, r.v0};
    vb.uv = {r.u1, r.v0};
    vp.uv = {(r.u0 + r.u1) / 2, r.v1};
    const int ia = cloth.add(va), ib = cloth.add(vb), ip = cloth.add(vp);
    cloth.triangle(ia, ib, ip);
    // The valance hanging from this edge.
    JmVertex t0 = va, t1 = vb, b0 = va, b1 = vb;
    const float on = std::sqrt(mx * mx + mz * mz);
    t0.normal = t1.normal = b0.normal = b1.normal = {mx / on, 0, mz / on};
    b0.position[1] = b1.position[1] = eave - drop;
    t0.uv = {valance.u0, valance.v1};
    t1.uv = {valance.u1, valance.v1};
    b0.uv = {valance.u0, valance.v0};
    b1.uv = {valance.u1, valance.v0};
    const int j0 = cloth.add(b0), j1 = cloth.add(b1), j2 = cloth.add(t1), j3 = cloth.add(t0);
    cloth.quad(j0, j1, j2, j3);
  }
  // Cloth is seen from below and inside too.
  cloth.add_back_faces();
  cloth.shininess = 8;
  cloth.specular = {0.12f, 0.12f, 0.12f};
  JmPart frame;
  for (float x : {-4.8f, 4.8f})
    for (float z : {-4.8f, 4.8f}) {
      JmPart leg = cylinder(0.1f, eave, 8, metal);
      jm_transform(leg, JmTransform::translate(x, 0, z));
      frame.append(leg);
    }
  // Struts from each leg's top to the peak, under the cloth.
  for (float x : {-4.7f, 4.7f})
    for (float z : {-4.7f, 4.7f}) {
      const float dx = -x, dy = peak - 0.35f - eave, dz = -z;
      const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
      JmPart strut = cylinder(0.05f, len, 6, metal);
      // Tip the strut from +y towards the peak: about the axis y x d.
      const float pitch = std::acos(dy / len), yaw = std::atan2(dx, dz);
      jm_transform(strut, JmTransform::rotate_x(pitch).then(JmTransform::rotate_y(yaw)).then(JmTransform::translate(x, eave, z)));
      frame.append(strut);
    }
  frame.shininess = 30;
  frame.specular = {0.5f, 0.5f, 0.5f};
  return {cloth, frame};
}

}  // namespace

void gen_statue_models(DataSet& ds) {
  ds.add_core("haybale.png", haybale_picture());
  add_model(ds, "haybale", haybale_model(3, 0.14f));
  add_model(ds, "haybale_lod6", haybale_model(0, 0));
  ds.add_core("tuffblock.png", tuffblock_picture());
  add_model(ds, "tuffblock", tuffblock_model(4, 0.3f));
  add_model(ds, "tuffblock_lod6", tuffblock_model(1, 0.3f));
  ds.add_core("startgate.ppm.gz", gzip_bytes(startgate_picture()));
  add_model(ds, "startgate", startgate_model());
  ds.add_core("tent.png", tent_picture());
  add_model(ds, "tent", tent_model());
}
