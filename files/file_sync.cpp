/*
 * Opens a file read-only and fsyncs it; true only if both steps succeed.
 */
#include "files/file_sync.h"

#include <fcntl.h>
#include <unistd.h>

bool sync_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}
