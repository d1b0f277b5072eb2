// Putting a written file's data on disk before a rename makes it the file
// others read (configuration, results, series standings): after a crash
// the old file or the whole new one is there, never a torn one.
#pragma once
#include <string>

// fsync of the named file; false when it cannot be opened or synced.
bool sync_file(const std::string& path);
