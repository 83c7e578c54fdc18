// Windows numbers no files the way POSIX does, so a closed standard stream
// cannot pass its number to a game file; what remains is that a program
// started without one would fail every write to it, and a run whose journal
// cannot be written fails. It gets the null device.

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
    int number;
    DWORD which;
    std::FILE* file;
    int flags;
  };
  const Stream streams[] = {
      {0, STD_INPUT_HANDLE, stdin, _O_RDONLY | _O_BINARY},
      {1, STD_OUTPUT_HANDLE, stdout, _O_WRONLY | _O_BINARY},
      {2, STD_ERROR_HANDLE, stderr, _O_WRONLY | _O_BINARY},
  };
  for (const Stream& stream : streams) {
    if (Usable(stream.which) && _fileno(stream.file) >= 0 &&
        _get_osfhandle(_fileno(stream.file)) != -1) {
      continue;
    }
    // The stream's own number is made the null device: freopen() cannot do
    // it, since the C library (Wine's, at least) refuses to reopen a stream
    // that started without a handle.
    const int null_device = _open("NUL", stream.flags);
    if (null_device < 0) continue;
    if (null_device != stream.number) {
      const bool moved = _dup2(null_device, stream.number) == 0;
      _close(null_device);
      if (!moved) continue;
    }
    // Such a stream has no number either (-2); msvcrt's FILE is no secret.
    if (_fileno(stream.file) < 0) stream.file->_file = stream.number;
    SetStdHandle(stream.which, reinterpret_cast<HANDLE>(_get_osfhandle(stream.number)));
  }
}

}  // namespace eitool
