#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/formats/format_table.h"

// The open dialog's entries: one per format of the table, then the two kinds
// of project file that an insertion run replays, then the variants of a
// format's extraction (its TIM images as editable BMPs). The window shows them as
// its filter; both front ends turn a choice into a run mode and a format.
namespace eitool {

/// One entry of the open dialog.
struct DialogEntry {
  std::string Text;      ///< the entry's text ("Vantor Packages")
  std::string Patterns;  ///< ";"-separated ("*.mtd;*.mad")
  std::string Kind;      ///< how a message names such files ("image packages")
  RunMode Mode;
  const FormatRow* Format = nullptr;  ///< the format extracted; null for the replay modes
  ExtractOptions Options;
};

/// The entries in dialog order, numbered from 1 by the dialog.
const std::vector<DialogEntry>& OpenDialogEntries();

/// The entries as one "|"-separated filter: text, patterns, text, ...
std::string OpenDialogFilter();

/// The first entry (from 1) whose patterns take `file_name`, or 0.
int DialogEntryOfFile(std::string_view file_name);

}  // namespace eitool
