#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text of one entry as a translation editor shows it: the entry's
// Windows-1251 text bytes in UTF-8, each byte that has no printable
// character written as "{xHH}" (two upper-case hexadecimal digits). The
// form is visible in every editor and survives any PO tool, and reading it
// back gives every byte value 0 to 255 as it was.
namespace eitool {

/// The PO text of an entry's text bytes: control bytes (0x00 to 0x1F),
/// 0x7F and 0x98 (no character in Windows-1251) as "{xHH}"; a "{" that
/// would start such a form is itself written "{x7B}".
std::string TextBytesToPoText(std::string_view text_bytes);

/// Appends the "{xHH}" form of one byte.
void AppendByteEscapeForm(std::string& out, unsigned char byte);

/// The byte of a "{xHH}" form (either letter case) starting at text[pos];
/// nothing when no such form starts there.
std::optional<unsigned char> EscapedByteAt(std::string_view text, std::size_t pos);

/// A character of an edited text that Windows-1251 has no byte for.
struct MissingCharacter {
  char32_t code_point = 0;
  std::string utf8;  ///< the character as it was written
};

/// The text bytes of a PO text: "{xHH}" (either letter case) gives byte HH,
/// every other character its Windows-1251 byte. Characters without one are
/// appended to `missing` and left out. `po_text` must be valid UTF-8.
std::string PoTextToTextBytes(std::string_view po_text, std::vector<MissingCharacter>& missing);

/// The Windows-1251 bytes of UTF-8 text, without any escape form (a
/// bracketed text saved as UTF-8). Same handling of missing characters.
std::string Utf8ToTextBytes(std::string_view utf8, std::vector<MissingCharacter>& missing);

/// How a message names a missing character: "\"→\" (U+2192)".
std::string DescribeMissing(const MissingCharacter& missing);

}  // namespace eitool
