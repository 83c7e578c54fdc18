#pragma once

// What the Windows files of the file layer share: descriptors as handles,
// UTF-8 paths as the system's UTF-16 ones, and the system's errors as errno
// values. Included by *_win32.cpp files only.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace eitool::win32 {

/// The handle a descriptor stands for (see file_system.h).
inline HANDLE AsHandle(int descriptor) {
  return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(descriptor));
}

/// The descriptor of a handle: -1 for INVALID_HANDLE_VALUE. A handle beyond
/// 32 bits (which Windows never gives) is closed and refused.
int AsDescriptor(HANDLE handle);

/// UTF-8 text as UTF-16; nothing for bytes that are not UTF-8 or hold a 0.
std::optional<std::wstring> Wide(std::string_view text);
/// UTF-16 text as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string Utf8(std::wstring_view text);

/// A path as the system takes it: UTF-16, made absolute against the current
/// folder and given the \\?\ prefix, so that paths beyond 260 characters work.
/// Nothing, with errno set, for a path that is not UTF-8.
std::optional<std::wstring> SystemPath(const std::string& path);

/// The errno value closest to a system error code.
int ErrnoFrom(DWORD error);
/// Sets errno from GetLastError().
void SetErrnoFromLastError();

}  // namespace eitool::win32
