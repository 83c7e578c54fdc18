#include "core/formats/format_table.h"

#include <array>

#include "core/formats/font/font.h"
#include "core/formats/package/package.h"
#include "core/formats/text/text_table.h"
#include "core/platform/paths.h"

namespace eitool {

namespace {

// One row per format, in the open dialog's order; the array takes its size
// from the rows.
constexpr auto kFormats = std::to_array<FormatRow>({
    kPackageRow,
    kTextTableRow,
    kFontRow,
});

}  // namespace

bool MatchesPatterns(std::string_view patterns, std::string_view file_name) {
  const std::string name = ToLowerAscii(file_name);
  while (!patterns.empty()) {
    const std::size_t end = patterns.find(';');
    std::string_view pattern = patterns.substr(0, end);
    patterns = end == std::string_view::npos ? std::string_view() : patterns.substr(end + 1);
    if (pattern.starts_with('*')) pattern.remove_prefix(1);
    // As a dialog's pattern matches: "*.mtd" takes any name ending in ".mtd".
    if (!pattern.empty() && std::string_view(name).ends_with(ToLowerAscii(pattern))) return true;
  }
  return false;
}

bool FormatRow::TakesFile(std::string_view file_name) const {
  return MatchesPatterns(Patterns, file_name);
}

std::span<const FormatRow> Formats() { return kFormats; }

const FormatRow* FormatByLogName(std::string_view name) {
  for (const FormatRow& row : kFormats) {
    if (row.LogName == name) return &row;
  }
  return nullptr;
}

const FormatRow* FormatByCliName(std::string_view name) {
  for (const FormatRow& row : kFormats) {
    if (row.CliName == name) return &row;
  }
  return nullptr;
}

}  // namespace eitool
