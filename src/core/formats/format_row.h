#pragma once

#include <string>
#include <string_view>

#include "core/formats/handler.h"

// What names one kind of game file and what it can do. Each format defines
// its own row beside its code; format_table.cpp only lists the rows.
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
  ExtractFunction Extract;
  InsertFunction Insert;
  InserterTakes Takes;
  /// The files hold TIM images that an extraction can turn into editable
  /// BMPs (--tim-as-bmp, and a second open dialog entry).
  bool HoldsTimImages;
  /// The files hold text that an extraction can give as a gettext PO file
  /// for translation editors (--text-as-po, and a dialog entry of its own).
  bool HoldsText;

  /// True when a file name matches one of the patterns (letter case aside).
  bool TakesFile(std::string_view file_name) const;
};

/// True when `file_name` ends with one of the ";"-separated "*.ext" patterns,
/// letter case aside.
bool MatchesPatterns(std::string_view patterns, std::string_view file_name);

}  // namespace eitool
