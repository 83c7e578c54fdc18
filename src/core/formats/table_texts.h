#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The texts of a table as the measuring and the preview read them: the
// game's own strings and the translator's edited ones.
namespace eitool {

/// One entry of an edited text file.
struct EditedEntry {
  std::string Text;      ///< its text bytes, the block's lines joined
  std::size_t Line = 0;  ///< the line (from 1) of the line that opened its block
  bool Fuzzy = false;    ///< marked as needing review (not in bracketed text)
};

/// The entries of the edited text file at `path`, read by the rules the
/// insertion reads it by. The one place that reads translations for
/// measuring and previewing.
std::vector<EditedEntry> ReadTranslations(const std::string& path);

/// The stored bytes of every entry of the game's table whose offset table is
/// at `table_path` (string block beside it, ".bin"); an entry at or past the
/// block's end is empty, a string without its 0 byte ends with the block.
std::vector<std::string> ReadTableStrings(const std::string& table_path);

}  // namespace eitool
