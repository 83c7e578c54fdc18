// What Linux offers beyond POSIX: files without a name until they are
// complete, and copies that never pass through this process.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/platform/file_system.h"

namespace eitool::system {

namespace {

// A file without a name is given one through its /proc entry; without /proc
// it could never be named, so it must not be made at all.
bool ProcFileNamesUsable() {
  static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
  return usable;
}

// The kernel's own copy between files moves 64 KiB per round through a pipe
// of its own; a pipe of a megabyte moves a big image in a sixteenth of the
// rounds, and the file written grows a megabyte at a time (a fifth less time
// for a gigabyte). Below a megabyte the one call of the kernel's copy is cheaper.
constexpr std::size_t kPipeCopyMinimum = std::size_t{1} << 20;
constexpr int kPipeCopySize = 1 << 20;

class Pipe {
 public:
  Pipe() {
    if (::pipe2(ends_, O_CLOEXEC) != 0) ends_[0] = ends_[1] = -1;
  }
  ~Pipe() {
    if (ends_[0] >= 0) ::close(ends_[0]);
    if (ends_[1] >= 0) ::close(ends_[1]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  // The pipe's size, or 0 when it cannot have kPipeCopySize (the system's
  // limit on pipes was lowered, or this user has too many).
  std::size_t Widen() {
    if (ends_[1] < 0) return 0;
    const int size = ::fcntl(ends_[1], F_SETPIPE_SZ, kPipeCopySize);
    return size < kPipeCopySize ? 0 : static_cast<std::size_t>(size);
  }
  int ReadEnd() const { return ends_[0]; }
  int WriteEnd() const { return ends_[1]; }

 private:
  int ends_[2];
};

long long SpliceRetrying(int from, loff_t* from_offset, int to, std::size_t count) {
  ssize_t moved = -1;
  do {
    moved = ::splice(from, from_offset, to, nullptr, count, SPLICE_F_MOVE);
  } while (moved < 0 && errno == EINTR);
  return static_cast<long long>(moved);
}

// Moves `count` bytes (the pipe's content) on to `to`; how many it moved.
std::size_t EmptyPipe(const Pipe& pipe, int to, std::size_t count) {
  std::size_t moved = 0;
  while (moved < count) {
    const long long some = SpliceRetrying(pipe.ReadEnd(), nullptr, to, count - moved);
    if (some == 0) errno = EIO;  // a file that takes nothing is as good as full
    if (some <= 0) break;
    moved += static_cast<std::size_t>(some);
  }
  return moved;
}

// Copies through `pipe` the way CopyInKernel promises. The source is read at
// an explicit offset and its position set only to what reached `to`: bytes
// left in the pipe by a failed write are read again by whoever goes on.
long long CopyThroughPipe(Pipe& pipe, std::size_t pipe_size, int from, int to, std::size_t count) {
  const off_t start = ::lseek(from, 0, SEEK_CUR);
  if (start < 0) return -1;
  loff_t offset = start;
  std::size_t copied = 0;
  int failure = 0;
  while (copied < count) {
    const std::size_t wanted = std::min(count - copied, pipe_size);
    const long long filled = SpliceRetrying(from, &offset, pipe.WriteEnd(), wanted);
    if (filled <= 0) {
      failure = filled < 0 ? errno : 0;
      break;
    }
    const std::size_t emptied = EmptyPipe(pipe, to, static_cast<std::size_t>(filled));
    copied += emptied;
    if (emptied < static_cast<std::size_t>(filled)) {
      failure = errno;
      break;
    }
  }
  if (::lseek(from, start + static_cast<off_t>(copied), SEEK_SET) < 0) {
    errno = EIO;  // the copy cannot go on another way from an unknown place
    return -1;
  }
  if (copied > 0 || failure == 0) return static_cast<long long>(copied);
  errno = failure;
  return -1;
}

// Asks the file system for the blocks of `count` bytes about to be written at
// the position of `to`, in one piece: a file system that would otherwise
// find room for each page as it is written (ext4) then writes a big copy a
// twentieth faster. Only advice: where it cannot (another file system, a
// full disk), the copy goes on and the write itself says what failed.
void ReserveSpaceAhead(int to, std::size_t count) {
  const off_t at = ::lseek(to, 0, SEEK_CUR);
  if (at >= 0) (void)::fallocate(to, FALLOC_FL_KEEP_SIZE, at, static_cast<off_t>(count));
}

long long CopyFileRange(int from, int to, std::size_t count) {
  ssize_t copied = -1;
  do {
    copied = ::copy_file_range(from, nullptr, to, nullptr, count, 0);
  } while (copied < 0 && errno == EINTR);
  return static_cast<long long>(copied);
}

}  // namespace

int CreateAnonymousFile(const std::string& folder) {
  if (InjectedFailure()) return -1;
  if (!ProcFileNamesUsable()) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const char* path = folder.empty() ? "." : folder.c_str();
  int descriptor = -1;
  do {
    descriptor = ::open(path, O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

bool AnonymousFilesRefused(int error_number) {
  // EISDIR and ENOENT come from kernels that predate such files, the others
  // from file systems that cannot make them.
  return error_number == EOPNOTSUPP || error_number == EISDIR || error_number == EINVAL ||
         error_number == ENOENT || error_number == ENOSYS;
}

bool NameAnonymousFile(int descriptor, const std::string& path) {
  if (InjectedFailure()) return false;
  // Naming the descriptor itself spares the kernel a walk through /proc for
  // each of thousands of outputs. Kernels before 6.10 allow it only to
  // privileged processes and say ENOENT to the others, which then go the way
  // every kernel allows.
  if (::linkat(descriptor, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno != ENOENT) return false;
  const std::string source = "/proc/self/fd/" + std::to_string(descriptor);
  return ::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

long long CopyInKernel(int from, int to, std::size_t count) {
  if (InjectedFailure()) return -1;
  if (count < kPipeCopyMinimum) return CopyFileRange(from, to, count);
  Pipe pipe;
  const std::size_t pipe_size = pipe.Widen();
  if (pipe_size == 0) return CopyFileRange(from, to, count);
  ReserveSpaceAhead(to, count);
  return CopyThroughPipe(pipe, pipe_size, from, to, count);
}

}  // namespace eitool::system
