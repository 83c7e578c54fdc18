#pragma once

#include <string>
#include <string_view>

// The game's files of one format handed to another: a font given as a text
// table, a text table given as a package. Each kind shows by certain signs
// (its extension together with its partner file beside it, or its own
// leading bytes), so a message can say what the file is instead of failing
// on it as damaged.
namespace eitool {

/// The kinds of game file, each the file a format is given.
enum class FileKind { kPackage, kTextTable, kStringBlock, kFontMetrics, kBitmap };

/// Fails with a message naming what the file at `path` is, when certain
/// signs show it is of another kind than `wanted`; returns otherwise.
/// `head` holds the file's first bytes as far as the caller has them.
/// Called once reading the file as `wanted` has failed, so that a real
/// file of the right kind is never refused on a guess.
void RefuseFileOfOtherKind(const std::string& path, std::string_view head, FileKind wanted);

/// Fails when the offset table at `path` would be its own string block (a
/// ".bin" file given as the table), naming the table to give instead.
void RefuseStringBlockAsTable(const std::string& path);

}  // namespace eitool
