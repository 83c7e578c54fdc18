#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/formats/handler.h"

// The table of formats: one row per kind of game file, holding everything
// that names it. The run, the replay, the window's dialog and drop rules and
// the command line all read it, so a new format is its own pair of files
// plus one row here.
namespace eitool {

/// How much of a log section an inserter takes.
enum class InserterTakes {
  kSection,  ///< every line up to the next tag line
  kOneLine,  ///< exactly the line after "#Source:"
};

using ExtractFunction = void (*)(ExtractContext& context, const std::string& path);
using InsertFunction = void (*)(InsertContext& context);

/// One kind of game file.
struct FormatRow {
  std::string_view LogName;     ///< after "#Format: " in a project log ("PAK")
  std::string_view CliName;     ///< the command line's --format value ("pak")
  std::string_view FilterText;  ///< the open dialog's entry text ("Vantor Packages")
  std::string_view Patterns;    ///< the entry's patterns, ";"-separated ("*.mtd;*.mad")
  std::string_view Kind;        ///< how a message names such files ("image packages")
  /// The text of a second dialog entry that extracts the TIM images inside
  /// as editable BMPs; empty for a format without images.
  std::string_view TimAsBmpText;
  /// The text of a dialog entry that extracts the text as a gettext PO file
  /// for translation editors; empty for a format without text.
  std::string_view TextAsPoText;
  ExtractFunction Extract;
  InsertFunction Insert;
  InserterTakes Takes;

  /// True when a file name matches one of the patterns (letter case aside).
  bool TakesFile(std::string_view file_name) const;
};

/// Every format, in the open dialog's order.
std::span<const FormatRow> Formats();

/// The row whose log name is `name` exactly (letter case counts), or null.
const FormatRow* FormatByLogName(std::string_view name);

/// The row whose command-line name is `name`, or null.
const FormatRow* FormatByCliName(std::string_view name);

/// True when `file_name` ends with one of the ";"-separated "*.ext" patterns,
/// letter case aside.
bool MatchesPatterns(std::string_view patterns, std::string_view file_name);

}  // namespace eitool
