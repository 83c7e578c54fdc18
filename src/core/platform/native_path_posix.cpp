// POSIX paths are byte strings already: nothing to convert.

#include "core/platform/native_path.h"

namespace eitool {

std::filesystem::path ToNativePath(const std::string& path) { return std::filesystem::path(path); }

std::string FromNativePath(const std::filesystem::path& path) { return path.string(); }

}  // namespace eitool
