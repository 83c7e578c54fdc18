#pragma once

#include <filesystem>
#include <string>

namespace eitool {

/// A path of this program (UTF-8 on every system) as the standard library's
/// path, for the few calls made through std::filesystem. On Windows the
/// library would read a narrow string in the ANSI code page instead.
std::filesystem::path ToNativePath(const std::string& path);

/// The reverse: a standard library path as a path of this program.
std::string FromNativePath(const std::filesystem::path& path);

}  // namespace eitool
