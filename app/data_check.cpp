/*
 * Computes RIPEMD-160 digests that recognise the shipped game data. data_set_digest hashes at most
 * the first MiB of one file, and find_game_data tries each data folder in turn. fixed_file_digest
 * hashes the seven shared shape files, in list order, through the data file index.
 */
#include "app/data_check.h"

#include <cstdio>
#include <memory>

#include "files/data_files.h"
#include "files/file_stream.h"
#include "files/ripemd160.h"

namespace {
constexpr long kDigestedBytes = 1048576;
constexpr size_t kBlock = 256;

const char* const kFixedFiles[] = {
    "@generic_frame.shp", "@generic_fork_upper.shp", "@generic_fork_lower.shp",
    "@generic_swingarm.shp", "@front_wheel.shp", "@rear_wheel.shp", "@generic_rider.shp",
};

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
}  // namespace

std::string data_set_digest(const std::string& path) {
  // Opened directly: the check must see this folder's own file, not
  // whatever the index would find first.
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  // A file that cannot be opened gives an empty string, which equals no 40-digit digest.
  if (!f) return {};
  Ripemd160 hash;
  unsigned char block[kBlock];
  long total = 0;
  while (total < kDigestedBytes) {
    size_t n = std::fread(block, 1, kBlock, f.get());
    // Reading stops at end of file or on a read error. 1 MiB is a whole number of 256-byte blocks,
    // so no more than that is hashed.
    if (n == 0) break;
    hash.update(block, n);
    total += static_cast<long>(n);
  }
  uint8_t digest[20];
  hash.finish(digest);
  return digest_hex(digest);
}

int find_game_data(const char* expected_digest) {
  // A null folder ends the search, giving -1 when none matched.
  for (int i = 0; const char* folder = data_folder(i); ++i) {
    if (data_set_digest(std::string(folder) + kDataSetArchive) == expected_digest) return i;
  }
  return -1;
}

std::string fixed_file_digest() {
  Ripemd160 hash;
  char chunk[1024];
  for (const char* name : kFixedFiles) {
    DataFilePtr f(open_data_file(name, "rb"));
    // A missing file is skipped, which changes the digest so the match fails.
    if (!f) continue;
    while (size_t n = read_block(f.get(), chunk, sizeof chunk)) hash.update(chunk, n);
  }
  uint8_t digest[20];
  hash.finish(digest);
  return digest_hex(digest);
}

bool fixed_files_match(const char* expected_digest) { return fixed_file_digest() == expected_digest; }
