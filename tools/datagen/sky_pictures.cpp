#include "tools/datagen/sky_pictures.h"

#include <algorithm>
#include <cmath>

#include "tools/datagen/canvas.h"
#include "tools/datagen/datagen.h"
#include "tools/datagen/jm_writer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double smooth(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Noise over the cloud layer, about three blobs to a unit of the plane;
// it repeats only far out towards the horizon, where clouds thin away.
double plane_fbm(double x, double z, uint32_t seed) { return tile_fbm(x * 3 / 64, z * 3 / 64, 64, seed); }

// The colour of the sky (and the far country below the horizon) in the unit
// direction d.
Rgb sky_colour(const double d[3], const double sun[3]) {
  const Rgb zenith = Rgb::bytes(66, 124, 214), horizon = Rgb::bytes(196, 214, 232);
  const double up = d[1];
  const double cos_sun = d[0] * sun[0] + d[1] * sun[1] + d[2] * sun[2];
  // Far hills along the horizon, a few degrees high, bluish with distance.
  const double azimuth = std::atan2(d[0], -d[2]) / (2 * kPi) + 0.5;
  const double ridge = 0.012 + 0.045 * tile_fbm(azimuth, 0.5, 12, 71) + 0.02 * tile_noise(azimuth, 0.3, 48, 72);
  if (up < ridge) {
    const Rgb hill_far = Rgb::bytes(122, 146, 138), hill_near = Rgb::bytes(70, 98, 58);
    const double depth = smooth(ridge, ridge - 0.25, up);
    const double patch = tile_fbm(azimuth, std::clamp(0.5 - up, 0.0, 1.0), 24, 73);
    Rgb c = mix(hill_far, hill_near, depth) * (0.9 + 0.2 * patch);
    // Haze thickest right at the horizon.
    return mix(c, horizon, 0.35 * (1 - depth));
  }
  const double t = std::pow(1 - std::max(up, 0.0), 3);
  Rgb c = mix(zenith, horizon, t);
  // Sun glow, wide and faint, then close and bright.
  const double glow = std::max(cos_sun, 0.0);
  c = c + Rgb::bytes(255, 230, 190) * (0.10 * std::pow(glow, 6) + 0.35 * std::pow(glow, 200));
  // Fair-weather cumulus on a flat layer, thinning to the horizon, kept off
  // the sun so its flares show.
  if (up > 0.015) {
    const double x = d[0] / up, z = d[2] / up;
    const double n = plane_fbm(x, z, 81);
    double cover = smooth(0.52, 0.72, n) * smooth(0.015, 0.12, up) * smooth(0.985, 0.96, cos_sun);
    if (cover > 0) {
      const double shade = plane_fbm(x * 3 + 50, z * 3, 83);
      const Rgb lit = Rgb::bytes(250, 250, 252), base = Rgb::bytes(178, 186, 200);
      Rgb cloud = mix(base, lit, std::clamp(0.3 + (n - 0.52) * 2.5 + 0.3 * (shade - 0.5), 0.0, 1.0));
      c = mix(c, cloud, std::min(cover, 0.95));
    }
  }
  // The sun's disc, white enough in every channel for the flares.
  if (cos_sun > std::cos(1.4 * kPi / 180)) c = Rgb::bytes(255, 253, 244);
  else if (cos_sun > std::cos(2.2 * kPi / 180)) c = mix(c, Rgb::bytes(255, 250, 232), 0.85);
  return c;
}

struct FaceCorners {
  double v1[3], v2[3], v4[3];  // top-left, bottom-left, top-right
};
const FaceCorners kFaces[kSkyPictureFaces] = {
    {{-1, 1, -1}, {-1, -1, -1}, {1, 1, -1}},  // north
    {{1, 1, -1}, {1, -1, -1}, {1, 1, 1}},     // east
    {{1, 1, 1}, {1, -1, 1}, {-1, 1, 1}},      // south
    {{-1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}},   // west
    {{-1, 1, 1}, {-1, 1, -1}, {1, 1, 1}},     // up
};

void unit(double d[3]) {
  const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int k = 0; k < 3; ++k) d[k] /= l;
}

}  // namespace

std::string sky_face_picture(SkyPictureFace face, const double sun[3], int size) {
  const FaceCorners& f = kFaces[face];
  Canvas c(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // The box draws each face with its texture inset by 1/128 at every
      // edge: the picture reaches that far past the face's corners.
      const double s = (x + 0.5) / size, t = (y + 0.5) / size;
      const double a = (s - 1.0 / 128) / (126.0 / 128), b = (t - 1.0 / 128) / (126.0 / 128);
      double d[3];
      for (int k = 0; k < 3; ++k) d[k] = f.v1[k] + a * (f.v4[k] - f.v1[k]) + b * (f.v2[k] - f.v1[k]);
      unit(d);
      c.paint(x, y, sky_colour(d, sun));
    }
  return c.ppm();
}

std::string sky_environment_picture(const double sun[3], int size) {
  Canvas c(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double ox = (x + 0.5) / size - 0.5, oz = (y + 0.5) / size - 0.5;
      const double rho = std::min(std::hypot(ox, oz), 0.5);
      const double angle = rho * 2 * kPi;  // from straight up
      const double h = std::hypot(ox, oz) > 0 ? 1 / std::hypot(ox, oz) : 0;
      double d[3] = {ox * h * std::sin(angle), std::cos(angle), oz * h * std::sin(angle)};
      unit(d);
      c.paint(x, y, sky_colour(d, sun));
    }
  return c.ppm();
}

std::string sky_face_name(SkyPictureFace face) {
  static const char* const kNames[kSkyPictureFaces] = {"sky-n.ppm", "sky-e.ppm", "sky-s.ppm", "sky-w.ppm", "sky-u.ppm"};
  return kNames[face];
}

void gen_sky_pictures(DataSet& ds) {
  // The default sky of a track whose lighting names none: the default sun
  // direction (1, 1, 1).
  const double r = 1 / std::sqrt(3.0);
  const double sun[3] = {r, r, r};
  for (int f = 0; f < kSkyPictureFaces; ++f)
    ds.add_core(sky_face_name(static_cast<SkyPictureFace>(f)) + ".gz", gzip_bytes(sky_face_picture(static_cast<SkyPictureFace>(f), sun, 256)));
  ds.add_core("sky-env.ppm.gz", gzip_bytes(sky_environment_picture(sun, 256)));
}
