#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/platform/size_limits.h"

namespace eitool {

class CaseLookup;

/// How a file is opened. Exclusive opens fail while anyone else (this process
/// included) holds the file open; a shared read only excludes writers.
enum class Access {
  kReadExclusive,
  kReadWriteExclusive,
  kReadShared,
};

/// A file held open under a lock, with reads that either deliver every byte
/// asked for or fail with "Stream read error". Move-only.
class FileStream {
 public:
  /// Opens an existing regular file, matching its name without regard to
  /// letter case. Fails with "Cannot open file <path>".
  static FileStream Open(const std::string& path, Access access);
  /// The same, with names looked up through `lookup` (for many opens in one folder).
  static FileStream Open(const std::string& path, Access access, CaseLookup& lookup);
  /// Takes over an open descriptor (already locked by the caller).
  static FileStream Adopt(int descriptor, std::string path);

  FileStream() = default;
  FileStream(FileStream&& other) noexcept;
  FileStream& operator=(FileStream&& other) noexcept;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;
  ~FileStream();

  bool IsOpen() const { return descriptor_ >= 0; }
  /// The path the stream was opened under, as the caller gave it.
  const std::string& Path() const { return path_; }
  int Descriptor() const { return descriptor_; }

  std::uint64_t Size() const;
  std::uint64_t Position() const;
  void Seek(std::uint64_t position);

  /// Reads exactly `count` bytes at the current position.
  void Read(void* buffer, std::size_t count);
  /// Reads up to `count` bytes; returns how many were read (0 at the end).
  std::size_t ReadSome(void* buffer, std::size_t count);
  /// Reads exactly `count` bytes at `position` without moving the current position.
  void ReadAt(std::uint64_t position, void* buffer, std::size_t count);
  /// Writes all of `buffer` at the current position.
  void Write(const void* buffer, std::size_t count);
  /// Writes all of `buffer` at `position` without moving the current position.
  void WriteAt(std::uint64_t position, const void* buffer, std::size_t count);

  void Close();

 private:
  FileStream(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {}
  FileStream(int descriptor, std::string path, std::uint64_t size)
      : descriptor_(descriptor), path_(std::move(path)), read_only_size_(size) {}

  int descriptor_ = -1;
  std::string path_;
  // The size of a file opened only for reading, as the open found it: a run
  // asks it several times per file, and this stream never changes it.
  std::optional<std::uint64_t> read_only_size_;
};

/// Locks an open file without waiting; false only when someone holds it
/// already (this process included). Where the file system cannot lock it
/// (NFS refuses an exclusive lock on a file opened for reading), the file
/// goes unprotected rather than unusable.
bool TryLock(int descriptor, bool exclusive);

/// Copies `count` bytes from the current position of `from` to the current
/// position of `to` through a bounded buffer (or inside the kernel); both
/// positions advance. Fails with "Stream read error" when `from` ends first.
void CopyBytes(FileStream& from, FileStream& to, std::uint64_t count);

/// The most CopyBytes copies between two calls of its `between_chunks`.
inline constexpr std::uint64_t kCopyChunkSize = std::uint64_t{32} << 20;

/// The same, calling `between_chunks` after each chunk of kCopyChunkSize
/// bytes that is not the last, so a long copy can be abandoned (when the user
/// asks to stop): whatever it throws ends the copy and reaches the caller.
void CopyBytes(FileStream& from, FileStream& to, std::uint64_t count,
               const std::function<void()>& between_chunks);

/// Reads a whole file into memory, allowing other readers but no writer.
std::string ReadWholeFile(const std::string& path);

/// The same for a file of a kind with a size limit: a larger file is
/// refused, naming it, before any of it is read.
std::string ReadWholeFile(const std::string& path, const SizeLimit& limit);

/// Fails, naming the file, when `size` is more than any file of the kind has.
void CheckFileSize(const std::string& path, std::uint64_t size, const SizeLimit& limit);

}  // namespace eitool
