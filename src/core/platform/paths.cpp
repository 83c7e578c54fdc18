#include "core/platform/paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace eitool {

namespace fs = std::filesystem;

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

namespace {

// Decodes one UTF-8 sequence at `pos`; a byte that starts no valid sequence
// stands for itself, so any byte string compares deterministically.
char32_t DecodeAt(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  int length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  }
  if (length == 0 || pos + static_cast<std::size_t>(length) > s.size()) {
    ++pos;
    return lead;
  }
  for (int k = 1; k < length; ++k) {
    const unsigned char next = byte(pos + static_cast<std::size_t>(k));
    if ((next & 0xC0u) != 0x80u) {
      ++pos;
      return lead;
    }
    code = (code << 6) | (next & 0x3Fu);
  }
  pos += static_cast<std::size_t>(length);
  return code;
}

char32_t FoldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;    // Latin-1 capitals
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;               // Cyrillic А..Я
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;               // Cyrillic Ѐ..Џ, Ё
  return c;
}

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (FoldCase(DecodeAt(a, i)) != FoldCase(DecodeAt(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

namespace {

bool EntryExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::optional<std::string> FindInFolder(const std::string& folder, std::string_view name) {
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? std::string(".") : folder, ec);
  if (ec) return std::nullopt;
  std::vector<std::string> matches;
  for (const fs::directory_entry& entry : it) {
    std::string candidate = entry.path().filename().string();
    if (SameNameIgnoringCase(candidate, name)) matches.push_back(std::move(candidate));
  }
  if (matches.empty()) return std::nullopt;
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

std::optional<std::string> FindExistingIgnoringCase(const std::string& path) {
  if (EntryExists(path)) return path;
  const std::string_view name = FileNamePart(path);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  std::string folder(FolderPart(path));
  if (!folder.empty()) {
    std::optional<std::string> resolved = FindExistingIgnoringCase(folder);
    if (!resolved) return std::nullopt;
    folder = std::move(*resolved);
    const std::string exact = JoinPath(folder, name);
    if (EntryExists(exact)) return exact;
  }
  std::optional<std::string> match = FindInFolder(folder, name);
  if (!match) return std::nullopt;
  return folder.empty() ? *match : JoinPath(folder, *match);
}

std::string PathForCreation(const std::string& path) {
  if (std::optional<std::string> existing = FindExistingIgnoringCase(path)) return *existing;
  const std::string_view folder = FolderPart(path);
  if (folder.empty()) return path;
  if (std::optional<std::string> resolved = FindExistingIgnoringCase(std::string(folder))) {
    return JoinPath(*resolved, FileNamePart(path));
  }
  return path;
}

bool NameTheSameFile(const std::string& a, const std::string& b) {
  const std::optional<std::string> first = FindExistingIgnoringCase(a);
  const std::optional<std::string> second = FindExistingIgnoringCase(b);
  if (!first || !second) return false;
  std::error_code ec;
  return fs::equivalent(*first, *second, ec);
}

}  // namespace eitool
