#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>
#include <variant>

#include <string>

// The filters of the window's file dialogs, and the kinds of file a drop
// onto the file list may bring.
namespace eitool::gui {

/// The filters in the form the user sees them: pairs of entry text and
/// patterns (";"-separated), all separated by "|". The open dialog's comes
/// from the table of formats.
const std::string& SelectLogFilter();
inline constexpr std::string_view kSaveListFilter = "Project list files (*.lst)|*.lst";
inline constexpr std::string_view kSaveResultsFilter = "Text files (*.txt)|*.txt";

/// Turns a "|"-separated filter into Qt name filters, one per entry and in
/// order: "Vantor Packages|*.mtd;*.mad" gives "Vantor Packages (*.mtd *.mad)".
/// A dialog that hides filter details then shows exactly the entry texts.
QStringList QtNameFilters(std::string_view filter);

/// The entry (from 1) that a dialog's selected name filter stands for, given
/// either as one of QtNameFilters(filter) or as the entry's text alone (what
/// a dialog that hides filter details may report); 0 when none.
int FilterEntryNumber(std::string_view filter, const QString& selected);

/// The open dialog's filter entry (from 1) whose patterns take this file, by
/// its extension in any letter case; nothing for any other file.
std::optional<int> FilterEntryOfFile(const QString& path);

/// Why a drop cannot be added, in words for the user.
struct RefusedDrop {
  QString message;
};

/// The filter entry (from 1) under which dropped files are added as if
/// picked in the open dialog: every file must match the same entry.
std::variant<int, RefusedDrop> FilterEntryOfDrop(const QStringList& paths);

}  // namespace eitool::gui
