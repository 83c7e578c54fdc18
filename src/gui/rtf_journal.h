#pragma once

#include <QStringList>
#include <string>

// The results journal saved as an RTF document.
namespace eitool::gui {

/// The journal's lines as an RTF document in the Windows-1251 code page,
/// one paragraph per line. Every character outside ASCII is written as its
/// Unicode value (\uN) followed by its Windows-1251 byte (\'xx), or by "?"
/// when that code page lacks it, so that readers with and without Unicode
/// support both show the Cyrillic.
std::string JournalRtf(const QStringList& lines);

/// Writes JournalRtf(lines) to `path` (in the system's encoding for file
/// names), replacing any file of that name only once it is complete.
void SaveJournalRtf(const std::string& path, const QStringList& lines);

}  // namespace eitool::gui
