// The robots' lines of a generated track, made by riding it with the game's
// own physics and auto pilot (the same line maker as `krsim lines`), into
// the track's folder of the data set: "lines_novice", "lines_amateur" and
// "lines_expert".
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bike/physics_world.h"
#include "session/line_maker.h"
#include "session/session.h"
#include "session/session_setup.h"
#include "files/data_files.h"
#include "tools/datagen/datagen.h"

namespace {

const char* const kSkillFiles[] = {"lines_novice", "lines_amateur", "lines_expert"};

// The line maker reads the track through the data folders, and the robots'
// race writes results into the home folder: the data set is the data
// folder, and a scratch folder beside it the home folder, so nothing a
// player keeps can change what is generated, and nothing is written into
// the data set but the lines.
bool use_data_set(const std::string& dir, const std::string& track) {
  // One scratch folder per track: the tracks may be ridden side by side.
  const std::filesystem::path data = std::filesystem::path(dir).parent_path();
  const std::filesystem::path scratch = data.parent_path() / (data.filename().string() + ".home-" + track);
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  std::filesystem::create_directories(scratch, ec);
  if (ec) {
    std::fprintf(stderr, "kr_datagen: can't make %s\n", scratch.c_str());
    return false;
  }
  setenv("XDG_DATA_HOME", scratch.c_str(), 1);
  setenv("KR_HOME", dir.c_str(), 1);
  data_files_reset();
  return true;
}

}  // namespace

bool gen_track_lines(const DataSet& ds, const std::string& track) {
  if (!use_data_set(ds.dir, track)) return false;
  if (!physics_world_create(physics_world())) {
    std::fprintf(stderr, "kr_datagen: the physics library did not start\n");
    return false;
  }
  bool ok = true;
  for (int skill = 0; skill < 3 && ok; ++skill) {
    LineMakerOptions o;
    o.track = track;
    o.skill = skill;
    o.output = ds.dir + track + "/" + kSkillFiles[skill];
    LineMakerReport r;
    ok = make_lines(o, r);
    std::string why;
    if (ok)
      std::printf("%s/%s: %d lines over %d segments, a lap of %.2f s, %d robot runs, planned normal laps %.2f %.2f "
                  "%.2f s\n",
                  track.c_str(), kSkillFiles[skill], r.lines, r.segments, r.recording_lap_seconds, r.runs,
                  r.normal_lap_plans[0], r.normal_lap_plans[1], r.normal_lap_plans[2]);
    else
      std::fprintf(stderr, "kr_datagen: no lines for %s\n", track.c_str());
    // What is wrong with a shipped track's lines is told (krsim lines fails
    // on it) but does not stop the build: the robots race on what was made.
    if (ok && !lines_good(r, why))
      std::fprintf(stderr, "kr_datagen: the %s of %s: %s\n", kSkillFiles[skill], track.c_str(), why.c_str());
  }
  free_track(current_session());
  physics_world_destroy(physics_world());
  return ok;
}
