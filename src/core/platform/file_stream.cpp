// The parts of FileStream that are the same on every system; the system's
// side (opening, reading, writing, positions) is in file_stream_<system>.cpp.

#include "core/platform/file_stream.h"

#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
#include "core/platform/file_system.h"

namespace eitool {

namespace {

constexpr std::size_t kCopyBufferSize = 1 << 20;

}  // namespace

FileStream FileStream::Open(const std::string& path, Access access) {
  CaseLookup lookup;
  return Open(path, access, lookup);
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
    : descriptor_(std::exchange(other.descriptor_, -1)),
      path_(std::move(other.path_)),
      read_only_size_(std::exchange(other.read_only_size_, std::nullopt)) {}

FileStream& FileStream::operator=(FileStream&& other) noexcept {
  if (this != &other) {
    Close();
    descriptor_ = std::exchange(other.descriptor_, -1);
    path_ = std::move(other.path_);
    read_only_size_ = std::exchange(other.read_only_size_, std::nullopt);
  }
  return *this;
}

FileStream::~FileStream() { Close(); }

void FileStream::Close() {
  if (descriptor_ >= 0) {
    system::CloseFile(descriptor_);  // closing also releases the lock
    descriptor_ = -1;
  }
}

void FileStream::Read(void* buffer, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    const std::size_t got = ReadSome(bytes, count);
    if (got == 0) throw StreamReadError(path_);
    bytes += got;
    count -= got;
  }
}

namespace {

// Copies inside the kernel while the system can; returns the bytes still to
// copy when it cannot (other file systems, old kernels, other systems), so
// the caller finishes through a buffer.
std::uint64_t CopyInKernel(FileStream& from, FileStream& to, std::uint64_t count, bool& usable) {
  while (usable && count > 0) {
    const long long copied =
        system::CopyInKernel(from.Descriptor(), to.Descriptor(), static_cast<std::size_t>(count));
    if (copied < 0 && system::IsWriteFailure(errno)) throw StreamWriteError(errno);
    if (copied < 0) usable = false;
    if (copied == 0) throw StreamReadError(from.Path());
    if (copied > 0) count -= static_cast<std::uint64_t>(copied);
  }
  return count;
}

void CopyThroughBuffer(FileStream& from, FileStream& to, std::uint64_t count,
                       std::vector<unsigned char>& buffer) {
  if (count == 0) return;
  const std::size_t wanted =
      count < kCopyBufferSize ? static_cast<std::size_t>(count) : kCopyBufferSize;
  if (buffer.size() < wanted) buffer.resize(wanted);
  while (count > 0) {
    const std::size_t chunk =
        count < buffer.size() ? static_cast<std::size_t>(count) : buffer.size();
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
  return ReadWholeFile(path, SizeLimit{UINT64_MAX, "file"});
}

std::string ReadWholeFile(const std::string& path, const SizeLimit& limit) {
  FileStream stream = FileStream::Open(path, Access::kReadShared);
  const std::uint64_t size = stream.Size();
  CheckFileSize(path, size, limit);
  std::string contents(static_cast<std::size_t>(size), '\0');
  stream.Read(contents.data(), contents.size());
  return contents;
}

void CheckFileSize(const std::string& path, std::uint64_t size, const SizeLimit& limit) {
  if (size <= limit.Bytes) return;
  throw Error(path + " holds " + std::to_string(size) + " bytes, more than any " +
              std::string(limit.Kind) + " has (at most " + std::to_string(limit.Bytes) +
              "); it is damaged or of another kind");
}

}  // namespace eitool
