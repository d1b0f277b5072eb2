// Syncing a written file before it is renamed into place: a file that is
// there syncs; one that is not (or a name that cannot be opened) says so
// rather than letting the caller rename a file it never put on disk.
#include <gtest/gtest.h>

#include "files/file_sync.h"
#include "tests/support/test_env.h"

namespace {

TEST(FileSync, AWrittenFileSyncsAndAMissingOneIsRefused) {
  TempDir dir;
  EXPECT_TRUE(sync_file(dir.write("standings.tmp", "1 2 3\r\n")));
  EXPECT_TRUE(sync_file(dir.write("empty.tmp", "")));
  EXPECT_FALSE(sync_file(dir.file("never-written.tmp")));
  EXPECT_FALSE(sync_file(""));
}

}  // namespace
