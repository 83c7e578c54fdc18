#include "core/platform/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
#include "core/platform/file_system.h"

namespace eitool {

namespace {

constexpr std::size_t kCopyBufferSize = 1 << 20;

int OpenFlags(Access access) {
  const int rw = access == Access::kReadWriteExclusive ? O_RDWR : O_RDONLY;
  // O_NONBLOCK keeps a FIFO from hanging the open; it is refused below anyway.
  return rw | O_CLOEXEC | O_NONBLOCK;
}

bool IsRegularFile(int descriptor) {
  struct stat info {};
  return fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

bool ClearNonBlocking(int descriptor) {
  const int flags = fcntl(descriptor, F_GETFL);
  return flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// A write the system refused says why, unless it merely wrote nothing.
[[noreturn]] void ThrowWriteError(ssize_t put) {
  if (put < 0) throw StreamWriteError(errno);
  throw StreamWriteError();
}

ssize_t WriteOnce(int descriptor, const void* bytes, std::size_t count) {
  if (system::InjectedFailure()) return -1;
  return ::write(descriptor, bytes, count);
}

ssize_t WriteOnceAt(int descriptor, const void* bytes, std::size_t count, std::uint64_t position) {
  if (system::InjectedFailure()) return -1;
  return ::pwrite(descriptor, bytes, count, static_cast<off_t>(position));
}

}  // namespace

FileStream FileStream::Open(const std::string& path, Access access) {
  CaseLookup lookup;
  return Open(path, access, lookup);
}

FileStream FileStream::Open(const std::string& path, Access access, CaseLookup& lookup) {
  const std::string actual = lookup.FindExisting(path).value_or(path);
  int descriptor = -1;
  do {
    descriptor = ::open(actual.c_str(), OpenFlags(access));
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) throw CannotOpenFile(path);
  if (!IsRegularFile(descriptor) || !ClearNonBlocking(descriptor) ||
      !TryLock(descriptor, access != Access::kReadShared)) {
    ::close(descriptor);
    throw CannotOpenFile(path);
  }
  return FileStream(descriptor, path);
}

// An exclusive lock needs no write access: a source that is only read can be
// opened read-only and still keep every other opener and writer out.
bool TryLock(int descriptor, bool exclusive) {
  return system::TryLockFile(descriptor, exclusive) != system::LockResult::kBusy;
}

FileStream FileStream::Adopt(int descriptor, std::string path) {
  return FileStream(descriptor, std::move(path));
}

FileStream::FileStream(FileStream&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

FileStream& FileStream::operator=(FileStream&& other) noexcept {
  if (this != &other) {
    Close();
    descriptor_ = std::exchange(other.descriptor_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

FileStream::~FileStream() { Close(); }

void FileStream::Close() {
  if (descriptor_ >= 0) {
    ::close(descriptor_);  // closing also releases the lock
    descriptor_ = -1;
  }
}

std::uint64_t FileStream::Size() const {
  struct stat info {};
  if (fstat(descriptor_, &info) != 0) throw StreamReadError();
  return static_cast<std::uint64_t>(info.st_size);
}

std::uint64_t FileStream::Position() const {
  const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
  if (position < 0) throw StreamReadError();
  return static_cast<std::uint64_t>(position);
}

void FileStream::Seek(std::uint64_t position) {
  if (::lseek(descriptor_, static_cast<off_t>(position), SEEK_SET) < 0) throw StreamReadError();
}

std::size_t FileStream::ReadSome(void* buffer, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(descriptor_, buffer, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw StreamReadError();
  }
}

void FileStream::Read(void* buffer, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    const std::size_t got = ReadSome(bytes, count);
    if (got == 0) throw StreamReadError();
    bytes += got;
    count -= got;
  }
}

void FileStream::ReadAt(std::uint64_t position, void* buffer, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    const ssize_t got = ::pread(descriptor_, bytes, count, static_cast<off_t>(position));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw StreamReadError();
    bytes += got;
    position += static_cast<std::uint64_t>(got);
    count -= static_cast<std::size_t>(got);
  }
}

void FileStream::Write(const void* buffer, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (count > 0) {
    const ssize_t put = WriteOnce(descriptor_, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) ThrowWriteError(put);
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
}

void FileStream::WriteAt(std::uint64_t position, const void* buffer, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (count > 0) {
    const ssize_t put = WriteOnceAt(descriptor_, bytes, count, position);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) ThrowWriteError(put);
    bytes += put;
    position += static_cast<std::uint64_t>(put);
    count -= static_cast<std::size_t>(put);
  }
}

namespace {

// Errors after which copying through a buffer would fail just the same; any
// other failure of an in-kernel copy means it cannot be done here.
bool IsWriteFailure(int error_number) {
  return error_number == ENOSPC || error_number == EDQUOT || error_number == EFBIG ||
         error_number == EIO;
}

// Copies inside the kernel while the system can; returns the bytes still to
// copy when it cannot (other file systems, old kernels, other systems), so
// the caller finishes through a buffer.
std::uint64_t CopyInKernel(FileStream& from, FileStream& to, std::uint64_t count, bool& usable) {
  while (usable && count > 0) {
    const long long copied =
        system::CopyInKernel(from.Descriptor(), to.Descriptor(), static_cast<std::size_t>(count));
    if (copied < 0 && IsWriteFailure(errno)) throw StreamWriteError(errno);
    if (copied < 0) usable = false;
    if (copied == 0) throw StreamReadError();
    if (copied > 0) count -= static_cast<std::uint64_t>(copied);
  }
  return count;
}

void CopyThroughBuffer(FileStream& from, FileStream& to, std::uint64_t count,
                       std::vector<unsigned char>& buffer) {
  if (count == 0) return;
  const std::size_t wanted = count < kCopyBufferSize ? static_cast<std::size_t>(count) : kCopyBufferSize;
  if (buffer.size() < wanted) buffer.resize(wanted);
  while (count > 0) {
    const std::size_t chunk = count < buffer.size() ? static_cast<std::size_t>(count) : buffer.size();
    from.Read(buffer.data(), chunk);
    to.Write(buffer.data(), chunk);
    count -= chunk;
  }
}

}  // namespace

void CopyBytes(FileStream& from, FileStream& to, std::uint64_t count) {
  CopyBytes(from, to, count, [] {});
}

void CopyBytes(FileStream& from, FileStream& to, std::uint64_t count,
               const std::function<void()>& between_chunks) {
  bool kernel_usable = true;
  std::vector<unsigned char> buffer;
  for (bool first = true; count > 0; first = false) {
    if (!first) between_chunks();
    const std::uint64_t chunk = count < kCopyChunkSize ? count : kCopyChunkSize;
    const std::uint64_t left = CopyInKernel(from, to, chunk, kernel_usable);
    CopyThroughBuffer(from, to, left, buffer);
    count -= chunk;
  }
}

std::string ReadWholeFile(const std::string& path) {
  FileStream stream = FileStream::Open(path, Access::kReadShared);
  std::string contents(static_cast<std::size_t>(stream.Size()), '\0');
  stream.Read(contents.data(), contents.size());
  return contents;
}

}  // namespace eitool
