#pragma once

#include <QString>
#include <QStringList>
#include <string_view>

// The dialogs' "|"-separated filters (app/file_kinds.h) in the form Qt's file
// dialogs take them.
namespace eitool::gui {

/// Turns a "|"-separated filter into Qt name filters, one per entry and in
/// order: "Vantor Packages|*.mtd;*.mad" gives "Vantor Packages (*.mtd *.mad)".
/// A dialog that hides filter details then shows exactly the entry texts.
QStringList QtNameFilters(std::string_view filter);

/// The entry (from 1) that a dialog's selected name filter stands for, given
/// either as one of QtNameFilters(filter) or as the entry's text alone (what
/// a dialog that hides filter details may report); 0 when none.
int FilterEntryNumber(std::string_view filter, const QString& selected);

}  // namespace eitool::gui
