/*
 * Builds the names demos are kept under, where a leading "@" means the home folder, and shifts the
 * numbered backups of the default recording. Demo files are copied through a ".part" file that is
 * renamed into place. keep_fastest_lap uses that copy to make the last time-trial lap the ghost.
 */
#include "demo/demo_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "files/data_files.h"
#include "files/file_stream.h"
#include "platform/log.h"

namespace {
// A half-written copy is not left lying about.
void remove_data_file(const std::string& name) {
  // Without a home folder, an "@" name is left alone. name[0] needs a non-empty name, and the
  // ".part" name always is one.
  if (name[0] != '@') {
    std::remove(name.c_str());
  } else if (const char* home = home_folder()) {
    std::remove((home + name.substr(1)).c_str());
  }
}
}  // namespace

std::string demo_backup_name(int n) {
  char name[64];
  std::snprintf(name, sizeof name, "@demos/default%02d.krdemo", n);
  return name;
}

void rotate_demo_backups(int backups) {
  int b = std::clamp(backups, 0, kMaxDemoBackups);
  // Goes from the highest index down so that no backup is renamed onto before it has moved. With
  // backups=3, default01 becomes default02, default00 becomes default01, then default.krdemo
  // becomes default00.
  for (int n = b - 2; n >= 0; --n) rename_data_file(demo_backup_name(n).c_str(), demo_backup_name(n + 1).c_str());
  if (b > 0) rename_data_file(kDefaultDemo, demo_backup_name(0).c_str());
}

std::string time_trial_demo_name(const std::string& track, const char* file) { return "@" + track + "/" + file; }

bool named_demo_file(const std::string& name, std::string* file) {
  // Rejecting slashes, backslashes and control bytes keeps the result a single file directly under
  // the demos folder.
  if (name.empty() || name == "." || name == ".." || name.size() > 200) return false;
  for (char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  *file = "@demos/" + name + ".krdemo";
  return true;
}

bool copy_demo_file(const char* from, const char* to) {
  DataFilePtr in(open_data_file(from, "rb"));
  if (!in) {
    tarn_log("Demo copy: cannot read %s\n", from);
    return false;
  }
  const std::string part = std::string(to) + ".part";
  bool ok;
  {
    DataFilePtr out(open_data_file(part.c_str(), "wb"));
    if (!out) {
      tarn_log("Demo copy: cannot write %s\n", part.c_str());
      return false;
    }
    char block[1024];
    size_t n;
    ok = true;
    while (ok && (n = read_block(in.get(), block, sizeof block)) > 0) ok = write_block(out.get(), block, n) == n;
    // The inner block ends the output's lifetime before the rename, and only a copy that was
    // wholly written and flushed replaces the target.
    ok = ok && flush_data_file(out.get()) == 0;
  }
  if (ok) ok = rename_data_file(part.c_str(), to);
  if (!ok) {
    tarn_log("Demo copy: %s was not copied to %s\n", from, to);
    remove_data_file(part);
  }
  return ok;
}

bool keep_fastest_lap(const std::string& track, bool lap_beat_ghost) {
  const std::string fast = time_trial_demo_name(track, kFastLapDemo);
  // Any readable fast-lap file counts as a ghost. Without one, the lap is kept whatever its time.
  bool had_ghost = DataFilePtr(open_data_file(fast.c_str(), "rb")) != nullptr;
  if (had_ghost && !lap_beat_ghost) return false;
  return copy_demo_file(time_trial_demo_name(track, kLastLapDemo).c_str(), fast.c_str());
}

std::vector<std::string> home_demo_files() {
  std::vector<std::string> files;
  const char* home = home_folder();
  if (!home) return files;
  const std::string folder = std::string(home) + "demos/";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return files;
  constexpr std::string_view kExtension = ".krdemo";
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() <= kExtension.size() || name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
      continue;
    // Only plain files: a folder or a broken link named so is no demo.
    struct stat st;
    if (stat((folder + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    files.push_back("@demos/" + name);
  }
  closedir(dir);
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    const int c = compare_names(a, b);
    // Ties under compare_names fall back to plain byte order, so the listing comes out the same on
    // every call.
    return c != 0 ? c < 0 : a < b;
  });
  return files;
}
