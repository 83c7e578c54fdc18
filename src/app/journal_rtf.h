#pragma once

#include <string>
#include <vector>

// The results journal saved as an RTF document.
namespace eitool::app {

/// The journal's lines (UTF-8) as an RTF document in the Windows-1251 code
/// page, one paragraph per line. Every character outside ASCII is written as
/// its Unicode value (\uN, with a surrogate pair beyond 16 bits) followed by
/// its Windows-1251 byte (\'xx), or by "?" when that code page lacks it, so
/// that readers with and without Unicode support both show the Cyrillic.
std::string JournalRtf(const std::vector<std::string>& lines);

/// Writes JournalRtf(lines) to `path`, replacing any file of that name only
/// once it is complete.
void SaveJournalRtf(const std::string& path, const std::vector<std::string>& lines);

}  // namespace eitool::app
