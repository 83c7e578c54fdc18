#pragma once

#include <span>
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

/// A form an extraction of a format can take besides its plain one (its
/// TIM images as editable BMPs, its text as a PO file), as the command line
/// and the open dialog offer it. An extraction takes at most one
/// (ExtractOptions::Variant); its extractor tells which by its address.
struct ExtractVariant {
  std::string_view CliFlag;  ///< the command line's flag ("--tim-as-bmp"); formats may share one
  std::string_view CliHelp;  ///< the flag's help
  /// How the flag's usage error names the formats that have it
  /// ("formats that hold TIM images").
  std::string_view FormatsWithIt;
  /// Appended to the row's FilterText for the variant's own open dialog
  /// entry, which takes the row's patterns (", TIM images as BMP").
  std::string_view DialogSuffix;
  /// Its files name a language, which the command line's --language sets.
  bool TakesLanguage = false;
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
  /// The forms its extraction can take besides the plain one, in the order
  /// the command line's help and the open dialog show them.
  std::span<const ExtractVariant> Variants = {};

  /// True when a file name matches one of the patterns (letter case aside).
  bool TakesFile(std::string_view file_name) const;
};

/// True when `file_name` ends with one of the ";"-separated "*.ext" patterns,
/// letter case aside.
bool MatchesPatterns(std::string_view patterns, std::string_view file_name);

}  // namespace eitool
