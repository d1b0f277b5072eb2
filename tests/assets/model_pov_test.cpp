/*
 * Checks model_write_pov on a one-triangle part parsed from JM1 text. The part is written to a
 * data file and read back as POV-Ray mesh2 text. Vectors have six decimals, a comma follows every
 * item but the last, the face keeps its order 0 2 1, and the stored v is already flipped (file 0
 * becomes 1).
 */
#include "assets/model_pov.h"

#include <gtest/gtest.h>

#include "assets/model_file.h"
#include "files/file_stream.h"
#include "tests/support/test_env.h"

namespace {

TEST(ModelPov, WritesAMesh2WithCommasBetweenItems) {
  DataSandbox box;
  ModelParseResult r;
  ASSERT_TRUE(model_parse("JM1 3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 2 1\n", "@t.jm", r));
  {
    // out lives only inside this block, which ends before slurp reads the file back.
    DataFilePtr out(open_data_file("@t.pov", "w"));
    ASSERT_TRUE(out);
    model_write_pov(r.parts[0], out.get());
  }
  EXPECT_EQ(slurp(box.home() + "/t.pov"),
            "mesh2 {\n"
            "\tvertex_vectors {\n\t\t3\n\t\t<0.000000,0.000000,0.000000>,\n\t\t<1.000000,0.000000,0.000000>,\n"
            "\t\t<0.000000,0.000000,1.000000>\n\t}\n"
            "\tnormal_vectors {\n\t\t3\n\t\t<0.000000,1.000000,0.000000>,\n\t\t<0.000000,1.000000,0.000000>,\n"
            "\t\t<0.000000,1.000000,0.000000>\n\t}\n"
            "\tuv_vectors {\n\t\t3\n\t\t<0.000000,1.000000>,\n\t\t<1.000000,1.000000>,\n\t\t<0.000000,0.000000>\n\t}\n"
            "\tface_indices {\n\t\t1\n\t\t<0,2,1>\n\t}\n"
            "}\n");
}

}  // namespace
