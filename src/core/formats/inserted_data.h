#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/bitmap/bitmap.h"

// What a check's inserters read and built, handed over as plain data so
// that measuring the texts afterwards reads, parses and rebuilds nothing a
// second time.
namespace eitool {

/// One entry of an edited text as its table's insertion stores it.
struct InsertedEntry {
  std::string text;           ///< the text bytes (Windows-1251) that the table stores
  std::size_t line = 0;       ///< the line of the edited text it came from (from 1)
  bool fuzzy = false;         ///< a fuzzy translation: the entry inserts its source text
  bool untranslated = false;  ///< no translation: the entry inserts its source text
  /// A fuzzy entry's translation, as text bytes: not inserted, but shown beside it.
  std::string fuzzy_translation = {};
};

/// A text table as its inserter read it.
struct InsertedText {
  std::string table_name;  ///< the game file's name ("MENU.OFS")
  std::string text_path;   ///< the edited text, resolved
  /// Each entry's text bytes as the export writes them; nothing when the
  /// game's string block could not be read.
  std::optional<std::vector<std::string>> source_texts;
  std::vector<InsertedEntry> entries;
  /// Why the edited text could not be read (then there are no entries).
  std::string not_read = {};
};

/// A font as it is and as its inserter rebuilt it: each a metrics file
/// (header and records) and an atlas.
struct RebuiltFont {
  std::string name;  ///< the metrics file's name, as the "#Source:" line gives it
  std::string old_metrics;
  Bitmap old_atlas;
  std::string new_metrics;
  Bitmap new_atlas;
};

/// Everything a check's inserters hand over for measuring.
struct InsertedData {
  std::vector<InsertedText> texts;
  std::vector<RebuiltFont> fonts;
};

}  // namespace eitool
