#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The system's side of the file layer, in portable types, for the platform
// layer's own use. Each system implements it in its own files
// (file_system_posix.cpp or file_system_win32.cpp, plus file_system_linux.cpp
// or file_system_plain.cpp for what only some systems offer). Calls that fail
// leave the reason in errno.
//
// A descriptor is a POSIX file descriptor, or on Windows the file's HANDLE:
// Windows keeps handle values within 32 bits (so that 32- and 64-bit
// processes can share them), and INVALID_HANDLE_VALUE is -1.
//
// On Windows a file is locked by the open itself (its share mode): opens
// that lock fail with errno EBUSY while someone holds the file, and
// TryLockFile has nothing left to do.
namespace eitool::system {

/// Counts one operation that changes files; true, with errno set, when the
/// test seam of fault_injection.h wants this one to fail.
bool InjectedFailure();

/// What makes a file the same file under any of its names.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

enum class LockResult {
  kAcquired,
  kBusy,         // someone holds it (this process included)
  kUnsupported,  // the file system cannot lock this file
};

/// Locks an open file without waiting. Locks belong to the open file, so a
/// second open inside this process conflicts like one from another process.
LockResult TryLockFile(int descriptor, bool exclusive);

std::optional<FileIdentity> IdentityOf(int descriptor);
/// The identity of what `path` names, a final link not followed.
std::optional<FileIdentity> IdentityOfPath(const std::string& path);
bool IsFolder(const std::string& path);
/// True when `path` names an entry of any kind, a final link not followed.
bool EntryExists(const std::string& path);
bool IsRegularFile(int descriptor);
/// What a replacement takes over from the file it replaces, in the system's
/// own terms: POSIX permission bits; Windows attributes (hidden, system, not
/// indexed).
unsigned PermissionsOf(int descriptor);
void SetPermissions(int descriptor, unsigned permissions);
/// False for a file the system keeps from being replaced or removed whatever
/// its folder allows: a read-only file on Windows. On POSIX a file's own
/// permission bits protect its contents, not its name.
bool ReplaceableFile(int descriptor);
/// False for a folder ("" for the current one) in which the system's access
/// rules let this process make no new file: one it may not write, or one on
/// a read-only volume. Asked without making anything; true when the answer
/// cannot be had (creating the file then says what is wrong).
bool FolderTakesNewFiles(const std::string& folder);

/// Opens an existing entry, a final link not followed, only to lock it or
/// look at it; never blocks on a FIFO. -1 when it cannot be opened, with
/// errno EBUSY when someone holds it (where the open itself locks).
int OpenToLock(const std::string& path);
/// Creates a file that must not exist yet, for reading and writing. Counted.
int CreateNewFile(const std::string& path);
/// Opens a lock file, creating it when missing, a final link not followed. Counted.
int OpenLockFile(const std::string& path);
void CloseFile(int descriptor);

/// Renames, replacing a file of the new name. Counted.
bool RenameFile(const std::string& from, const std::string& to);
/// Gives an existing file a second name, which must be free. Counted.
bool LinkFile(const std::string& existing, const std::string& second_name);
/// Removes a name; failures are of no interest to callers (clean-up only).
void RemoveFile(const std::string& path);

/// Creates a file without a name in `folder` ("" for the current folder),
/// which disappears unless NameAnonymousFile gives it one. -1 when it
/// cannot; AnonymousFilesRefused then tells whether this system or file
/// system has no such files at all (as opposed to a real failure). Counted.
int CreateAnonymousFile(const std::string& folder);
bool AnonymousFilesRefused(int error_number);
/// Gives a file made by CreateAnonymousFile the name `path`, which must be free. Counted.
bool NameAnonymousFile(int descriptor, const std::string& path);

/// Copies up to `count` bytes from the current position of `from` to that of
/// `to` inside the kernel, both positions advancing. Returns how many were
/// copied, 0 when `from` is at its end, -1 on failure (errno ENOSYS where
/// the system has no such copy). Counted.
long long CopyInKernel(int from, int to, std::size_t count);

/// True for the errno values of a write that the device refused (full,
/// over quota, I/O error): copying another way would fail just the same.
bool IsWriteFailure(int error_number);

/// Hands each name in a folder ("" for the current one) to `take`, without
/// "." and "..": a folder of thousands of images costs no string per name.
/// The view is valid during the call only.
void ForEachNameIn(const std::string& folder, const std::function<void(std::string_view)>& take);

/// The names in a folder ("" for the current one), without "." and "..".
inline std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  ForEachNameIn(folder, [&names](std::string_view name) { names.emplace_back(name); });
  return names;
}

/// The system's own words for `error`, in UTF-8 whatever the code page,
/// without a closing full stop.
std::string ErrorText(const std::error_code& error);

long long CurrentProcessId();
/// True only when no process of that id exists on this machine.
bool ProcessIsGone(long long process_id);

}  // namespace eitool::system
