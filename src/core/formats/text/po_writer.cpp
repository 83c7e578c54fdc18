#include "core/formats/text/po_writer.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/formats/text/po_text.h"
#include "core/formats/text/printf_conversions.h"
#include "core/platform/utf8.h"

namespace eitool {

namespace {

// gettext's tools keep lines within 79 columns.
constexpr std::size_t kPageWidth = 79;

// One character of a PO string as written: its bytes (escaped when needed)
// and the columns it takes.
struct Piece {
  std::string_view bytes;
  std::size_t columns;
  bool blank;
};

std::vector<Piece> Pieces(std::string_view text) {
  std::vector<Piece> pieces;
  for (std::size_t pos = 0; pos < text.size();) {
    const char c = text[pos];
    if (c == '"') {
      pieces.push_back({"\\\"", 2, false});
      ++pos;
    } else if (c == '\\') {
      pieces.push_back({"\\\\", 2, false});
      ++pos;
    } else {
      // The text is valid UTF-8 (a PO text); a stray byte would go on its own.
      const std::size_t size =
          std::clamp<std::size_t>(Utf8SequenceSize(static_cast<unsigned char>(c)), 1,
                                  text.size() - pos);
      pieces.push_back({text.substr(pos, size), 1, c == ' '});
      pos += size;
    }
  }
  return pieces;
}

// A file name on one line: a name may hold any byte but "/" on some
// systems, and a line break would end the line.
std::string OneLine(std::string_view name) {
  std::string line(name);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  }
  return line;
}

// A file name as a comment can hold it: the PO file is UTF-8 throughout,
// so each byte of a name that is not UTF-8 (a name from a system with
// another code page) is shown in the "{xHH}" form of the texts.
std::string CommentName(std::string_view name) {
  const std::string line = OneLine(name);
  std::string out;
  for (std::size_t pos = 0; pos < line.size();) {
    if (const std::optional<Utf8Char> c = DecodeUtf8At(line, pos)) {
      out += line.substr(pos, c->size);
      pos += c->size;
    } else {
      AppendByteEscapeForm(out, static_cast<unsigned char>(line[pos++]));
    }
  }
  return out;
}

// A header field as a PO string's contents: quotes and backslashes escaped,
// and each byte that is not UTF-8 as a three-digit octal escape, so the
// file stays UTF-8 while the field keeps the name's exact bytes (three
// digits, so that no digit after one can join it).
std::string HeaderFieldString(std::string_view field) {
  std::string out;
  for (std::size_t pos = 0; pos < field.size();) {
    if (const std::optional<Utf8Char> c = DecodeUtf8At(field, pos)) {
      const std::string_view character = field.substr(pos, c->size);
      out += character == "\"" ? "\\\"" : character == "\\" ? "\\\\" : character;
      pos += c->size;
    } else {
      const auto byte = static_cast<unsigned char>(field[pos++]);
      out += '\\';
      out += static_cast<char>('0' + (byte >> 6));
      out += static_cast<char>('0' + ((byte >> 3) & 7));
      out += static_cast<char>('0' + (byte & 7));
    }
  }
  return out;
}

void AppendQuoted(std::string& out, const std::vector<Piece>& pieces, std::size_t from,
                  std::size_t to) {
  out += '"';
  for (std::size_t i = from; i < to; ++i) out += pieces[i].bytes;
  out += "\"\n";
}

}  // namespace

void AppendPoString(std::string& out, std::string_view keyword, std::string_view text) {
  const std::vector<Piece> pieces = Pieces(text);
  std::size_t columns = 0;
  for (const Piece& piece : pieces) columns += piece.columns;
  out += keyword;
  out += ' ';
  if (keyword.size() + 1 + columns + 2 <= kPageWidth) {
    AppendQuoted(out, pieces, 0, pieces.size());
    return;
  }
  // As msgcat does: an empty first line, then lines that end after a blank
  // where one fits, else as full as the width allows.
  out += "\"\"\n";
  std::size_t start = 0;
  while (start < pieces.size()) {
    std::size_t end = start;
    std::size_t used = 2;  // the quotes
    std::size_t after_blank = start;
    while (end < pieces.size() && (end == start || used + pieces[end].columns <= kPageWidth)) {
      used += pieces[end].columns;
      if (pieces[end].blank) after_blank = end + 1;
      ++end;
    }
    if (end < pieces.size() && after_blank > start) end = after_blank;
    AppendQuoted(out, pieces, start, end);
    start = end;
  }
}

void AppendPoHeader(std::string& out, std::string_view table_name, std::string_view generator,
                    std::string_view language) {
  out += "# ";
  out += CommentName(table_name);
  out += ": its texts for a translation editor, written by ";
  out += generator;
  out += ".\n# Translate msgstr; an empty or fuzzy msgstr keeps the source text.\n";
  out += "# {xHH} stands for the byte HH, which has no printable character.\n";
  out += "msgid \"\"\nmsgstr \"\"\n";
  const std::string fields[] = {
      "Project-Id-Version: " + OneLine(table_name),
      "PO-Revision-Date: 1970-01-01 00:00+0000",
      "Last-Translator: ",
      "Language-Team: ",
      "Language: " + OneLine(language),
      "MIME-Version: 1.0",
      "Content-Type: text/plain; charset=UTF-8",
      "Content-Transfer-Encoding: 8bit",
      "X-Generator: " + std::string(generator),
  };
  for (const std::string& field : fields) {
    out += '"';
    out += HeaderFieldString(field);
    out += "\\n\"\n";
  }
}

void AppendPoMessage(std::string& out, std::string_view table_name, std::size_t number,
                     std::string_view id, std::string_view text_bytes) {
  out += "\n#: ";
  out += CommentName(table_name);
  out += ':';
  out += std::to_string(number);
  out += '\n';
  // msgfmt --check and translation editors then hold the translation's
  // conversions against the source's.
  if (IsPrintfFormat(text_bytes)) out += "#, c-format\n";
  AppendPoString(out, "msgctxt", id);
  AppendPoString(out, "msgid", TextBytesToPoText(text_bytes));
  out += "msgstr \"\"\n";
}

}  // namespace eitool
