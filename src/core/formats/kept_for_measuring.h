#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/formats/text/edited_text.h"
#include "core/formats/font/font.h"

// What a check's replay has read and built, kept so that measuring the
// texts afterwards reads, parses and rebuilds nothing a second time.
namespace eitool {

/// A text table as its inserter read it.
struct KeptText {
  std::string TableName;  ///< the game file's name ("MENU.OFS")
  std::string TextPath;   ///< the edited text, resolved
  /// Each entry's text bytes as the export writes them; nothing when the
  /// game's string block could not be read.
  std::optional<std::vector<std::string>> SourceTexts;
  std::vector<EditedEntry> Entries;
  /// Why the edited text could not be read (then there are no entries).
  std::string NotRead = {};
};

/// A font as it is and as its inserter rebuilt it.
struct KeptFont {
  std::string Name;  ///< the metrics file's name, as the "#Source:" line gives it
  FontFiles Old;
  FontFiles Rebuilt;
};

struct KeptForMeasuring {
  std::vector<KeptText> Texts;
  std::vector<KeptFont> Fonts;
};

}  // namespace eitool
