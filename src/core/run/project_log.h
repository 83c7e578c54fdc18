#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/run/run_state.h"

// The project log: its tags and the insertion run that replays it.
namespace eitool {

enum class LogTag { kNone, kFormat, kSource, kTarget };

/// The first word of a line: leading white space skipped, up to the next white space.
std::string_view FirstWord(std::string_view line);

/// The tag a line carries: its first word compared exactly with "#Format:",
/// "#Source:" and "#Target", in that order.
LogTag TagOf(std::string_view line);

/// The line with its tag cut off: the first (tag length + 1) characters
/// removed, counted from the line's first character whatever it is.
std::string CutTag(std::string_view line, LogTag tag);

/// The run mode a "#Format:" name selects: pmPackage, pmText or pmFont for
/// "PAK", "OFS" and "FNT" (exact letter case), else pmNone.
std::uint8_t FormatModeOfName(std::string_view name);

/// Replays one project log (the path is resolved against `WorkDir`): each
/// "#Source:" line hands the lines after it to the inserter of the format in
/// force, which writes the rebuilt file into `WorkDir`.
void ProcessLog(RunState& state, const std::string& path);

}  // namespace eitool
