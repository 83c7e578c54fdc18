// POSIX paths: one separator, one root.

#include "core/platform/paths.h"

namespace eitool {

const char kPathSeparator = '/';

bool IsPathSeparator(char c) { return c == '/'; }

std::size_t LastSeparator(std::string_view path) { return path.rfind('/'); }

std::size_t RootLength(std::string_view path) { return path.starts_with('/') ? 1 : 0; }

bool IsAbsolutePath(std::string_view path) { return RootLength(path) == 1; }

std::string WithoutLongPathPrefix(std::string_view path) { return std::string(path); }

bool IsDeviceName(std::string_view) { return false; }

}  // namespace eitool
