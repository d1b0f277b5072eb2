/*
 * Writes one part's bind pose as a mesh2 text block: the vertex, normal and uv vectors and the
 * face indices. Each list is its count followed by comma-separated vectors.
 */
#include "assets/model_pov.h"

#include "files/file_stream.h"

namespace {

// Writes the first `count` triples of v, with no comma after the last one.
void vectors(DataFile* out, const char* section, const std::vector<float>& v, int count) {
  write_formatted(out, "\t%s {\n", section);
  write_formatted(out, "\t\t%d\n", count);
  for (int i = 0; i < count; ++i)
    write_formatted(out, "\t\t<%f,%f,%f>%s\n", v[i * 3], v[i * 3 + 1], v[i * 3 + 2], i + 1 < count ? "," : "");
  write_text(out, "\t}\n");
}

}  // namespace

void model_write_pov(const ModelPart& part, DataFile* out) {
  const int v = part.vertex_count, f = part.face_count;
  write_text(out, "mesh2 {\n");
  // The bind-pose arrays, not the posed copies, so a skinned part is written unposed.
  vectors(out, "vertex_vectors", part.positions, v);
  vectors(out, "normal_vectors", part.normals, v);
  write_text(out, "\tuv_vectors {\n");
  write_formatted(out, "\t\t%d\n", v);
  // The uv pairs are written as stored, with v already flipped to 1 minus the file's value.
  for (int i = 0; i < v; ++i)
    write_formatted(out, "\t\t<%f,%f>%s\n", part.texcoords[i * 2], part.texcoords[i * 2 + 1], i + 1 < v ? "," : "");
  write_text(out, "\t}\n");
  write_text(out, "\tface_indices {\n");
  write_formatted(out, "\t\t%d\n", f);
  for (int i = 0; i < f; ++i)
    write_formatted(out, "\t\t<%d,%d,%d>%s\n", part.faces[i * 3], part.faces[i * 3 + 1], part.faces[i * 3 + 2],
                    i + 1 < f ? "," : "");
  write_text(out, "\t}\n");
  write_text(out, "}\n");
}
