/*
 * Repacks the reader's entries, one for one and in table order, into the form used for measuring,
 * moving the strings instead of copying them.
 */
#include "core/formats/text/inserted_text.h"

#include <utility>

namespace eitool {

InsertedText TextAsInserted(std::string table_name, std::string text_path,
                            std::optional<std::vector<std::string>> source_texts,
                            std::vector<EditedEntry> entries) {
  InsertedText text{std::move(table_name), std::move(text_path), std::move(source_texts), {}};
  text.entries.reserve(entries.size());
  for (EditedEntry& entry : entries) {
    // The state becomes two flags, fuzzy and then untranslated; a translated entry has both false.
    text.entries.push_back({std::move(entry.text), entry.line, entry.state == EntryState::kFuzzy,
                            entry.state == EntryState::kUntranslated,
                            std::move(entry.fuzzy_translation)});
  }
  return text;
}

}  // namespace eitool
