// Windows numbers no files the way POSIX does, so a closed standard stream
// cannot pass its number to a game file; what remains is that a program
// started without one would fail every write to it. It gets the null device.

// windows.h first: the other system headers build on it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "core/platform/process.h"

namespace eitool {

namespace {

bool Usable(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

void ReopenClosedStandardStreams() {
  struct Stream {
    DWORD which;
    std::FILE* file;
    const char* mode;
  };
  const Stream streams[] = {
      {STD_INPUT_HANDLE, stdin, "rb"},
      {STD_OUTPUT_HANDLE, stdout, "wb"},
      {STD_ERROR_HANDLE, stderr, "wb"},
  };
  for (const Stream& stream : streams) {
    if (Usable(stream.which) && _fileno(stream.file) >= 0 &&
        _get_osfhandle(_fileno(stream.file)) != -1) {
      continue;
    }
    if (std::freopen("NUL", stream.mode, stream.file) == nullptr) continue;
    SetStdHandle(stream.which, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream.file))));
  }
}

}  // namespace eitool
