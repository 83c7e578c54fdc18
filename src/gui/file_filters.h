#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "app/dialogs.h"

// The dialogs' lists of file types (app/dialogs.h) in the form Qt's file
// dialogs take them.
namespace eitool::gui {

/// One Qt name filter per entry, in order: {"Vantor Packages", "*.mtd;*.mad"}
/// gives "Vantor Packages (*.mtd *.mad)". A dialog that hides filter details
/// then shows exactly the entry texts.
QStringList QtNameFilters(const std::vector<app::FileType>& types);

/// The entry (from 1) that a dialog's selected name filter stands for, given
/// either as one of QtNameFilters(types) or as the entry's text alone (what
/// a dialog that hides filter details may report); 0 when none.
int FilterEntryNumber(const std::vector<app::FileType>& types, const QString& selected);

}  // namespace eitool::gui
