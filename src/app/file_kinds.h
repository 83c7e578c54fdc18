#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/dialogs.h"

// Which entry of the open dialog a file belongs to, and so which kinds of
// file a drop onto the file list may bring.
namespace eitool::app {

/// The dialogs' lists of file types as the user sees them. The open
/// dialog's comes from the table of formats.
const std::vector<FileType>& OpenDialogTypes();
const std::vector<FileType>& SaveListTypes();
const std::vector<FileType>& SaveJournalTypes();

/// The open dialog's filter entry (from 1) whose patterns take this file, by
/// its extension in any letter case; nothing for any other file.
std::optional<int> FilterEntryOfFile(const std::string& path);

/// Files picked under one entry of the open dialog, sorted out: those whose
/// extension belongs to another entry's kind of file cannot be run with it.
struct PickSortedOut {
  std::vector<std::string> kept;  ///< the others, in the order picked
  std::string refusal;            ///< why the rest were not added; empty for none
};
PickSortedOut SortOutOtherKinds(int filter_entry, const std::vector<std::string>& paths);

/// Why a drop cannot be added, in words for the user.
struct RefusedDrop {
  std::string message;
};

/// The filter entry (from 1) under which dropped files are added as if
/// picked in the open dialog: every file must match the same entry.
std::variant<int, RefusedDrop> FilterEntryOfDrop(const std::vector<std::string>& paths);

}  // namespace eitool::app
