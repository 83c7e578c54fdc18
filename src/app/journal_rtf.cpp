#include "app/journal_rtf.h"

#include <array>
#include <cstdint>
#include <map>

#include "core/platform/codepage.h"
#include "core/platform/output_file.h"
#include "core/platform/text_format.h"

namespace eitool::app {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The next code point of UTF-8 text; a malformed sequence gives one
// replacement character per byte, so that nothing can stop the journal.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    code = lead & 0x07;
  } else {
    return kReplacement;
  }
  // `at` is already past the lead byte, so a sequence that is cut off or broken uses up that byte
  // alone and decoding resumes at the next one.
  if (text.size() - at < static_cast<std::size_t>(extra)) return kReplacement;
  for (int i = 0; i < extra; ++i) {
    const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
    if ((next & 0xC0) != 0x80) return kReplacement;
    code = (code << 6) | (next & 0x3F);
  }
  at += static_cast<std::size_t>(extra);
  // Indexed by the count of extra bytes, this rejects overlong forms: C1 81 decodes to 0x41, below
  // the 0x80 that two bytes must reach.
  static constexpr std::array<char32_t, 4> kSmallest = {0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[static_cast<std::size_t>(extra)] || code > 0x10FFFF ||
      (code >= 0xD800 && code <= 0xDFFF)) {
    return kReplacement;
  }
  return code;
}

// Unicode to Windows-1251 for the upper half of the code page, derived from
// the core's own table so that both directions always agree.
const std::map<char32_t, unsigned char>& Cp1251Bytes() {
  static const std::map<char32_t, unsigned char> bytes = [] {
    std::map<char32_t, unsigned char> table;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      const std::string utf8 = Cp1251ToUtf8(std::string(1, static_cast<char>(byte)));
      std::size_t at = 0;
      const char32_t code = utf8.empty() ? kReplacement : NextCodePoint(utf8, at);
      // A byte enters the table only if it decodes to exactly one valid code point.
      if (at == utf8.size() && code != kReplacement) {
        table.emplace(code, static_cast<unsigned char>(byte));
      }
    }
    return table;
  }();
  return bytes;
}

// \uN takes a signed 16-bit value; \uc1 says one fallback byte follows.
void AppendUnicodeUnit(std::string& rtf, char16_t unit, const char* fallback) {
  rtf += "\\u" + std::to_string(static_cast<std::int16_t>(unit));
  rtf += fallback;
}

void AppendNonAscii(std::string& rtf, char32_t code) {
  if (code > 0xFFFF) {
    const char32_t offset = code - 0x10000;
    AppendUnicodeUnit(rtf, static_cast<char16_t>(0xD800 + (offset >> 10)), "?");
    AppendUnicodeUnit(rtf, static_cast<char16_t>(0xDC00 + (offset & 0x3FF)), "?");
    return;
  }
  const auto& cp1251 = Cp1251Bytes();
  const auto found = cp1251.find(code);
  if (found == cp1251.end()) {
    AppendUnicodeUnit(rtf, static_cast<char16_t>(code), "?");
    return;
  }
  const std::string escape = "\\'" + Hex(found->second, 2, HexCase::kLower);
  AppendUnicodeUnit(rtf, static_cast<char16_t>(code), escape.c_str());
}

void AppendEscaped(std::string& rtf, std::string_view line) {
  // NextCodePoint moves `at` by at least one byte, so the loop ends even on malformed text.
  for (std::size_t at = 0; at < line.size();) {
    const char32_t code = NextCodePoint(line, at);
    if (code == U'\\' || code == U'{' || code == U'}') {
      rtf += '\\';
      rtf += static_cast<char>(code);
    } else if (code == U'\t') {
      // The space ends the control word; without it a following letter would join its name.
      rtf += "\\tab ";
    } else if (code < 0x20 || code == 0x7F) {
      continue;  // other control characters have no place in a paragraph
    } else if (code < 0x80) {
      rtf += static_cast<char>(code);
    } else {
      AppendNonAscii(rtf, code);
    }
  }
}

}  // namespace

std::string JournalRtf(const std::vector<std::string>& lines) {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049"
      "{\\fonttbl{\\f0\\fswiss\\fcharset204 MS Sans Serif;}}\r\n"
      "\\viewkind4\\uc1\\pard\\f0\\fs16 ";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Written between lines, so no empty paragraph follows the last one.
    if (i > 0) rtf += "\\par\r\n";
    AppendEscaped(rtf, lines[i]);
  }
  rtf += "\r\n}\r\n";
  return rtf;
}

void SaveJournalRtf(const std::string& path, const std::vector<std::string>& lines) {
  WriteWholeFile(path, JournalRtf(lines));
}

}  // namespace eitool::app
