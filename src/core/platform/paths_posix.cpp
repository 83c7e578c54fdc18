// POSIX paths: one separator, one root.

#include <cstring>

#include "core/platform/paths.h"

namespace eitool {

const char kPathSeparator = '/';

bool IsPathSeparator(char c) { return c == '/'; }

// memrchr, not a loop a byte at a time: asked several times of every path
// of each of thousands of outputs.
std::size_t LastSeparator(std::string_view path) {
  if (path.empty()) return std::string_view::npos;
  const void* found = ::memrchr(path.data(), '/', path.size());
  return found == nullptr ? std::string_view::npos
                          : static_cast<std::size_t>(static_cast<const char*>(found) - path.data());
}

std::size_t RootLength(std::string_view path) { return path.starts_with('/') ? 1 : 0; }

bool IsAbsolutePath(std::string_view path) { return RootLength(path) == 1; }

std::string WithoutLongPathPrefix(std::string_view path) { return std::string(path); }

bool IsDeviceName(std::string_view) { return false; }

}  // namespace eitool
