// Every program answers --help with its usage on standard output and
// status 0, and refuses an option it does not know with a message and
// status 1, doing nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_env.h"
#include "tests/tools/krsim_support.h"

namespace {

const char* const kPrograms[] = {"tools/krsim",        "tools/krpack",    "tools/kr_datagen",
                                 "tools/kr_hfpicture", "tools/kr_frames",
#ifdef KR_WITH_GAME  // a build with no window has no game program
                                 "game/kiwiridge"
#endif
};

std::string path_of(const char* program) {
  const std::string name = std::string(program).substr(std::string(program).find('/') + 1);
  return std::string(program).rfind("game/", 0) == 0 ? std::string(KR_GAME_DIR) + "/" + name
                                                      : std::string(KR_BINARY_DIR) + "/" + program;
}

TEST(ProgramHelp, EveryProgramPrintsItsUsageAndExitsZero) {
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    TempDir scratch, home;
    const CommandResult r =
        run_command("cd '" + scratch.path + "' && XDG_DATA_HOME='" + home.path + "' '" + path_of(program) + "' --help",
                    scratch.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("usage: ", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

TEST(ProgramHelp, AnUnknownOptionIsRefusedWithStatusOne) {
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    TempDir scratch, home;
    const CommandResult r = run_command("cd '" + scratch.path + "' && XDG_DATA_HOME='" + home.path + "' '" +
                                            path_of(program) + "' --no-such-option",
                                        scratch.path);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("no-such-option"), std::string::npos) << r.err;
    // Nothing made of the option (kr_datagen once took it for its output
    // folder).
    EXPECT_FALSE(file_exists(scratch.file("--no-such-option")));
    // Nor a home folder or a log for a run that never starts.
    EXPECT_TRUE(std::filesystem::is_empty(home.path)) << "something was made in the home folder";
  }
}

}  // namespace
