// The Windows side of FileStream: handles opened with the share mode that is
// their lock, and positional reads and writes through OVERLAPPED offsets.

#include <windows.h>

#include <cerrno>

#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
#include "core/platform/file_stream.h"
#include "core/platform/file_system.h"
#include "core/platform/win32_support.h"

namespace eitool {

namespace {

using win32::AsHandle;

// The most one call reads or writes: ReadFile and WriteFile count in 32 bits.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;

DWORD TransferSize(std::size_t count) {
  return static_cast<DWORD>(count < kLargestTransfer ? count : kLargestTransfer);
}

OVERLAPPED At(std::uint64_t position) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
  overlapped.OffsetHigh = static_cast<DWORD>(position >> 32);
  return overlapped;
}

// A write the system refused says why, unless it merely wrote nothing.
[[noreturn]] void ThrowWriteError(bool refused) {
  if (refused) throw StreamWriteError(errno);
  throw StreamWriteError();
}

// One WriteFile, at `position` when there is one; false with errno set
// when the system refused it.
bool WriteOnce(int descriptor, const void* bytes, std::size_t count, const std::uint64_t* position,
               DWORD& put) {
  put = 0;
  if (system::InjectedFailure()) return false;
  OVERLAPPED overlapped = At(position != nullptr ? *position : 0);
  if (!WriteFile(AsHandle(descriptor), bytes, TransferSize(count), &put,
                 position != nullptr ? &overlapped : nullptr)) {
    win32::SetErrnoFromLastError();
    return false;
  }
  return true;
}

// A positional transfer moves the handle's own position on a synchronous
// handle; this puts it back, so that Read and Write go on where they were.
class KeptPosition {
 public:
  explicit KeptPosition(HANDLE handle) : handle_(handle) {
    if (!SetFilePointerEx(handle_, LARGE_INTEGER{}, &position_, FILE_CURRENT))
      throw StreamReadError();
  }
  ~KeptPosition() { SetFilePointerEx(handle_, position_, nullptr, FILE_BEGIN); }
  KeptPosition(const KeptPosition&) = delete;
  KeptPosition& operator=(const KeptPosition&) = delete;

 private:
  HANDLE handle_;
  LARGE_INTEGER position_{};
};

}  // namespace

// Exclusive opens share nothing (not even deletion: a source cannot be
// replaced while it is read); a shared read lets other readers in only.
FileStream FileStream::Open(const std::string& path, Access access, CaseLookup& lookup) {
  const std::string actual = lookup.FindExisting(path).value_or(path);
  const std::optional<std::wstring> system_path = win32::SystemPath(actual);
  if (!system_path) throw CannotOpenFile(path);
  const DWORD rights =
      access == Access::kReadWriteExclusive ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  const DWORD share = access == Access::kReadShared ? FILE_SHARE_READ : 0;
  const HANDLE handle = CreateFileW(system_path->c_str(), rights, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  const int descriptor = win32::AsDescriptor(handle);
  if (descriptor < 0) throw CannotOpenFile(path);
  if (!system::IsRegularFile(descriptor)) {
    system::CloseFile(descriptor);
    throw CannotOpenFile(path);
  }
  return FileStream(descriptor, path);
}

std::uint64_t FileStream::Size() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(AsHandle(descriptor_), &size) || size.QuadPart < 0)
    throw StreamReadError(path_);
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::uint64_t FileStream::Position() const {
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(AsHandle(descriptor_), LARGE_INTEGER{}, &position, FILE_CURRENT)) {
    throw StreamReadError(path_);
  }
  return static_cast<std::uint64_t>(position.QuadPart);
}

void FileStream::Seek(std::uint64_t position) {
  if (position > static_cast<std::uint64_t>(INT64_MAX)) throw StreamReadError(path_);
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(position);
  if (!SetFilePointerEx(AsHandle(descriptor_), to, nullptr, FILE_BEGIN))
    throw StreamReadError(path_);
}

std::size_t FileStream::ReadSome(void* buffer, std::size_t count) {
  DWORD got = 0;
  if (!ReadFile(AsHandle(descriptor_), buffer, TransferSize(count), &got, nullptr)) {
    throw StreamReadError(path_);
  }
  return got;
}

void FileStream::ReadAt(std::uint64_t position, void* buffer, std::size_t count) {
  const KeptPosition kept(AsHandle(descriptor_));
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    OVERLAPPED overlapped = At(position);
    DWORD got = 0;
    // Reading at the end fails with ERROR_HANDLE_EOF: short all the same.
    if (!ReadFile(AsHandle(descriptor_), bytes, TransferSize(count), &got, &overlapped) ||
        got == 0) {
      throw StreamReadError(path_);
    }
    bytes += got;
    position += got;
    count -= got;
  }
}

void FileStream::Write(const void* buffer, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (count > 0) {
    DWORD put = 0;
    const bool written = WriteOnce(descriptor_, bytes, count, nullptr, put);
    if (!written || put == 0) ThrowWriteError(!written);
    bytes += put;
    count -= put;
  }
}

void FileStream::WriteAt(std::uint64_t position, const void* buffer, std::size_t count) {
  const KeptPosition kept(AsHandle(descriptor_));
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (count > 0) {
    DWORD put = 0;
    const bool written = WriteOnce(descriptor_, bytes, count, &position, put);
    if (!written || put == 0) ThrowWriteError(!written);
    bytes += put;
    position += put;
    count -= put;
  }
}

}  // namespace eitool
