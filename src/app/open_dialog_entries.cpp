/*
 * Builds the open dialog's entries once, on first use, and finds the entry that fits a file name.
 * Order carries meaning: an entry's number is its position plus one, and the search stops at the
 * first match.
 */
#include "app/open_dialog_entries.h"

namespace eitool::app {

namespace {

std::vector<DialogEntry> MakeEntries() {
  std::vector<DialogEntry> entries;
  for (const FormatRow& row : Formats()) {
    entries.push_back({std::string(row.FilterText),
                       std::string(row.Patterns),
                       std::string(row.Kind),
                       RunMode::Extract(row),
                       {}});
  }
  entries.push_back(
      {"Project list files (*.lst)", "*.lst", "project list files", RunMode::ReplayList(), {}});
  entries.push_back({"Log files (*.log)", "*.log", "project logs", RunMode::ReplayLogs(), {}});
  // The variants (TIM images as BMPs, text as PO) come last, so that the first five entries keep
  // their numbers.
  for (const FormatRow& row : Formats()) {
    for (const ExtractVariant& variant : row.Variants) {
      // A variant repeats its row's patterns, so a search by name stops at the plain entry above.
      // The entry keeps a pointer to the variant, whose storage must therefore last as long as the
      // static list.
      entries.push_back({std::string(row.FilterText) + std::string(variant.DialogSuffix),
                         std::string(row.Patterns), std::string(row.Kind), RunMode::Extract(row),
                         ExtractOptions{.Variant = &variant}});
    }
  }
  return entries;
}

}  // namespace

const std::vector<DialogEntry>& OpenDialogEntries() {
  static const std::vector<DialogEntry> entries = MakeEntries();
  return entries;
}

int DialogEntryOfFile(std::string_view file_name) {
  const std::vector<DialogEntry>& entries = OpenDialogEntries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (MatchesPatterns(entries[i].patterns, file_name)) return static_cast<int>(i) + 1;
  }
  return 0;
}

}  // namespace eitool::app
