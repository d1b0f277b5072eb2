// Installing the game: `cmake --install` into a fresh prefix puts the game,
// its data set, the desktop's menu entry and the icons where a desktop
// looks, and the installed game, started from there with no hint where its
// data is, finds the data set and races on it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "tests/app/game_process.h"
#include "tests/support/test_env.h"

namespace {

bool executable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

// The desktop entry's value for a key, "" without it.
std::string entry_value(const std::string& entry, const std::string& key) {
  const size_t at = entry.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  const size_t begin = at + key.size() + 2;
  return entry.substr(begin, entry.find('\n', begin) - begin);
}

int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string command = std::string("\"" KR_CMAKE_COMMAND "\" --install \"" KR_BINARY_DIR "\" --prefix \"") +
                                prefix.path + "\" > \"" + prefix.path + "/install.log\" 2>&1";
    ASSERT_EQ(run(command), 0) << slurp(prefix.path + "/install.log");
  }
  TempDir prefix;
};

TEST_F(Install, PutsTheGameItsDataTheMenuEntryAndTheIconsWhereADesktopLooks) {
  const std::string& p = prefix.path;
  EXPECT_TRUE(executable(p + "/bin/kiwiridge"));
  for (const char* data : {"zzzz.saf", "rabbithill/terrain.hf", "gullyrun/terrain.hf"})
    EXPECT_TRUE(file_exists(p + "/share/kiwiridge/" + data)) << data;
  for (const char* size : {"32x32", "48x48", "64x64", "128x128", "256x256"}) {
    const std::string icon = p + "/share/icons/hicolor/" + size + "/apps/kiwiridge.png";
    EXPECT_EQ(slurp(icon).substr(1, 3), "PNG") << icon;
  }

  const std::string entry = slurp(p + "/share/applications/kiwiridge.desktop");
  ASSERT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u) << entry;
  EXPECT_EQ(entry_value(entry, "Type"), "Application");
  EXPECT_EQ(entry_value(entry, "Name"), "Kiwi Ridge");
  // The entry starts the installed game wherever the prefix is, and names
  // the icon the theme folders hold.
  EXPECT_EQ(entry_value(entry, "Exec"), p + "/bin/kiwiridge");
  EXPECT_EQ(entry_value(entry, "TryExec"), p + "/bin/kiwiridge");
  EXPECT_EQ(entry_value(entry, "Icon"), "kiwiridge");
  EXPECT_NE(entry_value(entry, "Categories").find("Game;"), std::string::npos);
  EXPECT_EQ(entry.find("@KR_"), std::string::npos) << "every placeholder filled";
}

TEST_F(Install, TheInstalledGameFindsItsDataAndRaces) {
  TempDir xdg, scratch;
  GameProcess g = start_game_process(scratch, {"--debug", "--nosound", "--track", "gullyrun", "--quit-after", "1"},
                                     {"XDG_DATA_HOME=" + xdg.path, "SDL_VIDEODRIVER=offscreen",
                                      "SDL_AUDIODRIVER=dummy", "KR_HOME", "TARN_OPTIONS"},
                                     prefix.path + "/bin/kiwiridge");
  EXPECT_EQ(wait_for_game(g, kGamePatience), 0);
  const std::string err = slurp(g.stderr_path);
  const std::string log = slurp(xdg.path + "/Kiwi Ridge/lastlog.txt");
  EXPECT_EQ(err.find("Can't find game data"), std::string::npos) << err;
  // The track was loaded from the installed data and the race set up on it.
  EXPECT_NE(log.find("Working set left to the system"), std::string::npos) << log << err;
  EXPECT_NE(log.find("Game data in " + prefix.path + "/bin/../share/kiwiridge/"), std::string::npos) << log;
}

}  // namespace
