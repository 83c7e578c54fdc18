#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/reporter.h"

// The one reader of a translator's edited text, whatever its form: the
// bracketed text file (Windows-1251, or UTF-8 when an editor saved it so;
// bracketed_text.h) or a gettext PO file (po_reader.h), held against the
// game's table. Everything that reads translations goes through it.
namespace eitool {

/// How far the translator has come with an entry.
enum class EntryState { kTranslated, kFuzzy, kUntranslated };

/// One entry of the edited text, in table order.
struct EditedEntry {
  std::string text;  ///< the text bytes (Windows-1251) that the table stores
  EntryState state = EntryState::kTranslated;
  std::size_t line = 0;  ///< the line it came from (from 1): the header line or PO message
  /// A fuzzy PO entry's translation, as text bytes: not inserted (the
  /// entry inserts its source), but shown beside it.
  std::string fuzzy_translation = {};
};

/// What the reader knows of the table the text belongs to.
struct SourceTable {
  /// How many entries the table has; unknown when its offset table is gone.
  std::optional<std::size_t> entries = std::nullopt;
  /// Each entry's exported text bytes, to tell an unchanged entry of a
  /// bracketed file (untranslated) from a translated one; may be absent.
  std::optional<std::vector<std::string>> texts = std::nullopt;
};

/// An edited text read whole. `errors` refuse the table (nothing may be
/// written); `warnings` are reported and the work goes on. Each message
/// starts with the text file's name and, where there is one, its line.
struct EditedText {
  std::vector<EditedEntry> entries;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  bool is_po = false;
  /// False for a bracketed file read without the table's texts: then
  /// nothing tells an untranslated entry from a translated one.
  bool states_known = false;
  /// A bracketed file without any entry: why that probably is (empty otherwise).
  std::string no_entry_cause;
};

/// True when `path` names a PO file (extension ".po", letter case aside).
bool IsPoFile(std::string_view path);

/// Reads the edited text at `path` (a ".po" file as PO, anything else as
/// the bracketed text file) into the table's entries with their text bytes,
/// states and lines. A PO gives each entry its msgstr when that is
/// non-empty and not fuzzy, else its msgid; its messages are matched to the
/// table by msgctxt. `progress`, when given, has its per-file bar stepped.
/// Fails with Error only when the file cannot be read or breaks the PO syntax.
EditedText ReadEditedText(const std::string& path, const SourceTable& source,
                          Reporter* progress = nullptr);

/// The same for the file's bytes `raw`, `path` naming it (its extension
/// chooses the form). Never throws for a bracketed text.
EditedText ParseEditedText(std::string_view raw, std::string_view path, const SourceTable& source,
                           Reporter* progress = nullptr);

/// "MENU.OFS: 812 of 1,024 entries translated (79%), 3 fuzzy, 209 untranslated".
std::string ProgressLine(std::string_view table_name, const std::vector<EditedEntry>& entries);

}  // namespace eitool
