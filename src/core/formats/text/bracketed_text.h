#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats/handler.h"
#include "core/platform/reporter.h"

// The bracketed text file, the form a text table is exported in: each entry
// is a header line "[0000000C]" (its number in upper-case hexadecimal, at
// least 8 digits), its text, and the end line "[########]", every line ended
// by CR LF. Its writer and its reader both live here.
namespace eitool {

/// The header line of entry k: "[" + 8 upper-case hex digits + "]".
std::string EntryHeaderLine(std::size_t k);

/// Entry k's id, its header line without the brackets ("0000000C"): what
/// a PO file's msgctxt holds.
std::string EntryId(std::size_t k);

/// The entry an id names: hexadecimal digits of either letter case, at most
/// 16 of them; nothing for anything else.
std::optional<std::size_t> ParseEntryId(std::string_view digits);

/// The line that ends every entry of the text file.
inline constexpr std::string_view kEntryEndLine = "[########]";

/// A message about entry k of an edited text, placed at its line:
/// "MENU.po:57: entry 0000000C: " + `what`.
std::string EntryNote(std::string_view text_name, std::size_t line, std::size_t k,
                      std::string_view what);

// ---- Writing ------------------------------------------------------------------

/// The bytes entry k takes in the text file when its text has `text_size` bytes.
std::uint64_t BracketedEntrySize(std::size_t k, std::uint64_t text_size);

/// The most bytes an entry takes besides its text: its header line of the
/// largest entry number, its end line and their line ends.
inline constexpr std::uint64_t kLongestBracketedEntryFrame = 18 + 2 + 2 + kEntryEndLine.size() + 2;

/// The writer copies an entry's text in blocks of this many bytes: each text
/// handed to it must have this many bytes less one that may be read past
/// its end.
inline constexpr std::size_t kEntryTextSlack = 16;

/// Writes the text file to `output` entry by entry, a piece of about 1 MiB
/// at a time. Run for every entry of tables of a million: its buffer is
/// allocated once, and each entry is copied into it once.
class BracketedTextWriter {
 public:
  explicit BracketedTextWriter(ExtractOutput& output) : output_(output) {}

  /// Appends entry k with its text bytes (see kEntryTextSlack).
  void AppendEntry(std::size_t k, std::string_view text);
  /// Hands what is gathered on to the output; called once at the end.
  void Flush();

 private:
  char* Room(std::size_t count);

  ExtractOutput& output_;
  std::string buffer_;
  std::size_t used_ = 0;
};

// ---- Reading ------------------------------------------------------------------

/// One entry of a bracketed text as read, in file order.
struct BracketedEntry {
  std::string text;  ///< its text bytes (Windows-1251)
  std::size_t line;  ///< its header line (from 1)
};

/// A bracketed text read whole. The messages start with the file's name and,
/// where there is one, its line.
struct BracketedText {
  std::vector<BracketedEntry> entries;
  std::vector<std::string> errors;    ///< problems that refuse the text
  std::vector<std::string> warnings;  ///< problems reported as the work goes on
  /// A block lost its end line: entries were joined or left out.
  bool blocks_broken = false;
  /// The header lines' ids run 0, 1, 2... as the export wrote them.
  bool ids_run = true;
  /// Without any entry: why that probably is (empty otherwise).
  std::string no_entry_cause;
};

/// Reads a bracketed text (Windows-1251, or UTF-8 when an editor saved it
/// so) named `text_name`. `progress`, when given, has its per-file bar
/// stepped. Never throws.
BracketedText ReadBracketedText(std::string_view raw, std::string_view text_name,
                                Reporter* progress);

}  // namespace eitool
