#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/formats/format_table.h"
#include "core/run/run_mode.h"

// The open dialog's entries: one per format of the table, then the two kinds
// of project file that an insertion run replays, then the variants of a
// format's extraction (its TIM images as editable BMPs, its text as a
// PO file). The window shows them as
// its filter; a choice gives the run its mode.
namespace eitool::app {

/// One entry of the open dialog.
struct DialogEntry {
  std::string text;      ///< the entry's text ("Vantor Packages")
  std::string patterns;  ///< ";"-separated ("*.mtd;*.mad")
  std::string kind;      ///< how a message names such files ("image packages")
  RunMode mode;          ///< the run that files picked under it get
  ExtractOptions options;
};

/// The entries in dialog order, numbered from 1 by the dialog.
const std::vector<DialogEntry>& OpenDialogEntries();

/// The entries as one "|"-separated filter: text, patterns, text, ...
std::string OpenDialogFilter();

/// The first entry (from 1) whose patterns take `file_name`, or 0.
int DialogEntryOfFile(std::string_view file_name);

}  // namespace eitool::app
