#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <stdexcept>

#include "core/platform/win32_support.h"
#include "support/test_files.h"

namespace eitool::test {

namespace {

std::wstring WideOf(const std::string& path) { return win32::SystemPath(path).value_or(L"?"); }

}  // namespace

long long ThisProcessId() { return static_cast<long long>(GetCurrentProcessId()); }

// The system's standard handle and the C library's stream each have their
// own idea of the stream: both must be the same character device, and no
// console.
bool StandardStreamIsNullDevice(int number) {
  const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  std::FILE* const streams[] = {stdin, stdout, stderr};
  if (number < 0 || number > 2) return false;
  const HANDLE handle = GetStdHandle(which[number]);
  DWORD console_mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      GetFileType(handle) != FILE_TYPE_CHAR || GetConsoleMode(handle, &console_mode)) {
    return false;  // a console is a character device too
  }
  const int descriptor = _fileno(streams[number]);
  return descriptor >= 0 && reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)) == handle;
}

void MakeReadOnly(const std::string& path) {
  const std::wstring wide = WideOf(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    SetFileAttributesW(wide.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
  }
}

std::optional<unsigned> PermissionBits(const std::string&) { return std::nullopt; }

void SetPermissionBits(const std::string&, unsigned) {}

// A handle without write access refuses even an empty write.
bool OpenedForReadingOnly(int descriptor) {
  DWORD put = 0;
  OVERLAPPED at_end{};
  at_end.Offset = 0xFFFFFFFFu;
  at_end.OffsetHigh = 0xFFFFFFFFu;  // "at the end of the file"
  return !WriteFile(win32::AsHandle(descriptor), "", 0, &put, &at_end) &&
         GetLastError() == ERROR_ACCESS_DENIED;
}

int OpenForRewrite(const std::string& path) {
  return win32::AsDescriptor(CreateFileW(WideOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                         nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

int OpenFullDevice() { return -1; }

std::FILE* OpenFullDeviceStream() { return nullptr; }

const char* BrokenPipeReason() { return "Invalid argument"; }

std::FILE* PipeWithoutReader() {
  int ends[2];
  if (_pipe(ends, 4096, _O_BINARY) != 0) return nullptr;
  _close(ends[0]);
  std::FILE* stream = _fdopen(ends[1], "wb");
  // Buffered as a pipe is elsewhere, so lines meet the closed end on a flush.
  if (stream != nullptr) std::setvbuf(stream, nullptr, _IOFBF, 4096);
  return stream;
}

// Windows has no such signal: a write into a broken pipe simply fails.
BrokenPipesFailWrites::BrokenPipesFailWrites() {}

BrokenPipesFailWrites::~BrokenPipesFailWrites() {}

int HoldExclusively(const std::string& path) {
  return win32::AsDescriptor(CreateFileW(WideOf(path).c_str(), GENERIC_READ, FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

void Release(int descriptor) {
  if (descriptor >= 0) CloseHandle(win32::AsHandle(descriptor));
}

void MakeFileOfSize(const std::string& path, std::uint64_t size) {
  const HANDLE file = CreateFileW(WideOf(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make " + path);
  DWORD returned = 0;
  (void)DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  const bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  CloseHandle(file);
  if (!sized) throw std::runtime_error("cannot make " + path);
}

int QuotaExceededErrorNumber() { return 0; }

}  // namespace eitool::test
