/*
 * Builds the JM2 models declared in jm_writer.h. JmPart methods grow a part's vertex and face
 * lists in place, JmTransform values compose as 3 x 4 affine matrices that jm_transform applies to
 * every vertex of a part, and jm_text prints the finished parts as text for gzip_bytes to
 * compress. Face indices count from the first vertex of their own part, so faces copied into a
 * part are shifted by the vertex count already there.
 */
#include "tools/datagen/jm_writer.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>

void JmPart::append(const JmPart& other) {
  // Other's indices move past the vertices already here: with 10 vertices here, other's face {0,
  // 1, 2} becomes {10, 11, 12}.
  const int base = static_cast<int>(vertices.size());
  vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
  for (const auto& f : other.faces) faces.push_back({f[0] + base, f[1] + base, f[2] + base});
}

void JmPart::add_back_faces() {
  const int base = static_cast<int>(vertices.size());
  // The counts are taken before anything is pushed, so the loops copy only the original vertices
  // and faces; the part ends with twice of each, and the copy of vertex i sits at i + base.
  const size_t count = vertices.size(), face_count = faces.size();
  for (size_t i = 0; i < count; ++i) {
    JmVertex v = vertices[i];
    for (float& n : v.normal) n = -n;
    vertices.push_back(v);
  }
  for (size_t i = 0; i < face_count; ++i) {
    const auto f = faces[i];
    faces.push_back({f[0] + base, f[2] + base, f[1] + base});
  }
}

JmTransform JmTransform::translate(float x, float y, float z) {
  JmTransform t;
  t.m[0][3] = x, t.m[1][3] = y, t.m[2][3] = z;
  return t;
}

JmTransform JmTransform::rotate_x(float a) {
  JmTransform t;
  const float c = std::cos(a), s = std::sin(a);
  t.m[1][1] = c, t.m[1][2] = -s, t.m[2][1] = s, t.m[2][2] = c;
  return t;
}

JmTransform JmTransform::rotate_y(float a) {
  JmTransform t;
  const float c = std::cos(a), s = std::sin(a);
  t.m[0][0] = c, t.m[0][2] = s, t.m[2][0] = -s, t.m[2][2] = c;
  return t;
}

JmTransform JmTransform::rotate_z(float a) {
  JmTransform t;
  const float c = std::cos(a), s = std::sin(a);
  t.m[0][0] = c, t.m[0][1] = -s, t.m[1][0] = s, t.m[1][1] = c;
  return t;
}

JmTransform JmTransform::scale(float x, float y, float z) {
  JmTransform t;
  t.m[0][0] = x, t.m[1][1] = y, t.m[2][2] = z;
  return t;
}

JmTransform JmTransform::then(const JmTransform& next) const {
  JmTransform r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) {
      // This transform's implied fourth row is (0, 0, 0, 1), so only the translation column picks
      // up next's translation: the result is next's 3 x 3 part times this matrix, with translation
      // next.R·t + next.t.
      float v = j == 3 ? next.m[i][3] : 0;
      for (int k = 0; k < 3; ++k) v += next.m[i][k] * m[k][j];
      r.m[i][j] = v;
    }
  return r;
}

void jm_transform(JmPart& part, const JmTransform& t) {
  // Normals go by the inverse transpose; for the rotations and scalings used
  // here, dividing by the scale is that.
  float sx = 0, sy = 0, sz = 0;
  // sx, sy and sz are the squared column lengths, so for M = R·S the array inv holds 1/s² per
  // axis, and M·S⁻² equals R·S⁻¹. A zero column gives 0 instead of a division by zero.
  for (int i = 0; i < 3; ++i) sx += t.m[i][0] * t.m[i][0], sy += t.m[i][1] * t.m[i][1], sz += t.m[i][2] * t.m[i][2];
  const float inv[3] = {sx > 0 ? 1 / sx : 0, sy > 0 ? 1 / sy : 0, sz > 0 ? 1 / sz : 0};
  for (JmVertex& v : part.vertices) {
    // These are copies, because the loop below overwrites v's arrays while it still reads all
    // three old components.
    const auto p = v.position, n = v.normal;
    for (int i = 0; i < 3; ++i) {
      v.position[i] = t.m[i][0] * p[0] + t.m[i][1] * p[1] + t.m[i][2] * p[2] + t.m[i][3];
      v.normal[i] = t.m[i][0] * n[0] * inv[0] + t.m[i][1] * n[1] * inv[1] + t.m[i][2] * n[2] * inv[2];
    }
    const float l = std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]);
    if (l > 0)
      for (float& c : v.normal) c /= l;
  }
}

namespace {

// A number in few characters: four decimals, trailing zeros dropped.
void put_number(std::string& out, float v) {
  char buf[32];
  if (std::fabs(v) < 0.00005f) v = 0;
  std::snprintf(buf, sizeof buf, "%.4f", v);
  // "%.4f" always prints a decimal point, so the zero stripping stops there: 1.5000 becomes 1.5,
  // and 100.0000 becomes 100. rather than 10.
  char* end = buf + std::strlen(buf);
  while (end > buf && end[-1] == '0') --end;
  if (end > buf && end[-1] == '.') --end;
  *end = 0;
  // A value at the threshold can still print as "-0.0000", which the stripping leaves as "-0"; it
  // is written as "0".
  out += std::strcmp(buf, "-0") == 0 ? "0" : buf;
}

}  // namespace

std::string jm_text(const std::vector<JmPart>& parts, int bones, const char* skeleton) {
  std::string out = "JM2 " + std::to_string(bones) + " " + skeleton + "\n";
  for (const JmPart& p : parts) {
    put_number(out, p.shininess);
    out += ' ';
    put_number(out, p.alpha);
    for (float c : p.specular) out += ' ', put_number(out, c);
    out += ' ' + std::to_string(p.vertices.size()) + ' ' + std::to_string(p.faces.size()) + '\n';
    for (const JmVertex& v : p.vertices) {
      for (int k = 0; k < 3; ++k) put_number(out, v.position[k]), out += ' ';
      for (int k = 0; k < 3; ++k) put_number(out, v.normal[k]), out += ' ';
      put_number(out, v.uv[0]);
      out += ' ';
      put_number(out, v.uv[1]);
      // Each vertex gets exactly `bones` weights. Missing ones are written as 0 and extra ones are
      // dropped, so every line has the column count the header promises.
      for (int b = 0; b < bones; ++b) out += ' ', put_number(out, b < static_cast<int>(v.weights.size()) ? v.weights[b] : 0);
      out += '\n';
    }
    for (const auto& f : p.faces) out += std::to_string(f[0]) + ' ' + std::to_string(f[1]) + ' ' + std::to_string(f[2]) + '\n';
  }
  return out;
}

std::string gzip_bytes(const std::string& bytes) {
  z_stream z{};
  // 15 + 16: a gzip wrapper, whose header zlib writes with no time stamp.
  if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // The buffer is sized from deflateBound plus slack, so one Z_FINISH call can finish the stream.
  // Anything short of Z_STREAM_END, like a failed init, yields an empty string.
  std::string out(deflateBound(&z, bytes.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int r = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return r == Z_STREAM_END ? out : std::string();
}
