/*
 * Decodes and encodes UTF-8 and UTF-16, and writes text so that a message can show it.
 * DecodeUtf8At is the one judge of valid UTF-8: the validator, both UTF-16 conversions and the
 * quoting walk their text through it and advance by the size it returns. They differ in what they
 * do when it returns nothing: stop, put in a replacement character, or write the byte as an
 * escape. In the other direction, AppendUtf8 replaces what may not be encoded.
 */
#include "core/platform/utf8.h"

#include <cstdint>

#include "core/platform/text_format.h"

namespace eitool {

namespace {

constexpr bool IsSurrogate(char32_t code_point) {
  return code_point >= 0xD800 && code_point <= 0xDFFF;
}

constexpr bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length a lead byte announces and the bits it carries; 0 for a byte
// that cannot start a character.
struct Lead {
  std::size_t size;
  char32_t bits;
};

// 0xC0 and 0xC1 could start only overlong forms, and 0xF5 and up only values past U+10FFFF, so
// they get size 0 like a continuation byte. Some bad sequences still pass here and are caught by
// DecodeUtf8At once the whole value is known.
constexpr Lead LeadOf(std::uint8_t byte) {
  if (byte < 0x80) return {1, byte};
  if (byte >= 0xC2 && byte <= 0xDF) return {2, byte & 0x1Fu};
  if (byte >= 0xE0 && byte <= 0xEF) return {3, byte & 0x0Fu};
  if (byte >= 0xF0 && byte <= 0xF4) return {4, byte & 0x07u};
  return {0, 0};
}

// The smallest code point each length may carry: anything below is an
// overlong form, which would let two byte strings mean one text.
constexpr char32_t kSmallestOfSize[5] = {0, 0, 0x80, 0x800, 0x10000};

// The code point must be at most U+10FFFF and no surrogate, which holds for decoded characters and
// for the replacement character. U+1F600 leaves 0xF600 above 0x10000, whose upper bits 0x3D and
// lower ten bits 0x200 give the pair D83D DE00.
void AppendUtf16(std::u16string& out, char32_t code_point) {
  if (code_point < 0x10000) {
    out += static_cast<char16_t>(code_point);
    return;
  }
  const char32_t above = code_point - 0x10000;
  out += static_cast<char16_t>(0xD800 + (above >> 10));
  out += static_cast<char16_t>(0xDC00 + (above & 0x3FF));
}

}  // namespace

void AppendUtf8(std::string& out, char32_t code_point) {
  // Replacing first means that the branches below see only values UTF-8 can carry; Utf16ToUtf8
  // relies on it for unpaired surrogates.
  if (IsSurrogate(code_point) || code_point > 0x10FFFF) code_point = kReplacementCharacter;
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

std::size_t Utf8SequenceSize(unsigned char lead) { return LeadOf(lead).size; }

std::optional<Utf8Char> DecodeUtf8At(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return std::nullopt;
  const Lead lead = LeadOf(static_cast<std::uint8_t>(text[pos]));
  // The subtraction cannot wrap, as pos is below the size by now. The check also keeps the loop
  // below from reading past the end of a cut-off sequence.
  if (lead.size == 0 || lead.size > text.size() - pos) return std::nullopt;
  char32_t code_point = lead.bits;
  for (std::size_t i = 1; i < lead.size; ++i) {
    const auto byte = static_cast<std::uint8_t>(text[pos + i]);
    if (!IsContinuation(byte)) return std::nullopt;
    // Each continuation byte adds six bits: E2 82 AC starts with 0x2, becomes 0x82 and ends as
    // 0x20AC.
    code_point = (code_point << 6) | (byte & 0x3Fu);
  }
  // These forms have well-formed lead and continuation bytes, so only the value shows them: E0 80
  // 80 gives 0, below the 0x800 of its length, ED A0 80 gives the surrogate 0xD800, and F4 90 80
  // 80 gives 0x110000.
  if (code_point < kSmallestOfSize[lead.size] || IsSurrogate(code_point) || code_point > 0x10FFFF) {
    return std::nullopt;
  }
  return Utf8Char{code_point, lead.size};
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::optional<Utf8Char> next = DecodeUtf8At(text, pos);
    if (!next) return false;
    pos += next->size;
  }
  return true;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // One reservation is enough: a character of up to three bytes takes one unit, and one of four
  // bytes takes two.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::optional<Utf8Char> next = DecodeUtf8At(text, pos);
    if (!next) return std::nullopt;
    AppendUtf16(out, next->code_point);
    pos += next->size;
  }
  return out;
}

std::u16string Utf8ToUtf16Lossy(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::optional<Utf8Char> next = DecodeUtf8At(text, pos);
    AppendUtf16(out, next ? next->code_point : kReplacementCharacter);
    // After a bad byte only that byte is skipped, so decoding resumes at the next valid character.
    // A text ending in the cut-off E2 82 shows two replacement characters.
    pos += next ? next->size : 1;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool pairs =
        high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    if (pairs) {
      // Undoes the split in AppendUtf16: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is
      // 0x1F600.
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                          (static_cast<char32_t>(text[i + 1]) - 0xDC00));
      // The low half is used up here; without this step it would be read again as an unpaired
      // surrogate.
      ++i;
    } else {
      AppendUtf8(out, unit);  // an unpaired surrogate is replaced there
    }
  }
  return out;
}

namespace {

void AppendByteEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  AppendHex(out, byte, 2);
}

void AppendCodePointEscape(std::string& out, char32_t code_point) {
  out += "\\u";
  AppendHex(out, code_point, 4);
}

bool IsC0Control(char32_t c) { return c < 0x20 || c == 0x7F; }

// C1 controls (a terminal may take U+009B as the start of a command) and
// the characters that reorder or hide text around them.
bool IsHiddenFormatting(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

// The result is for reading, not for parsing back: a backslash in the text is not doubled, so a
// typed \x0A looks the same as an escaped line feed.
std::string QuotedForMessage(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::optional<Utf8Char> c = DecodeUtf8At(text, pos);
    if (!c) {
      AppendByteEscape(out, static_cast<unsigned char>(text[pos]));
      ++pos;
      continue;
    }
    if (IsC0Control(c->code_point)) {
      AppendByteEscape(out, static_cast<unsigned char>(c->code_point));
    } else if (IsHiddenFormatting(c->code_point)) {
      AppendCodePointEscape(out, c->code_point);
    } else {
      out.append(text.substr(pos, c->size));
    }
    pos += c->size;
  }
  return out;
}

std::string NameOfCharacter(char32_t code_point) {
  switch (code_point) {
    case U'\n':
      return "a line break (\\n)";
    case U'\r':
      return "a line break (\\r)";
    case U'\t':
      return "a tab (\\t)";
    case U' ':
      return "a space";
    case 0xA0:
      return "U+00A0 no-break space";
    case 0xAD:
      return "U+00AD soft hyphen";
    default:
      break;
  }
  // A surrogate or a value past U+10FFFF is named as the replacement character, because AppendUtf8
  // swaps it before the quoting sees it.
  std::string utf8;
  AppendUtf8(utf8, code_point);
  return QuotedForMessage(utf8);
}

}  // namespace eitool
