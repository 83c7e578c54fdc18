#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Which entry of the open dialog a file belongs to, and so which kinds of
// file a drop onto the file list may bring.
namespace eitool::app {

/// The dialogs' filters as the user sees them: pairs of entry text and
/// patterns (";"-separated), all separated by "|". The open dialog's comes
/// from the table of formats.
const std::string& SelectLogFilter();
inline constexpr std::string_view kSaveListFilter = "Project list files (*.lst)|*.lst";
inline constexpr std::string_view kSaveResultsFilter = "Text files (*.txt)|*.txt";

/// The open dialog's filter entry (from 1) whose patterns take this file, by
/// its extension in any letter case; nothing for any other file.
std::optional<int> FilterEntryOfFile(const std::string& path);

/// Why a drop cannot be added, in words for the user.
struct RefusedDrop {
  std::string message;
};

/// The filter entry (from 1) under which dropped files are added as if
/// picked in the open dialog: every file must match the same entry.
std::variant<int, RefusedDrop> FilterEntryOfDrop(const std::vector<std::string>& paths);

}  // namespace eitool::app
