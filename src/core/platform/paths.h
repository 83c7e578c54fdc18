#pragma once

#include <string>
#include <string_view>

// Path rules shared by every handler. Paths are byte strings in the system's
// encoding; separators are the platform's own ('/' on POSIX; '\', '/' and the
// drive colon on Windows).
namespace eitool {

/// The platform's separator used when joining paths.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

/// True for every character that ends a folder part of a path on this platform.
bool IsPathSeparator(char c);

/// The text after the last separator ("C:/GAME/DATA.MTD" -> "DATA.MTD").
std::string_view FileNamePart(std::string_view path);

/// The folder part: everything before the last separator, without it
/// ("/a/b.txt" -> "/a", "/b" -> "/", "b" -> "").
std::string_view FolderPart(std::string_view path);

/// The extension of a name: from its last "." to its end, provided no
/// separator follows that "."; empty when there is none.
std::string_view ExtensionOf(std::string_view path);

/// Replaces the extension of `path` by `extension` (which starts with "."),
/// or appends it when the path has none.
std::string ChangeExtension(std::string_view path, std::string_view extension);

/// `folder` + separator + `name`; a separator already ending `folder` is not doubled.
std::string JoinPath(std::string_view folder, std::string_view name);

/// True for a path that does not depend on the current folder.
bool IsAbsolutePath(std::string_view path);

/// `path` itself when absolute, else `path` joined to `base`.
std::string ResolveAgainst(std::string_view base, std::string_view path);

/// ASCII lower case of one string; other bytes are kept.
std::string ToLowerAscii(std::string_view text);

}  // namespace eitool
