/*
 * Parses ".jm" text with Text, a cursor over the whole file. model_parse checks the "JM" tag and
 * version and, for JM2, the bone count. It then reads parts until one fails: read_part fills a
 * part's arrays and ends in Ok, Damaged (an unreadable number, which ends the part list but keeps
 * earlier parts) or Refused (a value outside the limits, which throws every part away). Each
 * finished part gets its tangents from model_compute_tangents. model_read feeds a data file's text
 * to model_parse and reports a refusal and a damaged file by different routes.
 */
#include "assets/model_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

#include "files/data_limits.h"
#include "files/file_stream.h"
#include "platform/messages.h"

namespace {

// A read position in the file's text, with scanf-like readers.
struct Text {
  // A reference only: the parsed string must outlive the Text.
  const std::string& s;
  size_t pos = 0;
  void skip_blanks() {
    while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
  }
  size_t remaining() const { return s.size() - pos; }
  bool real(float& out) {
    skip_blanks();
    size_t p = pos;
    // std::from_chars accepts no leading '+', so one is skipped here; a second one makes the
    // number unreadable.
    if (p < s.size() && s[p] == '+') ++p;
    if (p < s.size() && s[p] == '+') return false;
    const char* first = s.data() + p;
    auto [end, ec] = std::from_chars(first, s.data() + s.size(), out);
    if (ec == std::errc::result_out_of_range) {
      out = INFINITY;  // refused below as no coordinate
    } else if (ec != std::errc()) {
      return false;
    }
    // On out-of-range input from_chars still sets end past the digits it matched, so the cursor
    // moves past the number.
    pos = static_cast<size_t>(end - s.data());
    return true;
  }
  bool integer(long& out) {
    skip_blanks();
    size_t p = pos;
    if (p < s.size() && s[p] == '+') ++p;
    if (p < s.size() && (s[p] == '+')) return false;
    auto [end, ec] = std::from_chars(s.data() + p, s.data() + s.size(), out);
    if (ec == std::errc::result_out_of_range) {
      // p is inside the text here because from_chars matched at least one character. Every caller
      // compares the result against a bound, so LONG_MIN or LONG_MAX fails that check.
      out = s[p] == '-' ? LONG_MIN : LONG_MAX;  // beyond every bound
    } else if (ec != std::errc()) {
      return false;
    }
    pos = static_cast<size_t>(end - s.data());
    return true;
  }
  // Up to `max` non-blank characters; empty at the end of the text.
  std::string word(size_t max) {
    skip_blanks();
    size_t start = pos;
    while (pos < s.size() && !std::isspace(static_cast<unsigned char>(s[pos])) && pos - start < max) ++pos;
    return s.substr(start, pos - start);
  }
};

// The output is cut at 199 characters; each format passed in uses %ld, matching the long
// arguments.
std::string format(const char* f, long a, long b = 0, long c = 0) {
  char buf[200];
  std::snprintf(buf, sizeof buf, f, a, b, c);
  return buf;
}

// NaN and infinities fail std::isfinite before the magnitude test.
bool usable(float v, float limit) { return std::isfinite(v) && std::fabs(v) <= limit; }

// Keeps a vertex's four largest positive weights (in four slots, each new
// weight replacing the smallest held when it is larger) and normalises
// them; a vertex with none is held by bone 0 alone. Returns whether more
// than four were positive.
bool keep_weights(const float* w, int count, float slots[4], int bones[4]) {
  bool crowded = false;
  int used = 0;
  // With slots still free, the smallest slot found below is a zero one, since every filled slot
  // holds a positive weight.
  for (int k = 0; k < 4; ++k) slots[k] = 0, bones[k] = 0;
  for (int b = 0; b < count; ++b) {
    // Zero, negative and NaN weights are all skipped.
    if (!(w[b] > 0)) continue;
    int smallest = 0;
    for (int k = 1; k < 4; ++k)
      if (slots[k] < slots[smallest]) smallest = k;
    if (used >= 4) {
      crowded = true;
      // A smaller weight than the four kept would move the vertex less
      // faithfully than the one it replaced.
      if (w[b] <= slots[smallest]) continue;
    }
    slots[smallest] = w[b];
    bones[smallest] = b;
    ++used;
  }
  // Example: weights 0.1, 0.4, 0.2, 0.3, 0.5 fill the four slots, and then 0.5 replaces 0.1; the
  // sum is 1.4, giving 0.357, 0.286, 0.143 and 0.214 on bones 4, 1, 2 and 3.
  const float sum = slots[0] + slots[1] + slots[2] + slots[3];
  if (sum > 0) {
    for (int k = 0; k < 4; ++k) slots[k] /= sum;
  } else {
    // Four quarters on bone 0 still sum to 1, so skinning leaves such a vertex held by bone 0
    // alone.
    for (int k = 0; k < 4; ++k) slots[k] = 0.25f, bones[k] = 0;
  }
  return crowded;
}

enum class PartRead { Ok, Damaged, Refused };

// One part's vertices and faces after its counts; `error` says why not.
PartRead read_part(Text& in, int bones, long v, long f, ModelPart& p, std::string& error, bool& crowded) {
  // Refused, not damaged: a count outside these limits is no model's.
  if (v < 0 || f < 0 || v > kModelMaxVertices || f > kModelMaxFaces) {
    error = format("a part of %ld vertices and %ld faces", v, f);
    return PartRead::Refused;
  }
  // Each number takes a character and a blank at least: claims that the rest
  // of the file cannot hold are refused before anything is allocated.
  const long per_vertex = 2L * (8 + bones);
  if (v * per_vertex + f * 6 > static_cast<long>(in.remaining()) + 2) {
    error = format("%ld vertices and %ld faces claimed in %ld bytes", v, f, static_cast<long>(in.remaining()));
    return PartRead::Refused;
  }
  p.vertex_count = static_cast<int>(v);
  p.face_count = static_cast<int>(f);
  p.bone_count = bones;
  // On a Damaged or Refused return these arrays are partly filled, but model_parse never keeps
  // such a part.
  p.positions.resize(v * 3);
  p.normals.resize(v * 3);
  p.texcoords.resize(v * 2);
  if (bones > 0) {
    p.weights.resize(v * 4);
    p.bones.resize(v * 4);
  }
  // Large enough because model_parse refuses bone counts above kMaxBones.
  float w[kMaxBones];
  for (long i = 0; i < v; ++i) {
    float x[8];
    for (float& value : x)
      if (!in.real(value)) {
        error = format("vertex %ld of %ld cannot be read", i, v);
        return PartRead::Damaged;
      }
    // Only checked once all eight numbers have been read, so an unreadable number reports Damaged
    // first.
    for (float value : x)
      if (!usable(value, kModelMaxValue)) {
        error = format("vertex %ld holds a number no model can", i);
        return PartRead::Refused;
      }
    std::copy_n(x, 3, &p.positions[i * 3]);
    std::copy_n(x + 3, 3, &p.normals[i * 3]);
    p.texcoords[i * 2] = x[6];
    p.texcoords[i * 2 + 1] = 1 - x[7];
    for (int b = 0; b < bones; ++b) {
      if (!in.real(w[b])) {
        error = format("the weights of vertex %ld cannot be read", i);
        return PartRead::Damaged;
      }
      // Weights need only be finite; keep_weights ignores negative ones.
      if (!std::isfinite(w[b])) {
        error = format("vertex %ld has a weight that is no number", i);
        return PartRead::Refused;
      }
    }
    if (bones > 0) crowded |= keep_weights(w, bones, &p.weights[i * 4], &p.bones[i * 4]);
  }
  p.faces.resize(f * 3);
  for (long i = 0; i < f * 3; ++i) {
    long index = 0;
    if (!in.integer(index)) {
      error = format("face %ld of %ld cannot be read", i / 3, f);
      return PartRead::Damaged;
    }
    // Checking every index here is what lets model_compute_tangents and the renderer index the
    // vertex arrays without further checks.
    if (index < 0 || index >= v) {
      error = format("face %ld names vertex %ld of %ld", i / 3, index, v);
      return PartRead::Refused;
    }
    p.faces[i] = static_cast<int>(index);
  }
  // The posed copies start as the bind pose; model_compute_tangents adds the posed tangents.
  if (p.skinned()) {
    p.posed_positions = p.positions;
    p.posed_normals = p.normals;
  }
  return PartRead::Ok;
}

// The five header numbers, then the vertex and face counts; false as soon as one cannot be read.
bool read_header(Text& in, float header[5], long& v, long& f) {
  for (int k = 0; k < 5; ++k)
    if (!in.real(header[k])) return false;
  return in.integer(v) && in.integer(f);
}

}  // namespace

bool model_parse(const std::string& text, const std::string& name, ModelParseResult& out) {
  // Resetting first means a failure never leaves parts from an earlier call.
  out = ModelParseResult{};
  Text in{text};
  in.skip_blanks();
  long version = 0;
  // Leading blanks are allowed, and blanks between "JM" and the version too, since integer skips
  // them.
  if (text.compare(in.pos, 2, "JM") != 0 || (in.pos += 2, !in.integer(version)) || (version != 1 && version != 2)) {
    out.error = "not a JM1 or JM2 model";
    out.refused = true;
    return false;
  }
  long bones = 0;
  if (version == 2) {
    // The word after the count, up to 1023 characters, must exist but is not used. Its absence is
    // damage, not refusal.
    if (!in.integer(bones) || in.word(1023).empty()) {
      out.error = "no bone count";
      return false;
    }
    if (bones < 0 || bones > kMaxBones) {
      out.error = format("%ld bones, more than the %ld a model may have", bones, kMaxBones);
      out.refused = true;
      return false;
    }
  }
  for (int index = 0;; ++index) {
    ModelPart p;
    p.name = name;
    long v = 0, f = 0;
    if (version == 1) {
      if (!in.integer(v) || !in.integer(f)) {
        out.error = "no vertex and face counts";
        return false;
      }
    } else {
      float header[5];
      // Parts go on until a header cannot be read.
      if (!read_header(in, header, v, f)) break;
      // read_header already turned out-of-range numbers into infinities; this refuses them along
      // with NaN.
      for (float h : header)
        if (!std::isfinite(h)) {
          out.error = format("part %ld has a header that is no number", index);
          out.refused = true;
          return false;
        }
      p.shininess = header[0];
      // Only a shininess of exactly -1 marks an environment part.
      p.environment = header[0] == kShininessEnvironment;
      p.colour[0] = header[2];
      p.colour[1] = header[3];
      p.colour[2] = header[4];
      // A non-negative shininess gives an opaque part; the special negative values take their
      // alpha from the header's a.
      p.colour[3] = header[0] >= 0 ? 1.0f : header[1];
    }
    bool crowded = false;
    std::string why;
    const PartRead r = read_part(in, static_cast<int>(bones), v, f, p, why, crowded);
    // A refusal throws away the parts already read, so a hostile file yields nothing.
    if (r == PartRead::Refused) {
      out.error = why;
      out.refused = true;
      out.parts.clear();
      return false;
    }
    // Parts read before the damaged one are kept: a JM2 file with two good parts and a damaged
    // third succeeds, with discarded_parts 1.
    if (r == PartRead::Damaged) {
      // A number that cannot be read loses the part; what follows it cannot
      // be found again.
      ++out.discarded_parts;
      out.error = why;
      break;
    }
    if (crowded) show_message("Warning: vertex with more than 4 bone influences in '%.900s'\n", name.c_str());
    model_compute_tangents(p);
    out.parts.push_back(std::move(p));
    // JM1 holds exactly one part.
    if (version == 1) break;
  }
  // Happens when the first JM2 header cannot be read.
  if (out.parts.empty() && out.error.empty()) out.error = "no part";
  return !out.parts.empty();
}

bool model_read(const std::string& name, std::vector<ModelPart>& parts) {
  std::string text;
  DataFilePtr f(open_data_file(name.c_str(), "rb"));
  // An unopened file gives false with no message from here.
  if (!f) return false;
  if (!read_rest_of_data_file(f.get(), name.c_str(), text, kModelFileCap)) return false;
  ModelParseResult r;
  if (!model_parse(text, name, r)) {
    if (r.refused) {
      refuse_data_file(name.c_str(), r.error.c_str());
    } else {
      show_message("Error reading model '%.900s': %s\n", name.c_str(), r.error.c_str());
    }
    return false;
  }
  // Success shows nothing, even when damaged parts were discarded.
  parts = std::move(r.parts);
  return true;
}

// Needs face indices below vertex_count, which read_part ensures.
void model_compute_tangents(ModelPart& p) {
  const int v = p.vertex_count;
  std::vector<double> sum(static_cast<size_t>(v) * 3, 0.0);
  // Texture-space areas below 2^-20 count as having no u direction.
  const double tiny = std::ldexp(1.0, -20);
  for (int face = 0; face < p.face_count; ++face) {
    const int* c = &p.faces[face * 3];
    const float *p0 = &p.positions[c[0] * 3], *p1 = &p.positions[c[1] * 3], *p2 = &p.positions[c[2] * 3];
    const float *t0 = &p.texcoords[c[0] * 2], *t1 = &p.texcoords[c[1] * 2], *t2 = &p.texcoords[c[2] * 2];
    double e1[3], e2[3], t[3];
    for (int k = 0; k < 3; ++k) e1[k] = p1[k] - p0[k], e2[k] = p2[k] - p0[k];
    const double du1 = t1[0] - t0[0], dv1 = t1[1] - t0[1], du2 = t2[0] - t0[0], dv2 = t2[1] - t0[1];
    // Solving e1 = du1 T + dv1 B and e2 = du2 T + dv2 B; for example, du1 = 1, dv1 = 0, du2 = 0
    // and dv2 = 1 give det 1, T = e1 and B = e2.
    const double det = du1 * dv2 - du2 * dv1;
    if (std::fabs(det) >= tiny) {
      double b[3];
      for (int k = 0; k < 3; ++k) {
        t[k] = (e1[k] * dv2 - e2[k] * dv1) / det;
        b[k] = (e2[k] * du1 - e1[k] * du2) / det;
      }
      const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
      const double tb[3] = {t[1] * b[2] - t[2] * b[1], t[2] * b[0] - t[0] * b[2], t[0] * b[1] - t[1] * b[0]};
      // When T x B points against the face normal e1 x e2, the texture is mirrored on this face,
      // so its tangent is reversed.
      if (tb[0] * n[0] + tb[1] * n[1] + tb[2] * n[2] < 0)
        for (double& x : t) x = -x;
    } else {
      // No direction of u on this face: a tiny tangent along its longer edge
      // that barely disturbs its neighbours' sums.
      const double l1 = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
      const double l2 = std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
      // When both edges have zero length, the tiny tangent lies along x instead.
      const double* e = l2 >= l1 ? e2 : e1;
      const double l = std::max(l1, l2);
      for (int k = 0; k < 3; ++k) t[k] = l > 0 ? e[k] / l * tiny : (k == 0 ? tiny : 0);
    }
    // Sums are not normalised per face, so faces with larger unnormalised tangents weigh more at a
    // shared corner.
    for (int corner = 0; corner < 3; ++corner)
      for (int k = 0; k < 3; ++k) sum[c[corner] * 3 + k] += t[k];
  }
  p.tangents.assign(static_cast<size_t>(v) * 3, 0.0f);
  for (int i = 0; i < v; ++i) {
    const double* s = &sum[i * 3];
    const double l = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    // A vertex whose sum vanishes, or that no face uses, gets the tangent (1, 0, 0).
    for (int k = 0; k < 3; ++k) p.tangents[i * 3 + k] = l > 0 ? static_cast<float>(s[k] / l) : (k == 0 ? 1.0f : 0.0f);
  }
  // The skinned copy starts from the bind-pose tangents, like the posed positions and normals.
  if (p.skinned()) p.posed_tangents = p.tangents;
}
