// Systems without Linux's extras: temporaries always have a name and copies
// pass through a buffer.

#include <cerrno>

#include "core/platform/file_system.h"

namespace eitool::system {

// Counted all the same, so that a step has the same number on every system.
int CreateAnonymousFile(const std::string&) {
  if (InjectedFailure()) return -1;
  errno = ENOSYS;
  return -1;
}

// A refusal by the file system (EOPNOTSUPP) means the same as the system's.
bool AnonymousFilesRefused(int error_number) {
  return error_number == ENOSYS || error_number == EOPNOTSUPP;
}

bool NameAnonymousFile(int, const std::string&) {
  errno = ENOSYS;
  return false;
}

long long CopyInKernel(int, int, std::size_t) {
  errno = ENOSYS;
  return -1;
}

}  // namespace eitool::system
