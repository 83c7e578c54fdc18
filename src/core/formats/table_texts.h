#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/formats/edited_text.h"

// The texts of a table as the measuring and the preview read them: the
// game's own strings and the translator's edited ones.
namespace eitool {

/// The entries of the edited text at `path` (bracketed text or PO), read as
/// the insertion reads them; `source` holds the table's exported texts, by
/// which an unchanged entry counts as untranslated. The one place that
/// reads translations for measuring and previewing.
std::vector<EditedEntry> ReadTranslations(const std::string& path, const std::vector<std::string>& source);

/// The stored bytes of every entry of the game's table whose offset table is
/// at `table_path` (string block beside it, ".bin"); an entry at or past the
/// block's end is empty, a string without its 0 byte ends with the block.
std::vector<std::string> ReadTableStrings(const std::string& table_path);

}  // namespace eitool
