#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// UTF-8 is the text of every file name, journal line and PO file; UTF-16 is
// what the Windows calls take. Every conversion between code points, UTF-8
// and UTF-16 lives here, so that both front ends and the core agree on what
// counts as valid.
namespace eitool {

/// The replacement character shown for what cannot be decoded.
inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

/// Appends the UTF-8 form of a code point. A surrogate or a value past
/// U+10FFFF is appended as U+FFFD.
void AppendUtf8(std::string& out, char32_t code_point);

/// The number of bytes of the character that `lead` starts, as its high
/// bits announce it (1 to 4); 0 for a byte that starts no character: a
/// continuation byte, or one no valid UTF-8 holds (0xC0, 0xC1, 0xF5 up).
std::size_t Utf8SequenceSize(unsigned char lead);

/// One decoded character and the number of bytes it took.
struct Utf8Char {
  char32_t code_point;
  std::size_t size;
};

/// The character that starts at text[pos]; nothing when the bytes there are
/// not valid UTF-8 (a stray continuation byte, a cut-off sequence, an
/// overlong form, a surrogate, a value past U+10FFFF) or pos is at the end.
std::optional<Utf8Char> DecodeUtf8At(std::string_view text, std::size_t pos);

/// Whether every byte of the text belongs to a valid UTF-8 character.
bool IsValidUtf8(std::string_view text);

/// UTF-8 as UTF-16; nothing when the text is not valid UTF-8.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);

/// UTF-8 as UTF-16, each byte that starts no valid character shown as
/// U+FFFD, so that a hostile name still shows as something.
std::u16string Utf8ToUtf16Lossy(std::string_view text);

/// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

/// Text from a user's file as a message shows it: the same text, but with
/// every character a terminal or editor would act on or hide written out.
/// A control character (U+0000 to U+001F, U+007F) shows as "\xHH", a C1
/// control or a character that turns or marks the direction of text as
/// "\uXXXX", and a byte that is no UTF-8 as "\xHH". Printable text, a
/// path's backslashes among it, is left as it is.
std::string QuotedForMessage(std::string_view text);

/// One character as a message names it: itself when it shows, else in
/// words ("a line break (\n)", "U+00A0 no-break space") or, for other
/// hidden characters, as QuotedForMessage writes it.
std::string NameOfCharacter(char32_t code_point);

}  // namespace eitool
