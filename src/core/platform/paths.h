#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Path rules shared by every handler. Paths are byte strings in the system's
// encoding; separators are the platform's own ('/' on POSIX; '\', '/' and the
// drive colon on Windows). What differs per system is in paths_posix.cpp and
// paths_win32.cpp: the separators, the roots and what is absolute.
namespace eitool {

/// The platform's separator used when joining paths.
extern const char kPathSeparator;

/// True for every character that ends a folder part of a path on this platform.
bool IsPathSeparator(char c);

/// The position of the last character of `path` that IsPathSeparator holds
/// true for, or npos. Every output's name is taken apart by it, many times.
std::size_t LastSeparator(std::string_view path);

/// How many leading characters of `path` name its root, above which no
/// folder part goes: "/" on POSIX; "C:\", "C:", "\\server\share\" or "\" on
/// Windows. 0 for a path that starts with a name.
std::size_t RootLength(std::string_view path);

/// The text after the last separator ("C:/GAME/DATA.MTD" -> "DATA.MTD").
std::string_view FileNamePart(std::string_view path);

/// The folder part: everything before the last separator, without it, but
/// never less than the root ("/a/b.txt" -> "/a", "/b" -> "/", "b" -> "";
/// on Windows "C:\\b" -> "C:\\", since "C:" alone is the drive's current folder).
std::string_view FolderPart(std::string_view path);

/// The extension of a name: from its last "." to its end, provided no
/// separator follows that "."; empty when there is none.
std::string_view ExtensionOf(std::string_view path);

/// Replaces the extension of `path` by `extension` (which starts with "."),
/// or appends it when the path has none.
std::string ChangeExtension(std::string_view path, std::string_view extension);

/// `folder` + separator + `name`; a separator already ending `folder` is not doubled.
std::string JoinPath(std::string_view folder, std::string_view name);
/// The same in place: adds `name` to the end of `path` as JoinPath joins
/// them, for a caller that builds a longer path in one string.
void AppendToPath(std::string& path, std::string_view name);

/// The path without the prefix that lifts Windows' length limit ("\\?\C:\x"
/// -> "C:\x", "\\?\UNC\server\share" -> "\\server\share"), which the
/// program adds itself where it is needed; other paths as they are.
std::string WithoutLongPathPrefix(std::string_view path);

/// True for a file name the system keeps for a device ("NUL.ofs", "COM1",
/// "aux.txt" on Windows): no file of that name can be created. None on POSIX.
bool IsDeviceName(std::string_view name);

/// True for a path that does not depend on the current folder.
bool IsAbsolutePath(std::string_view path);

/// `path` itself when absolute, else `path` joined to `base`.
std::string ResolveAgainst(std::string_view base, std::string_view path);

/// ASCII lower case of one string; other bytes are kept.
std::string ToLowerAscii(std::string_view text);

/// True when `text` equals `lower` (written in lower case) with ASCII
/// letters taken in either case: ToLowerAscii(text) == lower, without a copy.
bool EqualsLowerAscii(std::string_view text, std::string_view lower);

}  // namespace eitool
