/*
 * Parses console arguments with std::from_chars, which ignores the process locale, and checks
 * names that are joined onto folders. Each reader leaves p untouched on failure, so the caller can
 * try another reader or report the leftover text.
 */
#include "app/console_args.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace {
constexpr size_t kMaxFileName = 200;
constexpr size_t kShownName = 60;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
const char* skip_blanks(const char* p) {
  while (blank(*p)) ++p;
  return p;
}
}  // namespace

bool read_int_arg(const char*& p, int* out) {
  const char* s = skip_blanks(p);
  // from_chars takes no leading '+', so it is skipped here. "+-5" keeps its '+' and fails.
  if (*s == '+' && s[1] != '-') ++s;
  long long value = 0;
  const auto [end, error] = std::from_chars(s, s + std::strlen(s), value);
  // Parsed as long long, so a value like 3000000000 fails the int range test instead of being cut.
  if (error != std::errc() || value < INT_MIN || value > INT_MAX) return false;
  *out = static_cast<int>(value);
  p = end;
  return true;
}

bool read_real_arg(const char*& p, double* out) {
  const char* s = skip_blanks(p);
  if (*s == '+' && s[1] != '-') ++s;
  double value = 0;
  const auto [end, error] = std::from_chars(s, s + std::strlen(s), value);
  // "nan" and "inf" parse and are refused here. "1e999" fails as out of range.
  if (error != std::errc() || !std::isfinite(value)) return false;
  *out = value;
  p = end;
  return true;
}

std::string trimmed_arg(const char* p) {
  std::string s = skip_blanks(p);
  while (!s.empty() && blank(s.back())) s.pop_back();
  return s;
}

bool plain_file_name(const std::string& name) {
  if (name.empty() || name.size() > kMaxFileName || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

std::string shown_name(const std::string& name) {
  std::string s = name.substr(0, kShownName);
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  // Example: a 75-character name shows as its first 60 characters followed by "...".
  if (name.size() > kShownName) s += "...";
  return s;
}
