// Windows paths are UTF-16: the program's UTF-8 paths are converted both ways.

#include "core/platform/native_path.h"
#include "core/platform/win32_support.h"

namespace eitool {

// Text that is not UTF-8 names no file: it becomes a path that cannot exist
// rather than another file's name.
std::filesystem::path ToNativePath(const std::string& path) {
  const std::optional<std::wstring> wide = win32::Wide(path);
  return wide ? std::filesystem::path(*wide) : std::filesystem::path(L"<\uFFFD>");
}

std::string FromNativePath(const std::filesystem::path& path) { return win32::Utf8(path.native()); }

}  // namespace eitool
