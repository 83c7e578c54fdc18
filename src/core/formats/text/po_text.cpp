/*
 * Converts entry text between Windows-1251 bytes and UTF-8. Going out, runs of printable bytes are
 * converted together and the bytes between them become "{xHH}" forms. Coming back, one loop serves
 * both readers, and a flag decides whether those forms are honoured. EscapedByteAt is the single
 * test for a form in both directions, which is what keeps the round trip exact.
 */
#include "core/formats/text/po_text.h"

#include <cstdint>
#include <optional>

#include "core/platform/codepage.h"
#include "core/platform/text_format.h"
#include "core/platform/utf8.h"

namespace eitool {

namespace {

// Bytes no editor shows as a character: controls, DEL and the one byte
// that Windows-1251 leaves undefined.
constexpr bool HasNoPrintableCharacter(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F || byte == 0x98;
}

std::string ToTextBytes(std::string_view utf8, bool read_escapes,
                        std::vector<MissingCharacter>& missing) {
  std::string bytes;
  bytes.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    if (read_escapes) {
      // Tried before the character is decoded, since a form is plain ASCII and would otherwise be
      // stored as five separate characters.
      if (const std::optional<unsigned char> escaped = EscapedByteAt(utf8, pos)) {
        bytes += static_cast<char>(*escaped);
        pos += 5;
        continue;
      }
    }
    const std::optional<Utf8Char> c = DecodeUtf8At(utf8, pos);
    if (!c) {  // the callers check the text first; never stall on a bad byte
      // U+FFFD marks a byte that does not decode, with the raw byte kept beside it. Moving on by
      // one byte lets the loop resume at the next character.
      missing.push_back({0xFFFD, std::string(utf8.substr(pos, 1))});
      ++pos;
      continue;
    }
    if (const std::optional<std::uint8_t> byte = Cp1251ByteOf(c->code_point)) {
      bytes += static_cast<char>(*byte);
    } else {
      missing.push_back({c->code_point, std::string(utf8.substr(pos, c->size))});
    }
    pos += c->size;
  }
  return bytes;
}

}  // namespace

std::optional<unsigned char> EscapedByteAt(std::string_view text, std::size_t pos) {
  // The first test keeps the unsigned subtraction from wrapping when pos lies past the end.
  if (pos > text.size() || text.size() - pos < 5 || text[pos] != '{' || text[pos + 1] != 'x' ||
      text[pos + 4] != '}') {
    return std::nullopt;
  }
  const int high = HexDigitValue(text[pos + 2]);
  const int low = HexDigitValue(text[pos + 3]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<unsigned char>(high * 16 + low);
}

void AppendByteEscapeForm(std::string& out, unsigned char byte) {
  out += "{x";
  AppendHex(out, byte, 2);
  out += '}';
}

std::string TextBytesToPoText(std::string_view text_bytes) {
  std::string out;
  std::size_t plain_from = 0;
  const auto flush_plain = [&](std::size_t to) {
    out += Cp1251ToUtf8(text_bytes.substr(plain_from, to - plain_from));
  };
  for (std::size_t pos = 0; pos < text_bytes.size(); ++pos) {
    const auto byte = static_cast<unsigned char>(text_bytes[pos]);
    // A "{" is escaped only where it would read back as a form: the bytes "{x41}" become
    // "{x7B}x41}", which reads back as "{" and then the plain "x41}".
    if (!HasNoPrintableCharacter(byte) && !EscapedByteAt(text_bytes, pos)) continue;
    flush_plain(pos);
    AppendByteEscapeForm(out, byte);
    plain_from = pos + 1;
  }
  flush_plain(text_bytes.size());
  return out;
}

std::string PoTextToTextBytes(std::string_view po_text, std::vector<MissingCharacter>& missing) {
  return ToTextBytes(po_text, true, missing);
}

std::string Utf8ToTextBytes(std::string_view utf8, std::vector<MissingCharacter>& missing) {
  return ToTextBytes(utf8, false, missing);
}

std::string DescribeMissing(const MissingCharacter& missing) {
  return "\"" + QuotedForMessage(missing.utf8) + "\" (U+" + Hex(missing.code_point, 4) + ")";
}

}  // namespace eitool
