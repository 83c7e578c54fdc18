/*
 * POSIX calls put files, pipes and streams into the states a test asks for. Calls that hand out a
 * descriptor or C stream leave closing it to the caller and report failure as -1 or nullptr, while
 * making a file of a given size throws. An exclusive hold lasts until its descriptor is released,
 * and SIGPIPE stays ignored for as long as the guard object lives.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "support/test_files.h"

namespace eitool::test {

long long ThisProcessId() { return ::getpid(); }

// The C library's streams stay on their numbers: the number alone tells.
bool StandardStreamIsNullDevice(int number) {
  struct stat null_device {};
  struct stat info {};
  return ::stat("/dev/null", &null_device) == 0 && ::fstat(number, &info) == 0 &&
         S_ISCHR(info.st_mode) && info.st_rdev == null_device.st_rdev;
}

void MakeReadOnly(const std::string& path) { ::chmod(path.c_str(), 0444); }

std::optional<unsigned> PermissionBits(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<unsigned>(info.st_mode & 0777);
}

void SetPermissionBits(const std::string& path, unsigned bits) {
  ::chmod(path.c_str(), static_cast<mode_t>(bits));
}

bool OpenedForReadingOnly(int descriptor) {
  // The access mode is a field rather than a flag: O_RDONLY is 0, so it can only be compared after
  // masking. A bad descriptor gives -1, whose masked bits are not 0, so the answer is false.
  return (::fcntl(descriptor, F_GETFL) & O_ACCMODE) == O_RDONLY;
}

int OpenForRewrite(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

int OpenFullDevice() { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); }

std::FILE* OpenFullDeviceStream() { return std::fopen("/dev/full", "w"); }

const char* BrokenPipeReason() { return "Broken pipe"; }

std::FILE* PipeWithoutReader() {
  int ends[2];
  if (::pipe(ends) != 0) return nullptr;
  ::close(ends[0]);
  return ::fdopen(ends[1], "w");
}

BrokenPipesFailWrites::BrokenPipesFailWrites() : previous_(std::signal(SIGPIPE, SIG_IGN)) {}

// Nested guards must end in reverse order, since each puts back the handler it found.
BrokenPipesFailWrites::~BrokenPipesFailWrites() { std::signal(SIGPIPE, previous_); }

int HoldExclusively(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // This waits while another open of the file holds the lock; closing the descriptor gives the
  // lock up.
  if (descriptor >= 0 && ::flock(descriptor, LOCK_EX) != 0) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

void Release(int descriptor) {
  if (descriptor >= 0) ::close(descriptor);
}

void MakeFileOfSize(const std::string& path, std::uint64_t size) {
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0 || ::ftruncate(descriptor, static_cast<off_t>(size)) != 0) {
    if (descriptor >= 0) ::close(descriptor);
    throw std::runtime_error("cannot make " + path);
  }
  ::close(descriptor);
}

int QuotaExceededErrorNumber() { return EDQUOT; }

}  // namespace eitool::test
