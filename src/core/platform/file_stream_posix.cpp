// The POSIX side of FileStream: descriptors, flock and positional reads.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
#include "core/platform/file_stream.h"
#include "core/platform/file_system.h"

namespace eitool {

namespace {

// Opens regular files under a lock and moves bytes through their descriptors. Open resolves the
// name, opens it, locks it and measures it in that order, so a descriptor reaches a FileStream
// only once it is locked and known to be a regular file. ReadSome, Write and Seek share the
// descriptor's own position, while ReadAt and WriteAt leave it alone. Failures surface as
// exceptions; opens, reads and writes interrupted by a signal are repeated.
int OpenFlags(Access access) {
  const int rw = access == Access::kReadWriteExclusive ? O_RDWR : O_RDONLY;
  // O_NONBLOCK keeps a FIFO from hanging the open; it is refused below anyway.
  return rw | O_CLOEXEC | O_NONBLOCK;
}

// The size of a regular file; nothing for anything else. O_NONBLOCK stays
// set: it has no effect on regular files, and only they are opened.
std::optional<std::uint64_t> RegularFileSize(int descriptor) {
  struct stat info {};
  // Asks the open descriptor, not the path, so the answer holds even if the name has since come to
  // mean another file.
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

// A write the system refused says why, unless it merely wrote nothing.
[[noreturn]] void ThrowWriteError(ssize_t put) {
  // A result of 0 sets no errno, so only a negative one may quote it.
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

FileStream FileStream::Open(const std::string& path, Access access, CaseLookup& lookup) {
  // Without a match the path is tried as given, and errors name the caller's spelling.
  const std::string actual = lookup.FindExisting(path).value_or(path);
  int descriptor = -1;
  do {
    descriptor = ::open(actual.c_str(), OpenFlags(access));
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) throw CannotOpenFile(path);
  // Measured under the lock, so that no writer of ours changes it after.
  const bool locked = TryLock(descriptor, access != Access::kReadShared);
  const std::optional<std::uint64_t> size = locked ? RegularFileSize(descriptor) : std::nullopt;
  if (!size) {
    ::close(descriptor);
    throw CannotOpenFile(path);
  }
  // A writable stream can grow, so it gets no remembered size and Size asks the system each time.
  if (access == Access::kReadWriteExclusive) return FileStream(descriptor, path);
  return FileStream(descriptor, path, *size);
}

std::uint64_t FileStream::Size() const {
  if (read_only_size_) return *read_only_size_;
  struct stat info {};
  if (fstat(descriptor_, &info) != 0) throw StreamReadError(path_);
  return static_cast<std::uint64_t>(info.st_size);
}

std::uint64_t FileStream::Position() const {
  const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
  if (position < 0) throw StreamReadError(path_);
  return static_cast<std::uint64_t>(position);
}

void FileStream::Seek(std::uint64_t position) {
  if (::lseek(descriptor_, static_cast<off_t>(position), SEEK_SET) < 0)
    throw StreamReadError(path_);
}

std::size_t FileStream::ReadSome(void* buffer, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(descriptor_, buffer, count);
    // May be fewer bytes than asked for; 0 means the end of the file, or a count of 0.
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw StreamReadError(path_);
  }
}

void FileStream::ReadAt(std::uint64_t position, void* buffer, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    const ssize_t got = ::pread(descriptor_, bytes, count, static_cast<off_t>(position));
    if (got < 0 && errno == EINTR) continue;
    // All or nothing: 10 bytes asked for at position 95 of a 100-byte file bring 5, then 0, and
    // this throws with the buffer partly filled.
    if (got <= 0) throw StreamReadError(path_);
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
    // Zero counts as failure too, or the loop could spin forever. Bytes written by earlier rounds
    // stay in the file.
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
    // pwrite does not move the descriptor's position, so the next offset is kept here.
    position += static_cast<std::uint64_t>(put);
    count -= static_cast<std::size_t>(put);
  }
}

}  // namespace eitool
