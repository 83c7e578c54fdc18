/*
 * Takes paths apart and puts them together purely as text, without asking the file system.
 * Separators, roots and absoluteness come from the per-platform functions. The splitting functions
 * return views into the caller's characters, which must outlive them; the building ones make new
 * strings, except AppendToPath, which grows its argument.
 */
#include "core/platform/paths.h"

namespace eitool {

std::string_view FileNamePart(std::string_view path) {
  const std::size_t sep = LastSeparator(path);
  return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

std::string_view FolderPart(std::string_view path) {
  const std::size_t sep = LastSeparator(path);
  if (sep == std::string_view::npos) return {};
  // A separator of the root belongs to it: "C:\\" and "/" are folders,
  // "C:" another one.
  return path.substr(0, sep < RootLength(path) ? sep + 1 : sep);
}

std::string_view ExtensionOf(std::string_view path) {
  // i stays one past the character examined, so the unsigned counter stops at 0 without wrapping.
  for (std::size_t i = path.size(); i > 0; --i) {
    const char c = path[i - 1];
    if (c == '.') return path.substr(i - 1);
    if (IsPathSeparator(c)) break;
  }
  return {};
}

std::string ChangeExtension(std::string_view path, std::string_view extension) {
  const std::string_view old = ExtensionOf(path);
  // The old extension is a suffix, so lengths suffice: "a/b.txt" keeps 7 - 4 = 3 characters.
  std::string result(path.substr(0, path.size() - old.size()));
  result += extension;
  return result;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string result(folder);
  AppendToPath(result, name);
  return result;
}

void AppendToPath(std::string& path, std::string_view name) {
  // An empty path gets no separator, which would turn a relative name into a rooted one.
  if (!path.empty() && !IsPathSeparator(path.back())) path += kPathSeparator;
  path += name;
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

bool EqualsLowerAscii(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Only text is folded, so a capital in lower never matches.
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace eitool
