/*
 * Splits an earlier log by source, drops the sections whose source is in a given list and joins
 * the others into lines again. KeptSections takes the sections from SectionsOf and asks
 * HoldsSource about each; LinesOf then writes them out. A section holds a copy of its format line,
 * so it stays complete when its neighbours go.
 */
#include "core/run/log_merge.h"

#include <algorithm>

#include "core/platform/case_lookup.h"
#include "core/platform/text_format.h"
#include "core/run/project_log.h"

namespace eitool {

std::vector<LogSection> SectionsOf(const Lines& log) {
  std::vector<LogSection> sections;
  std::string format_line;
  bool in_section = false;
  for (const std::string& line : log) {
    switch (TagOf(line)) {
      case LogTag::kFormat:
        format_line = line;
        // Closing the section here drops lines that stand between a format line and the next
        // source.
        in_section = false;
        break;
      case LogTag::kSource:
        sections.push_back({format_line, std::string(Trimmed(CutTag(line, LogTag::kSource))), {line}});
        in_section = true;
        break;
      default:
        // "#Target" and blank lines are stored as well, so a kept section loses nothing when
        // written back.
        if (in_section) sections.back().lines.push_back(line);
        break;
    }
  }
  return sections;
}

// The sources alone, without copying the sections' lines: an extraction's
// log lists thousands of images.
std::vector<std::string> SourcesOf(const Lines& log) {
  std::vector<std::string> sources;
  for (const std::string& line : log) {
    if (TagOf(line) == LogTag::kSource) {
      sources.emplace_back(Trimmed(CutTag(line, LogTag::kSource)));
    }
  }
  return sources;
}

bool HoldsSource(const std::vector<std::string>& sources, std::string_view source) {
  // A "#Source:" path as the run compares it: blanks around it do not count.
  const std::string_view trimmed = Trimmed(source);
  return std::any_of(sources.begin(), sources.end(), [&](const std::string& held) {
    return SameNameIgnoringCase(Trimmed(held), trimmed);
  });
}

std::vector<std::string> OutputsOf(const LogSection& section) {
  std::vector<std::string> outputs;
  for (const std::string& line : section.lines) {
    if (TagOf(line) == LogTag::kNone && !FirstWord(line).empty()) outputs.push_back(line);
  }
  return outputs;
}

std::vector<LogSection> KeptSections(const Lines& earlier, const std::vector<std::string>& sources) {
  std::vector<LogSection> kept;
  for (LogSection& section : SectionsOf(earlier)) {
    // A source listed twice in the earlier log loses both sections on one match. Moving is fine
    // because the sections belong to this loop's temporary vector.
    if (!HoldsSource(sources, section.source)) kept.push_back(std::move(section));
  }
  return kept;
}

Lines LinesOf(const std::vector<LogSection>& sections) {
  Lines lines;
  for (const LogSection& section : sections) {
    if (!section.format_line.empty()) lines.push_back(section.format_line);
    lines.insert(lines.end(), section.lines.begin(), section.lines.end());
  }
  return lines;
}

}  // namespace eitool
