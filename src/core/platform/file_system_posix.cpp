// The POSIX side of the file layer (see file_system.h).

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "core/platform/file_system.h"

namespace eitool::system {

namespace {

// Carries out the file layer's portable calls with POSIX system calls. Opens go through one helper
// that repeats interrupted calls and returns a bare descriptor, which the caller owns and hands to
// the lock, identity and permission calls until CloseFile. Calls that create, rename or link files
// ask InjectedFailure first, so a test can make them fail before the system is touched. A failed
// call leaves its reason in errno, which some functions here read to choose a fallback or an
// answer.
FileIdentity IdentityFrom(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int descriptor = -1;
  do {
    descriptor = ::open(path.c_str(), flags, mode);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

}  // namespace

LockResult TryLockFile(int descriptor, bool exclusive) {
  while (flock(descriptor, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // EWOULDBLOCK alone means a conflicting holder; other errors are taken to mean that this file
    // cannot be locked.
    return errno == EWOULDBLOCK ? LockResult::kBusy : LockResult::kUnsupported;
  }
  return LockResult::kAcquired;
}

std::optional<FileIdentity> IdentityOf(int descriptor) {
  struct stat info {};
  if (fstat(descriptor, &info) != 0) return std::nullopt;
  return IdentityFrom(info);
}

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return IdentityFrom(info);
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Asked for the effective user, as creating a file would be: root may
// write a folder whose bits say read-only, but not one on a read-only volume.
bool FolderTakesNewFiles(const std::string& folder) {
  const char* path = folder.empty() ? "." : folder.c_str();
  // Adding an entry takes write permission on the folder and search permission to reach into it.
  if (::faccessat(AT_FDCWD, path, W_OK | X_OK, AT_EACCESS) == 0) return true;
  return errno != EACCES && errno != EROFS && errno != EPERM;
}

bool EntryExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool IsRegularFile(int descriptor) {
  struct stat info {};
  return fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

unsigned PermissionsOf(int descriptor) {
  struct stat info {};
  // The mask drops the file type and keeps the set-id and sticky bits: 0100644 becomes 0644. When
  // fstat fails, the usual mode of a new file stands in.
  return fstat(descriptor, &info) == 0 ? static_cast<unsigned>(info.st_mode & 07777) : 0666u;
}

void SetPermissions(int descriptor, unsigned permissions) {
  (void)fchmod(descriptor, static_cast<mode_t>(permissions));
}

bool ReplaceableFile(int) { return true; }

int OpenToLock(const std::string& path) {
  return OpenRetrying(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
}

int CreateNewFile(const std::string& path) {
  if (InjectedFailure()) return -1;
  // O_EXCL makes the check and the creation one step, so two processes cannot both create the
  // name. The umask still trims 0666: with 022 the file gets 0644.
  return OpenRetrying(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
}

int OpenLockFile(const std::string& path) {
  if (InjectedFailure()) return -1;
  // Some file systems (NFS) only grant an exclusive lock to a file open for
  // writing; a lock file made by another user may only be readable.
  const int flags = O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
  const int descriptor = OpenRetrying(path, O_RDWR | flags, 0666);
  // Only a permission refusal is worth a second, read-only try; other failures go to the caller
  // with their errno.
  if (descriptor >= 0 || errno != EACCES) return descriptor;
  return OpenRetrying(path, O_RDONLY | flags, 0666);
}

void CloseFile(int descriptor) {
  if (descriptor >= 0) ::close(descriptor);
}

bool RenameFile(const std::string& from, const std::string& to) {
  if (InjectedFailure()) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool LinkFile(const std::string& existing, const std::string& second_name) {
  if (InjectedFailure()) return false;
  return ::link(existing.c_str(), second_name.c_str()) == 0;
}

void RemoveFile(const std::string& path) { (void)::unlink(path.c_str()); }

bool IsWriteFailure(int error_number) {
  return error_number == ENOSPC || error_number == EDQUOT || error_number == EFBIG ||
         error_number == EIO;
}

void ForEachNameIn(const std::string& folder, const std::function<void(std::string_view)>& take) {
  const std::string path = folder.empty() ? std::string(".") : folder;
  // The owner closes the folder even when `take` throws, and does not call closedir on null.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), &::closedir);
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    // Points into the entry that the next readdir may overwrite.
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") take(name);
  }
}

long long CurrentProcessId() { return static_cast<long long>(::getpid()); }

bool ProcessIsGone(long long process_id) {
  // kill treats 0 and negative ids as process groups. An id that pid_t cannot hold would be cut to
  // another process's: with 32 bits, 4294967297 becomes 1.
  if (process_id <= 0 || process_id != static_cast<pid_t>(process_id)) return false;
  // Signal 0 only checks and delivers nothing. EPERM means the process exists but belongs to
  // someone else, so ESRCH alone counts as gone.
  return ::kill(static_cast<pid_t>(process_id), 0) != 0 && errno == ESRCH;
}

std::string ErrorText(const std::error_code& error) {
  std::string text = error.message();
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  // A message with nothing left after trimming gives its number instead, such as "error 5".
  return text.empty() ? "error " + std::to_string(error.value()) : text;
}

}  // namespace eitool::system
