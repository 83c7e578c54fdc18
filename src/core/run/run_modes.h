#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace eitool {

/// Run modes (`ProcessMode`) and the format in force during a replay (`LogFormat`).
enum : std::uint8_t {
  pmLogRun = 1,
  pmPackage = 2,
  pmText = 3,
  pmFont = 4,
  pmListRun = 5,
  pmNone = 6,
};

/// Format names by open-dialog filter entry 1 to 5 (stored from index 0).
inline constexpr std::array<std::string_view, 5> FormatNames = {"PAK", "OFS", "FNT", "", ""};
/// Run modes by the same filter entries.
inline constexpr std::array<std::uint8_t, 5> FormatModes = {pmPackage, pmText, pmFont, pmListRun,
                                                           pmLogRun};

/// Filter entries of the open dialog, numbered as the dialog numbers them.
enum class FilterEntry : int { kPackages = 1, kText = 2, kFont = 3, kListFiles = 4, kLogFiles = 5 };

inline std::string_view FormatNameOf(FilterEntry entry) {
  return FormatNames[static_cast<std::size_t>(entry) - 1];
}

inline std::uint8_t ModeOf(FilterEntry entry) {
  return FormatModes[static_cast<std::size_t>(entry) - 1];
}

}  // namespace eitool
