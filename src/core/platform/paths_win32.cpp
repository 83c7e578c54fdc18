// Windows paths: '\' and '/' both separate, and a drive's colon ends its
// letter. Roots are a drive ("C:\", or "C:" for that drive's current
// folder), a share ("\\server\share\") or the current drive's root ("\").

#include "core/platform/paths.h"

namespace eitool {

namespace {

bool IsSlash(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The end of the name starting at `from`, with the separator after it if any.
std::size_t PastName(std::string_view path, std::size_t from) {
  while (from < path.size() && !IsSlash(path[from])) ++from;
  return from < path.size() ? from + 1 : from;
}

}  // namespace

const char kPathSeparator = '\\';

bool IsPathSeparator(char c) { return IsSlash(c) || c == ':'; }

std::size_t LastSeparator(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) return i - 1;
  }
  return std::string_view::npos;
}

std::size_t RootLength(std::string_view path) {
  if (path.size() >= 2 && IsSlash(path[0]) && IsSlash(path[1])) {
    return PastName(path, PastName(path, 2));  // "\\server\share\", "\\?\C:\" alike
  }
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    return path.size() >= 3 && IsSlash(path[2]) ? 3 : 2;
  }
  return !path.empty() && IsSlash(path[0]) ? 1 : 0;
}

// "C:" and "\" depend on a current folder or drive; only a drive's root or a
// share do not.
bool IsAbsolutePath(std::string_view path) {
  const std::size_t root = RootLength(path);
  return root >= 3 || (root == 2 && IsSlash(path[0]));
}

// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9, in any letter case, with any
// extension and with blanks before it: Windows opens the device for each.
bool IsDeviceName(std::string_view name) {
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
         stem[3] >= '1' && stem[3] <= '9';
}

std::string WithoutLongPathPrefix(std::string_view path) {
  if (path.size() < 4 || !IsSlash(path[0]) || !IsSlash(path[1]) || path[2] != '?' ||
      !IsSlash(path[3])) {
    return std::string(path);
  }
  const std::string_view rest = path.substr(4);
  if (rest.size() >= 4 && (rest[0] == 'U' || rest[0] == 'u') &&
      (rest[1] == 'N' || rest[1] == 'n') && (rest[2] == 'C' || rest[2] == 'c') &&
      IsSlash(rest[3])) {
    return "\\\\" + std::string(rest.substr(4));
  }
  return std::string(rest);
}

}  // namespace eitool
