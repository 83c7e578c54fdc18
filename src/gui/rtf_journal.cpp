#include "gui/rtf_journal.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <cstdio>

#include "core/platform/codepage.h"
#include "core/platform/output_file.h"

namespace eitool::gui {

namespace {

// Unicode to Windows-1251 for the upper half of the code page, derived from
// the core's own table so that both directions always agree.
const QHash<char16_t, unsigned char>& Cp1251Bytes() {
  static const QHash<char16_t, unsigned char> bytes = [] {
    QHash<char16_t, unsigned char> table;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      const std::string utf8 = Cp1251ToUtf8(std::string(1, static_cast<char>(byte)));
      const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
      if (text.size() == 1 && text[0] != QChar::ReplacementCharacter) {
        table.insert(text[0].unicode(), static_cast<unsigned char>(byte));
      }
    }
    return table;
  }();
  return bytes;
}

void AppendEscaped(std::string& rtf, const QString& line) {
  const QHash<char16_t, unsigned char>& cp1251 = Cp1251Bytes();
  for (const QChar c : line) {
    const char16_t unit = c.unicode();
    if (unit == u'\\' || unit == u'{' || unit == u'}') {
      rtf += '\\';
      rtf += static_cast<char>(unit);
    } else if (unit == u'\t') {
      rtf += "\\tab ";
    } else if (unit < 0x20 || unit == 0x7F) {
      continue;  // other control characters have no place in a paragraph
    } else if (unit < 0x80) {
      rtf += static_cast<char>(unit);
    } else {
      // \uN takes a signed 16-bit value; \uc1 says one fallback byte follows.
      rtf += "\\u" + std::to_string(static_cast<std::int16_t>(unit));
      const auto found = cp1251.constFind(unit);
      if (found == cp1251.cend()) {
        rtf += '?';
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\'%02x", static_cast<unsigned>(found.value()));
        rtf += hex;
      }
    }
  }
}

}  // namespace

std::string JournalRtf(const QStringList& lines) {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049"
      "{\\fonttbl{\\f0\\fswiss\\fcharset204 MS Sans Serif;}}\r\n"
      "\\viewkind4\\uc1\\pard\\f0\\fs16 ";
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) rtf += "\\par\r\n";
    AppendEscaped(rtf, lines[i]);
  }
  rtf += "\r\n}\r\n";
  return rtf;
}

void SaveJournalRtf(const std::string& path, const QStringList& lines) {
  const std::string rtf = JournalRtf(lines);
  OutputFile output = OutputFile::Create(path);
  output.Stream().Write(rtf.data(), rtf.size());
  output.Commit();
}

}  // namespace eitool::gui
