/*
 * Turns the table of open-dialog entries into the type lists the dialogs show, and decides which
 * files may be added together. Entry numbers count from 1, so a table lookup subtracts 1.
 * FilterEntryOfFile maps a path to its entry; picked files are then compared by run mode, dropped
 * files by entry number. Refusals come back as finished sentences, which the form shows as
 * warnings.
 */
#include "app/file_kinds.h"

#include <algorithm>

#include "app/open_dialog_entries.h"
#include "core/platform/file_system.h"
#include "core/platform/paths.h"

namespace eitool::app {

namespace {

// How a message names the files of one dialog entry: "image packages (*.mtd, *.mad)".
std::string KindInWords(const DialogEntry& entry) {
  std::string patterns;
  for (const char c : entry.patterns) {
    if (c == ';') {
      patterns += ", ";
    } else {
      patterns += c;
    }
  }
  return entry.kind + " (" + patterns + ")";
}

// Every kind once: a variant entry (TIM images as BMP) names no new kind.
std::string AllKindsInWords(const std::string& conjunction) {
  // Kinds are compared by their finished wording, so two entries merge only when kind and patterns
  // both agree. The linear search keeps the table's order.
  std::vector<std::string> kinds;
  for (const DialogEntry& entry : OpenDialogEntries()) {
    std::string kind = KindInWords(entry);
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  }
  std::string words;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    // The conjunction goes before the last kind only: with "or", three kinds read "A, B or C", and
    // a single kind stands alone.
    if (i > 0) words += i + 1 == kinds.size() ? " " + conjunction + " " : ", ";
    words += kinds[i];
  }
  return words;
}

// `entry` must lie between 1 and the table's size; nothing here checks it.
std::string KindOf(int entry) {
  return KindInWords(OpenDialogEntries()[static_cast<std::size_t>(entry) - 1]);
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// "Vantor Packages (*.mtd *.mad)": the dialogs show an entry's patterns in
// its text, unless the text already ends with them.
std::string TextWithPatterns(const DialogEntry& entry) {
  if (entry.text.ends_with(")")) return entry.text;
  std::string patterns = entry.patterns;
  std::replace(patterns.begin(), patterns.end(), ';', ' ');
  return entry.text + " (" + patterns + ")";
}

}  // namespace

const std::vector<FileType>& OpenDialogTypes() {
  // Built on the first call and kept, so the returned reference stays valid. The table's order
  // must be kept, because a position in this list plus 1 is the filter entry.
  static const std::vector<FileType> types = [] {
    std::vector<FileType> list;
    for (const DialogEntry& entry : OpenDialogEntries()) {
      list.push_back({TextWithPatterns(entry), entry.patterns});
    }
    return list;
  }();
  return types;
}

PickSortedOut SortOutOtherKinds(int filter_entry, const std::vector<std::string>& paths) {
  const std::vector<DialogEntry>& entries = OpenDialogEntries();
  const DialogEntry& chosen = entries[static_cast<std::size_t>(filter_entry) - 1];
  PickSortedOut sorted;
  std::string others;
  for (const std::string& path : paths) {
    const std::optional<int> entry = FilterEntryOfFile(path);
    // A file that no entry claims is kept, as is one from another entry with the same mode. Past
    // this test `entry` therefore holds a value.
    if (!entry || entries[static_cast<std::size_t>(*entry) - 1].mode == chosen.mode) {
      sorted.kept.push_back(path);
      continue;
    }
    others += (others.empty() ? "" : "; ") + Quoted(FileNamePart(path)) + " is one of the " +
              KindOf(*entry);
  }
  if (!others.empty()) {
    sorted.refusal = "Not added, as not " + KindInWords(chosen) + ": " + others +
                     ". Pick such files under their own entry.";
  }
  return sorted;
}

const std::vector<FileType>& SaveListTypes() {
  static const std::vector<FileType> types = {{"Project list files (*.lst)", "*.lst"}};
  return types;
}

const std::vector<FileType>& SaveJournalTypes() {
  static const std::vector<FileType> types = {{"Text files (*.txt)", "*.txt"}};
  return types;
}

std::optional<int> FilterEntryOfFile(const std::string& path) {
  const int entry = DialogEntryOfFile(FileNamePart(path));
  if (entry == 0) return std::nullopt;
  return entry;
}

std::variant<int, RefusedDrop> FilterEntryOfDrop(const std::vector<std::string>& paths) {
  // Without this return an empty drop would skip the loop and leave `common` unset for the final
  // dereference.
  if (paths.empty()) return RefusedDrop{"Nothing to add: only files can be dropped on the list."};
  std::optional<int> common;
  for (const std::string& path : paths) {
    const std::string name(FileNamePart(path));
    // Tested before the extension, so a folder named "a.mtd" is refused as a folder.
    if (system::IsFolder(path)) {
      return RefusedDrop{"Cannot add the folder " + Quoted(name) + ": drop the files themselves."};
    }
    const std::optional<int> entry = FilterEntryOfFile(path);
    if (!entry) {
      return RefusedDrop{"Cannot add " + Quoted(name) + ": only " + AllKindsInWords("and") +
                         " can be added."};
    }
    if (common && *common != *entry) {
      return RefusedDrop{"Cannot add these files together: " + KindOf(*common) + " and " +
                         KindOf(*entry) + " are different kinds. Drop files of one kind at a " +
                         "time: " + AllKindsInWords("or") + "."};
    }
    common = entry;
  }
  return *common;
}

}  // namespace eitool::app
