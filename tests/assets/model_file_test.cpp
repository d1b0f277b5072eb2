/*
 * Checks model_parse and model_read on JM1 and JM2 text. It covers the parts, colours, shininess,
 * texture coordinates, bone weights and tangents a file yields, and the refusals and error texts
 * for broken or hostile files. model_parse reports through ModelParseResult, whose error, refused
 * and discarded_parts fields tell how parsing failed or what it left out. model_read goes through
 * the data sandbox and reports through the message list, which messages_with() counts.
 */
#include "assets/model_file.h"

#include <gtest/gtest.h>

#include <cmath>

#include "files/data_limits.h"
#include "platform/messages.h"
#include "tests/support/test_env.h"

namespace {

// A unit quad in the xy plane facing +z, u along x and v (in the file) up y.
const char kQuadJm1[] =
    "JM1\n4 2\n"
    "0 0 0  0 0 1  0 0\n"
    "1 0 0  0 0 1  1 0\n"
    "1 1 0  0 0 1  1 1\n"
    "0 1 0  0 0 1  0 1\n"
    "0 1 2  0 2 3\n";

// Counts the recent messages that contain text; each comparison adds 0 or 1.
int messages_with(const char* text) {
  int n = 0;
  for (const std::string& m : recent_messages()) n += m.find(text) != std::string::npos;
  return n;
}

TEST(ModelFile, Jm1IsOneRigidWhitePartWithVFlipped) {
  ModelParseResult r;
  ASSERT_TRUE(model_parse(kQuadJm1, "@quad.jm", r)) << r.error;
  ASSERT_EQ(r.parts.size(), 1u);
  const ModelPart& p = r.parts[0];
  EXPECT_EQ(p.vertex_count, 4);
  EXPECT_EQ(p.face_count, 2);
  EXPECT_EQ(p.bone_count, 0);
  // JM1 has no line per part, yet the part comes out with shininess 32, opaque and not
  // environment-mapped.
  EXPECT_EQ(p.shininess, 32);
  EXPECT_EQ(p.colour[3], 1);
  EXPECT_FALSE(p.environment);
  // Each stored v is 1 minus the file's: the file's v values 0, 0, 1, 1 become 1, 1, 0, 0.
  EXPECT_EQ(p.texcoords, std::vector<float>({0, 1, 1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(p.faces, std::vector<int>({0, 1, 2, 0, 2, 3}));
}

TEST(ModelFile, Jm2PartsTakeTheirColourAndTheAlphaOnlyWhenNotShiny) {
  const char text[] =
      "JM2 0 rigid\n"
      "-1 0.5  0.2 0.4 0.6  3 1\n"
      "0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 2\n"
      "16 0.5  1 1 1  3 1\n"
      "0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 2\n"
      "-2 0.25  1 0.9 0.8  3 1\n"
      "0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 2\n";
  ModelParseResult r;
  ASSERT_TRUE(model_parse(text, "@m.jm", r)) << r.error;
  ASSERT_EQ(r.parts.size(), 3u);
  // Part 0's shininess of -1 marks it as environment-mapped, and it keeps both its colour and its
  // alpha of 0.5.
  EXPECT_TRUE(r.parts[0].environment);
  EXPECT_EQ(std::vector<float>(r.parts[0].colour, r.parts[0].colour + 4), std::vector<float>({0.2f, 0.4f, 0.6f, 0.5f}));
  EXPECT_FALSE(r.parts[1].environment);
  // Part 1's positive shininess of 16 makes it opaque, even though its line gives an alpha of 0.5.
  EXPECT_EQ(r.parts[1].colour[3], 1.0f);
  EXPECT_EQ(r.parts[1].shininess, 16);
  // Part 2's shininess of -2 becomes kShininessSelfLit, and the part keeps its alpha of 0.25.
  EXPECT_EQ(r.parts[2].shininess, kShininessSelfLit);
  EXPECT_EQ(r.parts[2].colour[3], 0.25f);
}

// A vertex at the origin with normal +y and texture coordinate 0 0, followed by the given bone
// weights.
std::string skinned_vertex(const std::string& weights) { return "0 0 0 0 1 0 0 0 " + weights + "\n"; }

TEST(ModelFile, BoneWeightsKeepTheFourLargestNormalised) {
  clear_messages();
  // The header gives five bones, so each of the first two vertices carries five weights and must
  // lose one.
  const std::string text = "JM2 5 rider\n32 1 1 1 1  3 1\n" + skinned_vertex("0.1 0.2 0.3 0.4 0.05") +
                           skinned_vertex("0.05 0.2 0.3 0.4 0.1") + skinned_vertex("0 0 0 0 0") + "0 1 2\n";
  ModelParseResult r;
  ASSERT_TRUE(model_parse(text, "@rider.jm", r)) << r.error;
  const ModelPart& p = r.parts[0];
  ASSERT_EQ(p.bone_count, 5);
  // The four largest of each vertex, whatever the order they come in: a
  // smaller fifth weight never pushes out a larger one.
  for (int v = 0; v < 2; ++v) {
    // Adds up the four kept weights per bone, whichever of the four slots each weight landed in.
    float by_bone[5] = {};
    for (int k = 0; k < 4; ++k) by_bone[p.bones[v * 4 + k]] += p.weights[v * 4 + k];
    // Vertex 0 drops bone 4's 0.05, and vertex 1 drops bone 0's 0.05. The four weights left sum to
    // 1.0, so 0.1 and 0.4 are unchanged.
    const float bone0 = v == 0 ? 0.1f : 0.0f, bone4 = v == 0 ? 0.0f : 0.1f;
    EXPECT_NEAR(by_bone[0], bone0, 1e-6) << "vertex " << v;
    EXPECT_NEAR(by_bone[4], bone4, 1e-6) << "vertex " << v;
    EXPECT_NEAR(by_bone[3], 0.4f, 1e-6) << "normalised by 1.0";
  }
  // No positive weight: four quarters on bone 0.
  for (int k = 0; k < 4; ++k) {
    // Slots 8 to 11 belong to vertex 2, whose five weights are all zero.
    EXPECT_EQ(p.weights[8 + k], 0.25f);
    EXPECT_EQ(p.bones[8 + k], 0);
  }
  // Two vertices have five weights each, yet only one warning is given.
  EXPECT_EQ(messages_with("Warning: vertex with more than 4 bone influences in '@rider.jm'"), 1) << "once per part";
}

TEST(ModelFile, WeightsAreDividedByTheirSum) {
  // Vertex 0's weights 3 and 1 sum to 4 and become 0.75 and 0.25. Vertex 2 holds a negative
  // weight. Every vertex's four slots must still sum to 1.
  const std::string text = "JM2 2 x\n32 1 1 1 1  3 1\n" + skinned_vertex("3 1") + skinned_vertex("0 2") +
                           skinned_vertex("-1 0.5") + "0 1 2\n";
  ModelParseResult r;
  ASSERT_TRUE(model_parse(text, "@x.jm", r)) << r.error;
  const std::vector<float>& w = r.parts[0].weights;
  float sums[3] = {};
  for (int v = 0; v < 3; ++v)
    for (int k = 0; k < 4; ++k) sums[v] += w[v * 4 + k];
  for (float s : sums) EXPECT_NEAR(s, 1.0f, 1e-6);
  EXPECT_NEAR(w[0] + w[1] + w[2] + w[3] - 0.25f, 0.75f, 1e-6);
}

TEST(ModelFile, HostileAndBrokenFilesAreRefusedWithTheirReason) {
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
    // refused is true for files turned away as hostile or impossible, and false for a file that is
    // merely damaged or has no part, as the last two cases show.
    bool refused;
  } cases[] = {
      {"another version", "JM3 1 0\n", "not a JM1 or JM2", true},
      {"no header", "hello", "not a JM1 or JM2", true},
      {"a face index past the vertex count", "JM1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 0 0\n0 1 0 0 0 1 0 0\n0 1 3\n",
       "face 0 names vertex 3 of 3", true},
      {"a negative face index", "JM1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 0 0\n0 1 0 0 0 1 0 0\n0 -1 2\n",
       "face 0 names vertex -1", true},
      {"2^31 vertices", "JM1 2147483648 1\n0 0 0\n", "vertices and 1 faces", true},
      {"2^31 - 1 vertices", "JM1 2147483647 1\n0 0 0\n", "vertices and 1 faces", true},
      {"a million vertices in a few bytes", "JM1 1000000 1\n0 0 0 0 0 1 0 0\n", "claimed in", true},
      {"2^31 faces", "JM1 3 2147483647\n", "faces", true},
      {"negative counts", "JM1 -3 1\n", "a part of -3 vertices", true},
      {"eleven bones", "JM2 11 x\n", "11 bones", true},
      {"a bone count of 2^31", "JM2 2147483648 x\n", "bones", true},
      {"a coordinate that is no number", "JM1 1 0\nnan 0 0 0 0 1 0 0\n", "no model can", true},
      {"a coordinate beyond any track", "JM1 1 0\n1e30 0 0 0 0 1 0 0\n", "no model can", true},
      {"a weight that is no number", "JM2 1 x\n32 1 1 1 1 1 0\n0 0 0 0 1 0 0 0 inf\n", "weight that is no number", true},
      {"a vertex cut short", "JM1 2 0\n0 0 0 0 0 1 0 0\n1 0 0 and the rest is words\n", "vertex 1 of 2 cannot be read", false},
      {"a JM2 without parts", "JM2 0 x\n", "no part", false},
  };
  for (const Case& c : cases) {
    ModelParseResult r;
    EXPECT_FALSE(model_parse(c.text, "@bad.jm", r)) << c.what;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.what << ": " << r.error;
    EXPECT_EQ(r.refused, c.refused) << c.what;
    // Whatever the failure, no part survives, not even one read before the fault.
    EXPECT_TRUE(r.parts.empty()) << c.what;
  }
}

TEST(ModelFile, ADamagedPartIsLeftOutAndTheOnesBeforeItKept) {
  const char text[] =
      "JM2 0 x\n"
      "32 1 1 1 1 3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 2\n"
      "32 1 1 1 1 3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 oops, the file was damaged here\n";
  ModelParseResult r;
  // Unlike a JM1 that is cut short, a JM2 whose second part is damaged still parses: the whole
  // part before it is kept, and the damaged part is counted in discarded_parts.
  ASSERT_TRUE(model_parse(text, "@m.jm", r));
  EXPECT_EQ(r.parts.size(), 1u);
  EXPECT_EQ(r.discarded_parts, 1);
}

TEST(ModelFile, ReadThroughDataFilesRefusesHostileFilesWithAMessage) {
  DataSandbox box;
  box.write_data("quad.jm", kQuadJm1);
  box.write_data("bad.jm", "JM1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 0 0\n0 1 0 0 0 1 0 0\n0 1 7\n");
  box.write_data("cut.jm", "JM1 2 0\n0 0 0 0 0 1 0 0\n1 0 0 and the rest is words\n");
  box.rescan();
  clear_messages();
  std::vector<ModelPart> parts;
  EXPECT_TRUE(model_read("@quad.jm", parts));
  EXPECT_FALSE(model_read("@absent.jm", parts));
  // A hostile file (a face naming vertex 7 of 3) adds one to the refused-file count and logs
  // "Refused". The cut file below only logs a reading error.
  const long refused = refused_data_file_count();
  EXPECT_FALSE(model_read("@bad.jm", parts));
  EXPECT_EQ(refused_data_file_count(), refused + 1);
  EXPECT_EQ(messages_with("Refused '@bad.jm': face 0 names vertex 7 of 3"), 1);
  EXPECT_FALSE(model_read("@cut.jm", parts));
  EXPECT_EQ(messages_with("Error reading model '@cut.jm'"), 1);
}

// A tangent lies along the texture's u axis, turned so that it, the
// direction in which the stored v grows and the face normal make a
// right-handed frame (the frame the normal-mapping shaders rebuild from the
// normal and the tangent alone). The stored v runs down the picture, so on
// the plain quad u grows along +x and the tangent is -x; on a quad whose u
// is mirrored it is -x as well.
TEST(ModelTangents, MakeARightHandedFrameWithTheStoredV) {
  ModelParseResult r;
  ASSERT_TRUE(model_parse(kQuadJm1, "@quad.jm", r));
  const ModelPart& p = r.parts[0];
  for (int v = 0; v < 4; ++v) {
    EXPECT_NEAR(p.tangents[v * 3], -1, 1e-6);
    EXPECT_NEAR(p.tangents[v * 3 + 1], 0, 1e-6);
    EXPECT_NEAR(p.tangents[v * 3 + 2], 0, 1e-6);
  }
  const char mirrored[] =
      "JM1\n3 1\n0 0 0 0 0 1 1 0\n1 0 0 0 0 1 0 0\n1 1 0 0 0 1 0 1\n0 1 2\n";
  ASSERT_TRUE(model_parse(mirrored, "@m.jm", r));
  EXPECT_NEAR(r.parts[0].tangents[0], -1, 1e-6);
  // The quad turned to face +x (u along -z): the tangent turns with it.
  const char turned[] =
      "JM1\n3 1\n0 0 0 1 0 0 0 0\n0 0 -1 1 0 0 1 0\n0 1 -1 1 0 0 1 1\n0 1 2\n";
  ASSERT_TRUE(model_parse(turned, "@t.jm", r));
  EXPECT_NEAR(r.parts[0].tangents[2], 1, 1e-6);
}

TEST(ModelTangents, FacesWithoutTextureSpreadStayUnitAndFinite) {
  // Every corner shares one texture coordinate, and one face has no area.
  const char text[] =
      "JM1\n4 2\n0 0 0 0 0 1 0.5 0.5\n3 0 0 0 0 1 0.5 0.5\n0 1 0 0 0 1 0.5 0.5\n0 0 0 0 0 1 0.5 0.5\n0 1 2 0 3 0\n";
  ModelParseResult r;
  ASSERT_TRUE(model_parse(text, "@flat.jm", r));
  const ModelPart& p = r.parts[0];
  // Face 1 (0 3 0) repeats vertex 0 and has no area, and all the texture coordinates are the same.
  // Even so, every tangent must come out at unit length.
  for (int v = 0; v < 4; ++v) {
    const float* t = &p.tangents[v * 3];
    EXPECT_NEAR(std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]), 1, 1e-5) << v;
  }
  EXPECT_NEAR(p.tangents[3], 1, 1e-5) << "vertex 1 takes the longer edge, along x";
}

}  // namespace
