// What Linux offers beyond POSIX: files without a name until they are
// complete, and copies that never pass through this process.

#include <fcntl.h>
#include <unistd.h>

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
  ssize_t copied = -1;
  do {
    copied = ::copy_file_range(from, nullptr, to, nullptr, count, 0);
  } while (copied < 0 && errno == EINTR);
  return static_cast<long long>(copied);
}

}  // namespace eitool::system
