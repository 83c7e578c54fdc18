#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats/format_row.h"
#include "core/formats/handler.h"
#include "core/formats/text/bracketed_text.h"

// Text tables: an offset table (*.ofs) of 16-bit positions into a string
// block (same name, ".bin") of shifted strings, each ended by a 0 byte.
// They are exported as bracketed text (bracketed_text.h) and encoded back
// with the Cyrillic letters of Windows-1251 folded into the game's
// character range.
namespace eitool {

/// The 64 Windows-1251 letters А to я (bytes 0xC0 to 0xFF), in order.
inline constexpr std::string_view kCyrillicLetters =
    "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"
    "\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xDF"
    "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"
    "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF";

/// The largest position an offset table entry can hold.
inline constexpr std::size_t kLargestStringStart = 0xFFFF;

/// The text table's extraction variant: its text as a gettext PO file.
inline constexpr ExtractVariant kTextTableVariants[] = {
    {.CliFlag = "--text-as-po",
     .CliHelp = "Write text tables as gettext PO files (NAME.po, UTF-8) for translation "
                "editors; insert reads them back",
     .FormatsWithIt = "text tables",
     .DialogSuffix = ", as PO for translation editors",
     .TakesLanguage = true},
};
/// The table is written as a PO file (NAME.po) for translation editors.
inline constexpr const ExtractVariant& kTextAsPo = kTextTableVariants[0];

/// Exports the table whose offset table is at `path` as `WorkDir`/NAME.txt,
/// or as `WorkDir`/NAME.po in the variant kTextAsPo.
void ExtractText(ExtractContext& context, const std::string& path);

/// The text bytes of each entry as the export writes them, of the table
/// whose offset table holds `offsets` (its string block beside
/// `table_path`, ".bin"); nothing when the export would exceed its size
/// limit. Fails with Error when the block cannot be read.
std::optional<std::vector<std::string>> ExportedTexts(std::string_view offsets,
                                                      const std::string& table_path);

/// The same for the offset table at `table_path`; nothing when either file
/// cannot be read.
std::optional<std::vector<std::string>> ReadExportedTexts(const std::string& table_path);

/// Encodes the edited text file named by the section's one line into a new
/// offset table at the output path and its string block beside it (".bin"),
/// written together or not at all.
void InsertText(InsertContext& context);

/// The table's row of text tables.
inline constexpr FormatRow kTextTableRow{.LogName = "OFS",
                                         .CliName = "ofs",
                                         .FilterText = "Vantor Text",
                                         .Patterns = "*.ofs",
                                         .Kind = "text tables",
                                         .Extract = ExtractText,
                                         .Insert = InsertText,
                                         .Takes = InserterTakes::kOneLine,
                                         .Variants = kTextTableVariants};

}  // namespace eitool
