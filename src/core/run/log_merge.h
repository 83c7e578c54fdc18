#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/platform/lines.h"

// A second extraction into a folder keeps what the earlier result.log says
// of the sources it does not extract again.
namespace eitool {

/// One source's part of a project log: its "#Format:" line (the one in
/// force, when there is one), its "#Source:" line and the lines after it.
struct LogSection {
  std::string format_line;
  std::string source;  ///< the path after "#Source: "
  Lines lines;         ///< from the "#Source:" line on, up to the next tag line of a section
};

/// The sections of a log, in order. Lines before the first "#Source:" line
/// belong to no section and are left out.
std::vector<LogSection> SectionsOf(const Lines& log);

/// The sources of `log`'s sections.
std::vector<std::string> SourcesOf(const Lines& log);

/// True when `sources` holds `source` (letter case aside).
bool HoldsSource(const std::vector<std::string>& sources, std::string_view source);

/// The output lines of a section: those that carry no tag.
std::vector<std::string> OutputsOf(const LogSection& section);

/// The sections of `earlier` whose source is not among `sources`.
std::vector<LogSection> KeptSections(const Lines& earlier, const std::vector<std::string>& sources);

/// The sections back as log lines, each opened by its "#Format:" line.
Lines LinesOf(const std::vector<LogSection>& sections);

}  // namespace eitool
