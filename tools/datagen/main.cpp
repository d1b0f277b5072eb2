/*
 * Fills an output folder with the game's data set. main reads the options, runs every generator
 * over one shared DataSet, packs the name and content pairs collected in ds.core into the zzzz.saf
 * archive, and then rides each generated track for its robots' lines. DataSet::write is where each
 * file reaches the disk: unchanged files are skipped, and a failure is recorded in ds.failed.
 */
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "files/archive_writer.h"
#include "tools/datagen/course.h"
#include "tools/datagen/datagen.h"

bool DataSet::write(const std::string& relative, const std::string& content) const {
  std::filesystem::path p = std::filesystem::path(dir) / relative;
  std::error_code ec;
  // Errors here go into ec and are ignored; a folder that could not be made shows up as the open
  // and write below failing.
  std::filesystem::create_directories(p.parent_path(), ec);
  // Leave an unchanged file alone, so its time stamp only moves on change.
  std::ifstream old(p, std::ios::binary);
  if (old) {
    std::string prev((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    if (prev == content) return true;
  }
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();  // the last buffered bytes can fail too
  if (out.fail()) {
    std::fprintf(stderr, "kr_datagen: can't write %s\n", p.c_str());
    // This flag stays set for the rest of the run; main checks it after the archive is written.
    failed = true;
    return false;
  }
  return true;
}

namespace {

const char kUsage[] =
    "usage: kr_datagen [--no-lines | --lines TRACK] OUTPUT_FOLDER\n"
    "\n"
    "Generates the game's data set (zzzz.saf and the track folders) into\n"
    "OUTPUT_FOLDER; files that would not change are left alone. The robots'\n"
    "lines of each track are made by riding it, which takes a while:\n"
    "\n"
    "  --no-lines      everything but the lines\n"
    "  --lines TRACK   only the lines of TRACK, whose folder the data set\n"
    "                  already holds\n";

// Returns 1 so a caller can return the call itself as main's exit status.
int usage_error(const char* format, const char* what) {
  std::fprintf(stderr, format, what);
  std::fputs(kUsage, stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool lines = true;
  std::string lines_only;
  DataSet ds;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--no-lines") {
      lines = false;
    } else if (a == "--lines") {
      // The option consumes the next argument as its track and skips past it; if it is given
      // twice, the last track wins.
      if (i + 1 >= argc) return usage_error("kr_datagen: %s wants a track\n", argv[i]);
      lines_only = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      // An option is no folder to fill with a data set.
      return usage_error("kr_datagen: unknown option '%s'\n", argv[i]);
    } else if (ds.dir.empty()) {
      ds.dir = a;
    } else {
      return usage_error("kr_datagen: one output folder, not also '%s'\n", argv[i]);
    }
  }
  if (ds.dir.empty()) return usage_error("kr_datagen: %s\n", "which output folder?");
  if (!lines && !lines_only.empty()) return usage_error("kr_datagen: %s\n", "--no-lines and --lines exclude each other");
  if (ds.dir.back() != '/') ds.dir += '/';

  if (!lines_only.empty()) {
    bool known = false;
    // Only a generated track is accepted, since its lines are ridden on a folder that an earlier
    // full run wrote.
    for (const GeneratedTrack& t : generated_tracks()) known |= t.folder == lines_only;
    if (!known) return usage_error("kr_datagen: no generated track '%s'\n", lines_only.c_str());
    return gen_track_lines(ds, lines_only) ? 0 : 1;
  }

  gen_core_files(ds);
  gen_bike_shapes(ds);
  gen_object_shapes(ds);
  gen_engine_sounds(ds);
  gen_decal_pictures(ds);
  gen_statue_models(ds);
  gen_bike_models(ds);
  gen_sky_pictures(ds);
  gen_billboard_pictures(ds);
  gen_font_pictures(ds);
  gen_hud_pictures(ds);
  gen_tracks(ds);
  gen_series(ds);
  gen_icons(ds);

  // The archive is built only after every generator has run, since the generators add its members
  // to ds.core as they go.
  std::vector<ArchiveMember> members;
  for (const auto& [name, content] : ds.core) members.push_back({name, content});
  ds.write("zzzz.saf", build_archive(members));
  // Any failed write, the archive's included, stops the run here before the slow line riding;
  // after that, the first track whose lines fail ends the run with 1.
  if (ds.failed) return 1;
  if (lines)
    for (const GeneratedTrack& t : generated_tracks())
      if (!gen_track_lines(ds, t.folder)) return 1;
  return 0;
}
