// Reading a console command's arguments: numbers in the C locale whatever
// the process locale, refused when they are not finite or do not fit, and
// names that must be plain file names.
#pragma once
#include <string>

// Skips blanks and reads an integer ("%d"); false when there is none or it
// does not fit an int. On success p is past it.
bool read_int_arg(const char*& p, int* out);
// Skips blanks and reads a real ("%f"); false when there is none, or it is
// NaN, infinite or beyond a double ("1e999"). On success p is past it.
bool read_real_arg(const char*& p, double* out);
// The text after leading blanks, trailing blanks removed.
std::string trimmed_arg(const char* p);
// A name that may follow a folder: one plain file name of at most 200
// characters, not "." or "..", without '/', '\\', ':' or control
// characters. Anything else could leave the home folder or name a device.
bool plain_file_name(const std::string& name);
// The name as a message may show it: control characters as '?', cut to 60
// characters with "..." after.
std::string shown_name(const std::string& name);
