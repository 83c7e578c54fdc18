#pragma once

#include <span>
#include <string_view>

#include "core/formats/format_row.h"

// The table of formats: one row per kind of game file, each defined beside
// its format's code. The run, the replay, the window's dialog and drop rules
// and the command line all read it, so a new format is its own pair of files
// plus one line here.
namespace eitool {

/// Every format, in the open dialog's order.
std::span<const FormatRow> Formats();

/// The row whose log name is `name` exactly (letter case counts), or null.
const FormatRow* FormatByLogName(std::string_view name);

/// The row whose command-line name is `name`, or null.
const FormatRow* FormatByCliName(std::string_view name);

}  // namespace eitool
