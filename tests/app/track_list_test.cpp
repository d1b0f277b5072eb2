/*
 * Builds the track and demo lists from the sandbox's data file names. A track is a folder holding
 * a terrain.hf file, plain or with .gz, .scram or both; it is shown by its desc's first line, or
 * else by its folder name, and sorted by that text without regard to case. A demo is a .krdemo
 * file directly under demos/, shipped or in the home folder, shown without folder or extension.
 * listed_track_title then looks a title up in the global track_list.
 */
#include "app/track_list.h"

#include <gtest/gtest.h>

#include "files/data_files.h"
#include "tests/support/test_env.h"

namespace {

TEST(TrackList, FoldersWithTerrainSortedByDescriptionIgnoringCase) {
  DataSandbox box;
  box.write_data("rabbithill/terrain.hf", "x");
  // Only the first line is kept, with its \r cut off; "rabbit Hill" sorts after "Mud Pit" because
  // case is ignored.
  box.write_data("rabbithill/desc", "rabbit Hill\r\nsecond line\n");
  box.write_data("dunes/terrain.hf.gz", "x");
  box.write_data("dunes/desc", "Dunes\n");
  // With no desc, the folder name "nodesc" is the display.
  box.write_data("nodesc/terrain.hf.scram", "x");
  box.write_data("mud/terrain.hf.gz.scram", "x");
  box.write_data("mud/desc", "Mud Pit");
  // Two terrain files still give a single entry.
  box.write_data("both/terrain.hf", "x");
  box.write_data("both/terrain.hf.gz", "x");
  box.write_data("both/desc", "Abbey\n");
  // A terrain.png does not make a track.
  box.write_data("notatrack/terrain.png", "x");
  box.write_data("demos/Fast Lap.krdemo", "x");
  // A file in a subfolder and a name that runs past .krdemo are not listed.
  box.write_data("demos/old/run", "x");
  box.write_data("demos/noext.krdemo.bak", "x");
  box.rescan();

  std::vector<ListedName> tracks = build_track_list(data_file_names(), 0);
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& t : tracks) got.push_back({t.name, t.display});
  std::vector<std::pair<std::string, std::string>> want = {
      {"both", "Abbey"}, {"dunes", "Dunes"}, {"mud", "Mud Pit"}, {"nodesc", "nodesc"}, {"rabbithill", "rabbit Hill"},
  };
  EXPECT_EQ(got, want);

  std::vector<ListedName> demos = build_demo_list(data_file_names(), 0);
  ASSERT_EQ(demos.size(), 1u);
  EXPECT_EQ(demos[0].name, "demos/Fast Lap.krdemo");
  EXPECT_EQ(demos[0].display, "Fast Lap");
}

// Recorded races land in the home folder's "demos/"; start-up lists them
// beside any the data set ships.
TEST(TrackList, DemosInTheHomeFolderAreListed) {
  DataSandbox box;
  box.write_data("demos/Shipped.krdemo", "x");
  box.write_home("demos/default01.krdemo", "x");
  box.write_home("demos/Sunday race.krdemo", "x");
  box.rescan();
  std::vector<std::string> got;
  for (const ListedName& d : build_demo_list(data_file_names(), 0)) got.push_back(d.display);
  // Home and shipped demos are merged and sorted without case: "default01" comes before "Shipped"
  // although 'S' sorts before 'd' by byte value.
  EXPECT_EQ(got, (std::vector<std::string>{"default01", "Shipped", "Sunday race"}));
}

TEST(TrackList, EmptyWithoutTerrain) {
  DataSandbox box;
  box.write_data("rabbithill/desc", "Rabbit Hill\n");
  box.rescan();
  EXPECT_TRUE(build_track_list(data_file_names(), 0).empty());
}

}  // namespace

namespace {
TEST(TrackList, ListedTitlesServeTheLoader) {
  // track_list is global, so it is filled here and cleared at the end.
  track_list() = {{"hill", "Rabbit Hill"}, {"gully", "Gully Run"}};
  std::string title;
  EXPECT_TRUE(listed_track_title("gully", title));
  EXPECT_EQ(title, "Gully Run");
  EXPECT_FALSE(listed_track_title("nowhere", title));
  track_list().clear();
}
}  // namespace
