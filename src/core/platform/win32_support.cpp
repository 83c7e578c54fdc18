/*
 * Carries paths, handles and errors between the Windows API and the errno style of the file layer.
 * A path goes through Wide, is made absolute and gets its long-path prefix in SystemPath. Failures
 * end in errno, set directly or from the system's last error through ErrnoFrom.
 */
#include "core/platform/win32_support.h"

#include <cerrno>
#include <vector>

#include "core/platform/utf8.h"

namespace eitool::win32 {

// Takes over the handle when it refuses one: the caller gets -1 and has nothing left to close. For
// an invalid or null handle errno is left as it was, so the caller's own error survives.
int AsDescriptor(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return -1;
  const auto value = reinterpret_cast<INT_PTR>(handle);
  // A value that changes on its way through int does not fit a descriptor, and a negative one
  // would look like a failure.
  if (value != static_cast<INT_PTR>(static_cast<int>(value)) || static_cast<int>(value) < 0) {
    CloseHandle(handle);
    errno = EMFILE;
    return -1;
  }
  return static_cast<int>(value);
}

std::optional<std::wstring> Wide(std::string_view text) {
  // The system calls read up to the first zero, so a path holding one would silently name another
  // file.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  const std::optional<std::u16string> wide = Utf8ToUtf16(text);
  if (!wide) return std::nullopt;
  return std::wstring(wide->begin(), wide->end());
}

std::string Utf8(std::wstring_view text) {
  return Utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

std::optional<std::wstring> SystemPath(const std::string& path) {
  const std::optional<std::wstring> wide = Wide(path);
  if (!wide) {
    errno = EILSEQ;
    return std::nullopt;
  }
  if (wide->empty()) return wide;
  // Already in the system's own form: taken as it stands.
  if (wide->starts_with(LR"(\\?\)") || wide->starts_with(LR"(\\.\)")) return wide;
  // The full path, with "/" turned into "\" and "." and ".." resolved: the
  // prefix below turns all of that off.
  std::vector<wchar_t> full(MAX_PATH);
  for (;;) {
    // On success the call returns the length without the closing zero, which is below the buffer
    // size; otherwise it returns the size it needs. It is asked again after growing, as the
    // current folder may have changed meanwhile.
    const DWORD needed =
        GetFullPathNameW(wide->c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (needed == 0) {
      SetErrnoFromLastError();
      return std::nullopt;
    }
    if (needed < full.size()) {
      full.resize(needed);
      break;
    }
    full.resize(needed + 1);
  }
  std::wstring result(full.begin(), full.end());
  if (result.starts_with(LR"(\\.\)") || result.starts_with(LR"(\\?\)")) return result;  // a device
  // A network path swaps its two leading backslashes for the prefix: \\server\share\a becomes
  // \\?\UNC\server\share\a.
  if (result.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + result.substr(2);
  if (result.size() >= 2 && result[1] == L':') return LR"(\\?\)" + result;
  return result;
}

int ErrnoFrom(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_NO_UNICODE_TRANSLATION:
      return EILSEQ;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return ENOSYS;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_HANDLE:
      return EINVAL;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    default:
      return EIO;
  }
}

// Call it right after the failing system call, before another one can overwrite the last error.
void SetErrnoFromLastError() { errno = ErrnoFrom(GetLastError()); }

}  // namespace eitool::win32
