#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading a gettext PO file as translation editors save it: any header,
// any line wrapping, comments between messages, C-style escapes in
// strings, read as gettext reads them. Obsolete messages ("#~") are read
// for their syntax and then left out, their flags with them.
namespace eitool {

/// One message of a PO file, its strings unescaped (UTF-8).
struct PoMessage {
  std::optional<std::string> context;  ///< msgctxt, when present
  std::string id;                      ///< msgid
  std::string translation;             ///< msgstr (msgstr[0] of a plural message)
  bool fuzzy = false;                  ///< flagged "#, fuzzy"
  bool plural = false;                 ///< has msgid_plural
  std::size_t line = 0;                ///< where the message starts (its msgctxt or msgid), from 1
  std::size_t id_line = 0;             ///< the line of its msgid keyword
  std::size_t translation_line = 0;    ///< the line of its msgstr keyword
};

/// The messages of a PO file, in file order, its header left out.
struct PoCatalog {
  std::vector<PoMessage> messages;
  std::size_t header_line = 0;  ///< 0 when the file has no header
};

/// Reads the PO text `text` of the file `name` (named in messages). Fails
/// with an Error "NAME:LINE: ..." at the first line that breaks the PO
/// syntax or that msgfmt refuses, at bytes that are not UTF-8, at a header
/// that declares another character set, and at escapes that msgfmt reads
/// other than they look (a 0 byte, \x with more than two digits, octal
/// past \377).
PoCatalog ReadPo(std::string_view text, std::string_view name);

}  // namespace eitool
