// The Windows side of the file layer (see file_system.h). A file is locked
// by the share mode it is opened with, so the opens that lock share nothing
// but deletion: nobody else can read or write the file meanwhile, yet the
// holder can still remove or rename it by name.

#include <windows.h>

#include <cerrno>

#include "core/platform/file_system.h"
#include "core/platform/win32_support.h"

namespace eitool::system {

namespace {

using win32::AsDescriptor;
using win32::AsHandle;
using win32::SystemPath;

// Opens `path` as CreateFileW does; -1 with errno set on failure.
int Open(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  const std::optional<std::wstring> system_path = SystemPath(path);
  if (!system_path) return -1;
  const HANDLE handle = CreateFileW(system_path->c_str(), access, share, nullptr, disposition,
                                    flags | FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    win32::SetErrnoFromLastError();
    return -1;
  }
  return AsDescriptor(handle);
}

std::optional<BY_HANDLE_FILE_INFORMATION> InformationOf(int descriptor) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(AsHandle(descriptor), &info)) return std::nullopt;
  return info;
}

std::optional<FileIdentity> IdentityFrom(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

}  // namespace

LockResult TryLockFile(int, bool) { return LockResult::kAcquired; }

std::optional<FileIdentity> IdentityOf(int descriptor) {
  const std::optional<BY_HANDLE_FILE_INFORMATION> info = InformationOf(descriptor);
  if (!info) return std::nullopt;
  return IdentityFrom(*info);
}

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
  // No access to the contents is asked for, so no share mode can refuse it.
  const int descriptor =
      Open(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (descriptor < 0) return std::nullopt;
  const std::optional<FileIdentity> identity = IdentityOf(descriptor);
  CloseFile(descriptor);
  return identity;
}

bool IsFolder(const std::string& path) {
  const std::optional<std::wstring> system_path = SystemPath(path);
  if (!system_path) return false;
  const DWORD attributes = GetFileAttributesW(system_path->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Windows finds a name in any letter case; like POSIX, this answers for the
// name exactly as spelt (its last part: the folders are the lookup's job).
bool EntryExists(const std::string& path) {
  const std::optional<std::wstring> system_path = SystemPath(path);
  if (!system_path || system_path->empty()) return false;
  if (GetFileAttributesW(system_path->c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  const std::size_t separator = path.find_last_of("\\/:");
  const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of("*?") != std::string::npos) {
    return true;  // a root or a folder's own name: no entry to spell
  }
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileExW(system_path->c_str(), FindExInfoBasic, &entry,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return true;
  FindClose(search);
  return win32::Utf8(entry.cFileName) == name;
}

bool IsRegularFile(int descriptor) {
  if (GetFileType(AsHandle(descriptor)) != FILE_TYPE_DISK) return false;
  const std::optional<BY_HANDLE_FILE_INFORMATION> info = InformationOf(descriptor);
  return info && (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The attributes a user sets on a file and expects a rewritten file to keep.
// Read-only is not among them: such a file is never replaced (ReplaceableFile).
// Access rules (the ACL) are not carried over: the replacement has those its
// folder gives every new file.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

unsigned PermissionsOf(int descriptor) {
  const std::optional<BY_HANDLE_FILE_INFORMATION> info = InformationOf(descriptor);
  return info ? static_cast<unsigned>(info->dwFileAttributes & kKeptAttributes) : 0u;
}

void SetPermissions(int descriptor, unsigned permissions) {
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(AsHandle(descriptor), FileBasicInfo, &basic, sizeof basic))
    return;
  const DWORD wanted = (basic.FileAttributes & ~kKeptAttributes) | (permissions & kKeptAttributes);
  if (wanted == basic.FileAttributes) return;
  basic.FileAttributes = wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted;
  // Zero times are left as they are.
  basic.CreationTime.QuadPart = basic.LastAccessTime.QuadPart = 0;
  basic.LastWriteTime.QuadPart = basic.ChangeTime.QuadPart = 0;
  (void)SetFileInformationByHandle(AsHandle(descriptor), FileBasicInfo, &basic, sizeof basic);
}

// Windows refuses to replace or remove a read-only file: refused at once, the
// run says so before any work instead of failing at the very end, and the
// file is not made writable behind the user's back.
bool ReplaceableFile(int descriptor) {
  const std::optional<BY_HANDLE_FILE_INFORMATION> info = InformationOf(descriptor);
  return info && (info->dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
}

// Opening the folder with the right to add a file asks its access list
// whether a file may be made there, and makes none. The read-only
// attribute does not keep files out of a folder, so it is not asked.
bool FolderTakesNewFiles(const std::string& folder) {
  const int descriptor = Open(folder.empty() ? std::string(".") : folder, FILE_ADD_FILE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS);
  if (descriptor >= 0) {
    CloseFile(descriptor);
    return true;
  }
  return errno != EACCES;
}

// Holding the file open for writing keeps out every opener of this tool
// (they share no writing) while plain readers may still look at it, as
// on POSIX; a file that may not be written is held for reading, sharing nothing.
int OpenToLock(const std::string& path) {
  const int descriptor =
      Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING,
           FILE_FLAG_OPEN_REPARSE_POINT);
  if (descriptor >= 0 || errno != EACCES) return descriptor;
  return Open(path, GENERIC_READ, FILE_SHARE_DELETE, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
}

int CreateNewFile(const std::string& path) {
  if (InjectedFailure()) return -1;
  return Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_NEW, 0);
}

int OpenLockFile(const std::string& path) {
  if (InjectedFailure()) return -1;
  const int descriptor = Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, OPEN_ALWAYS,
                              FILE_FLAG_OPEN_REPARSE_POINT);
  // A lock file made by another user may only be readable.
  if (descriptor >= 0 || errno != EACCES) return descriptor;
  return Open(path, GENERIC_READ, FILE_SHARE_DELETE, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT);
}

void CloseFile(int descriptor) {
  if (descriptor >= 0) CloseHandle(AsHandle(descriptor));
}

bool RenameFile(const std::string& from, const std::string& to) {
  if (InjectedFailure()) return false;
  const std::optional<std::wstring> from_path = SystemPath(from);
  const std::optional<std::wstring> to_path = SystemPath(to);
  if (!from_path || !to_path) return false;
  if (!MoveFileExW(from_path->c_str(), to_path->c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    win32::SetErrnoFromLastError();
    return false;
  }
  return true;
}

bool LinkFile(const std::string& existing, const std::string& second_name) {
  if (InjectedFailure()) return false;
  const std::optional<std::wstring> existing_path = SystemPath(existing);
  const std::optional<std::wstring> second_path = SystemPath(second_name);
  if (!existing_path || !second_path) return false;
  if (!CreateHardLinkW(second_path->c_str(), existing_path->c_str(), nullptr)) {
    win32::SetErrnoFromLastError();
    return false;
  }
  return true;
}

void RemoveFile(const std::string& path) {
  const std::optional<std::wstring> system_path = SystemPath(path);
  if (system_path) (void)DeleteFileW(system_path->c_str());
}

bool IsWriteFailure(int error_number) {
  return error_number == ENOSPC || error_number == EFBIG || error_number == EIO;
}

void ForEachNameIn(const std::string& folder, const std::function<void(std::string_view)>& take) {
  const std::optional<std::wstring> system_path =
      SystemPath(folder.empty() ? std::string(".") : folder);
  if (!system_path) return;
  std::wstring pattern = *system_path;
  if (!pattern.ends_with(L'\\')) pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") take(win32::Utf8(name));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

long long CurrentProcessId() { return static_cast<long long>(GetCurrentProcessId()); }

bool ProcessIsGone(long long process_id) {
  if (process_id <= 0 || process_id != static_cast<DWORD>(process_id)) return false;
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process_id));
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  // A process that ended lives on as an object while anyone holds it.
  DWORD exit_code = 0;
  const bool ended = GetExitCodeProcess(process, &exit_code) && exit_code != STILL_ACTIVE;
  CloseHandle(process);
  return ended;
}

std::string ErrorText(const std::error_code& error) {
  wchar_t text[512] = {};
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(error.value()), 0, text, 512, nullptr);
  std::wstring message(text, length);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(error.value()) : win32::Utf8(message);
}

}  // namespace eitool::system
