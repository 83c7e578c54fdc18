#include "core/platform/paths.h"


namespace eitool {

bool IsPathSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/' || c == ':';
#else
  return c == '/';
#endif
}

namespace {

std::size_t LastSeparator(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) return i - 1;
  }
  return std::string_view::npos;
}

}  // namespace

std::string_view FileNamePart(std::string_view path) {
  const std::size_t sep = LastSeparator(path);
  return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

std::string_view FolderPart(std::string_view path) {
  const std::size_t sep = LastSeparator(path);
  if (sep == std::string_view::npos) return {};
  if (sep == 0) return path.substr(0, 1);
  return path.substr(0, sep);
}

std::string_view ExtensionOf(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    const char c = path[i - 1];
    if (c == '.') return path.substr(i - 1);
    if (IsPathSeparator(c)) break;
  }
  return {};
}

std::string ChangeExtension(std::string_view path, std::string_view extension) {
  const std::string_view old = ExtensionOf(path);
  std::string result(path.substr(0, path.size() - old.size()));
  result += extension;
  return result;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string result(folder);
  if (!result.empty() && !IsPathSeparator(result.back())) result += kPathSeparator;
  result += name;
  return result;
}

bool IsAbsolutePath(std::string_view path) {
#ifdef _WIN32
  return (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
         (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && path[0] == path[1]);
#else
  return !path.empty() && path.front() == '/';
#endif
}

std::string ResolveAgainst(std::string_view base, std::string_view path) {
  if (IsAbsolutePath(path) || base.empty()) return std::string(path);
  return JoinPath(base, path);
}

std::string ToLowerAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

}  // namespace eitool
