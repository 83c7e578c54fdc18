#include "core/formats/text/po_reader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "core/platform/error.h"
#include "core/platform/text_format.h"
#include "core/platform/utf8.h"

// The reader follows gettext's own reading: the same tokens (keywords,
// strings and comments, several to a line if need be), the same escapes,
// comments only between messages, and obsolete ("#~") and previous ("#|")
// lines parsed like the rest and then set aside. Where gettext reads a
// file differently from what its writer most likely meant, the file is
// refused with the line rather than read either way.
namespace eitool {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Which string the continuation lines ("...") add to.
enum class Field { kNone, kContext, kId, kPlural, kTranslation, kOtherTranslation, kPrevious };

// What a "#~" or "#|" at the start of a line makes of its tokens.
struct LineMarks {
  bool obsolete = false;
  bool previous = false;
};

// Blanks between tokens, as gettext counts them.
constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

constexpr bool IsKeywordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}

std::string UpperAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return text;
}

// gettext's reading of a flags line: flags apart by commas or blanks. Each
// such line decides anew whether its message is fuzzy.
bool FlagsHoldFuzzy(std::string_view flags) {
  constexpr std::string_view kSeparators = ", \t\r\f\v";
  while (!flags.empty()) {
    const std::size_t start = flags.find_first_not_of(kSeparators);
    if (start == std::string_view::npos) break;
    flags.remove_prefix(start);
    const std::size_t end = flags.find_first_of(kSeparators);
    if (flags.substr(0, end) == "fuzzy") return true;
    if (end == std::string_view::npos) break;
    flags.remove_prefix(end);
  }
  return false;
}

class PoParser {
 public:
  explicit PoParser(std::string_view name) : name_(name) {}

  PoCatalog Parse(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    text_ = text;
    std::size_t line_number = 0;
    while (!text.empty()) {
      ++line_number;
      const std::size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      line_ = line_number;
      ReadLine(line);
    }
    RequireString();
    Finish();
    if (previous_started_)
      FailAt(previous_line_, "previous-source lines (#|) that no message follows");
    return std::move(catalog_);
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const { FailAt(line_, what); }

  [[noreturn]] void FailAt(std::size_t line, const std::string& what) const {
    throw Error(std::string(name_) + ":" + std::to_string(line) + ": " + what);
  }

  void ReadLine(std::string_view line) {
    if (!IsValidUtf8(line)) Fail("the line is not UTF-8 text: save the file as UTF-8");
    if (line.find('\0') != std::string_view::npos) {
      Fail("the line holds a 0 byte, which gettext takes for the end of the string");
    }
    LineMarks marks;
    std::size_t i = 0;
    while (i < line.size()) {
      const char c = line[i];
      if (IsBlank(c)) {
        ++i;
      } else if (c == '#' && line.substr(i).starts_with("#~")) {
        marks.obsolete = true;
        i += 2;
        if (line.substr(i).starts_with('|')) {
          marks.previous = true;
          ++i;
        }
      } else if (c == '#' && line.substr(i).starts_with("#|")) {
        marks.previous = true;
        i += 2;
      } else if (c == '#') {
        ReadComment(line.substr(i));
        return;
      } else if (c == '"') {
        std::string value;
        i = ReadString(line, i, value);
        ReadStringToken(value, marks);
      } else if (IsKeywordChar(c)) {
        i = ReadKeyword(line, i, marks);
      } else {
        const std::size_t size = DecodeUtf8At(line, i).value_or(Utf8Char{0, 1}).size;
        Fail("unexpected character '" + std::string(line.substr(i, size)) + "' outside a string");
      }
    }
  }

  // ---- Comments -------------------------------------------------------------

  void ReadComment(std::string_view comment) {
    RequireString();
    if (has_translation_) Finish();  // a comment after msgstr belongs to the next message
    if (started_) {
      Fail("a comment inside the message that starts at line " + std::to_string(message_.line) +
           ", which gettext refuses: move it above the message");
    }
    if (previous_started_) {
      Fail(
          "a comment between the previous-source lines (#|) and their message, which gettext "
          "refuses: "
          "move it above them");
    }
    if (comment.starts_with("#,")) pending_fuzzy_ = FlagsHoldFuzzy(comment.substr(2));
  }

  // ---- Keywords -------------------------------------------------------------

  // Reads the keyword at `i` (with its "[N]" when it has one); returns the
  // position after it.
  std::size_t ReadKeyword(std::string_view line, std::size_t i, const LineMarks& marks) {
    std::size_t end = i;
    while (end < line.size() && IsKeywordChar(line[end])) ++end;
    std::string keyword(line.substr(i, end - i));
    if (keyword == "msgstr") end = ReadPluralIndex(line, end, keyword);
    RequireString();
    if (marks.previous) {
      ReadPreviousKeyword(keyword, marks);
    } else {
      ReadMessageKeyword(keyword, marks);
    }
    awaiting_string_ = true;
    keyword_line_ = line_;
    return end;
  }

  // gettext allows blanks inside "msgstr [ 1 ]"; it is read as "msgstr[1]".
  std::size_t ReadPluralIndex(std::string_view line, std::size_t i, std::string& keyword) {
    std::size_t at = i;
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at == line.size() || line[at] != '[') return i;
    ++at;
    while (at < line.size() && IsBlank(line[at])) ++at;
    const std::size_t digits = at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    const std::string_view index = line.substr(digits, at - digits);
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (index.empty() || index.size() > 9 || at == line.size() || line[at] != ']') {
      Fail("msgstr[ without its number and closing ]");
    }
    keyword += "[" + std::string(index) + "]";
    return at + 1;
  }

  void ReadMessageKeyword(const std::string& keyword, const LineMarks& marks) {
    if (keyword == "msgctxt") {
      if (has_translation_) Finish();
      if (started_) Fail("msgctxt inside a message, after its msgid");
      Start(marks);
      message_.context = std::string();
      field_ = Field::kContext;
    } else if (keyword == "msgid") {
      if (has_translation_) Finish();
      if (started_ && field_ != Field::kContext) Fail("a second msgid in one message");
      if (!started_) Start(marks);
      CheckMarks(marks);
      message_.id_line = line_;
      field_ = Field::kId;
      has_id_ = true;
    } else if (keyword == "msgid_plural") {
      if (field_ != Field::kId) Fail("msgid_plural that follows no msgid");
      CheckMarks(marks);
      message_.plural = true;
      field_ = Field::kPlural;
    } else if (keyword == "msgstr" || keyword.starts_with("msgstr[")) {
      ReadTranslation(keyword, marks);
    } else {
      Fail("unknown keyword \"" + keyword + "\"");
    }
  }

  void ReadTranslation(std::string_view keyword, const LineMarks& marks) {
    if (!has_id_) Fail("msgstr that follows no msgid");
    CheckMarks(marks);
    const bool first = keyword == "msgstr" || keyword == "msgstr[0]";
    if (first && has_translation_) Fail("a second msgstr in one message");
    if (first) {
      message_.translation_line = line_;
      field_ = Field::kTranslation;
    } else {
      if (!message_.plural) Fail(std::string(keyword) + " in a message without msgid_plural");
      field_ = Field::kOtherTranslation;
    }
    has_translation_ = true;
  }

  // "#| msgctxt", "#| msgid", "#| msgid_plural": the source a fuzzy
  // message had before, in that order, above the message itself.
  void ReadPreviousKeyword(const std::string& keyword, const LineMarks& marks) {
    if (has_translation_) Finish();
    if (started_) Fail("a previous-source line (#|) inside a message, which gettext refuses");
    if (!previous_started_) {
      previous_started_ = true;
      previous_line_ = line_;
      previous_obsolete_ = marks.obsolete;
    } else if (marks.obsolete != previous_obsolete_) {
      FailMixedObsolete();
    }
    if (keyword == "msgctxt" && previous_field_ == Field::kNone) {
      previous_field_ = Field::kContext;
    } else if (keyword == "msgid" &&
               (previous_field_ == Field::kNone || previous_field_ == Field::kContext)) {
      previous_field_ = Field::kId;
    } else if (keyword == "msgid_plural" && previous_field_ == Field::kId) {
      previous_field_ = Field::kPlural;
    } else {
      Fail("#| " + keyword +
           " out of place: the previous source is #| msgctxt, #| msgid, #| msgid_plural");
    }
  }

  // A keyword takes one string at least, on its line or the next ones.
  void RequireString() {
    if (awaiting_string_) FailAt(keyword_line_, "a keyword without its string");
  }

  // ---- Strings --------------------------------------------------------------

  void ReadStringToken(const std::string& value, const LineMarks& marks) {
    awaiting_string_ = false;
    if (marks.previous) {
      if (!previous_started_ || previous_field_ == Field::kNone || has_translation_ || started_) {
        Fail("a previous-source string (#|) that follows no #| keyword");
      }
      if (marks.obsolete != previous_obsolete_) FailMixedObsolete();
      return;
    }
    if (field_ == Field::kNone) Fail("a string that follows no keyword");
    CheckMarks(marks);
    Target() += value;
  }

  // Reads the string whose opening quote is at `i` into `out`; returns the
  // position after its closing quote.
  std::size_t ReadString(std::string_view line, std::size_t i, std::string& out) {
    for (std::size_t at = i + 1; at < line.size(); ++at) {
      if (line[at] == '"') {
        const std::size_t after = at + 1;
        if (after < line.size() && !IsBlank(line[after]) && line[after] != '"' &&
            line[after] != '#') {
          Fail("a double quote inside a string must be written \\\"");
        }
        return after;
      }
      if (line[at] != '\\') {
        out += line[at];
        continue;
      }
      if (at + 1 == line.size()) Fail("a string ends in a lone backslash");
      if (at + 2 == line.size() && line[at + 1] == '"') Fail("a string ends in a lone backslash");
      at = Unescape(line, at + 1, out);
    }
    Fail("a string must stand between double quotes");
  }

  // Resolves the escape whose letter is at `i`; returns its last position.
  // The escapes are msgfmt's; where msgfmt reads something other than what
  // the writer plainly meant, the file is refused.
  std::size_t Unescape(std::string_view s, std::size_t i, std::string& out) {
    switch (s[i]) {
      case 'n':
        out += '\n';
        return i;
      case 't':
        out += '\t';
        return i;
      case 'r':
        out += '\r';
        return i;
      case 'a':
        out += '\a';
        return i;
      case 'b':
        out += '\b';
        return i;
      case 'f':
        out += '\f';
        return i;
      case 'v':
        out += '\v';
        return i;
      case '\\':
      case '"':
        out += s[i];
        return i;
      case '?':
      case '\'':
        Fail(std::string("\\") + s[i] + " is no escape in a PO file (msgfmt refuses it): write " +
             s[i] + " alone");
      case 'x':
        return UnescapeHex(s, i, out);
      default:
        break;
    }
    if (s[i] >= '0' && s[i] <= '7') return UnescapeOctal(s, i, out);
    Fail(std::string("unknown escape \\") + s[i]);
  }

  // gettext reads one to three octal digits.
  std::size_t UnescapeOctal(std::string_view s, std::size_t i, std::string& out) {
    int value = 0;
    std::size_t end = i;
    while (end < s.size() && end < i + 3 && s[end] >= '0' && s[end] <= '7')
      value = value * 8 + (s[end++] - '0');
    const std::string escape(s.substr(i - 1, end - i + 1));
    if (value > 0xFF)
      Fail(escape + " is past the byte values (\\377 is the last); gettext keeps its low 8 bits");
    AppendEscapedByte(escape, value, out);
    return end - 1;
  }

  // gettext reads every hexadecimal digit after \x as one escape and keeps
  // the low byte: "\x41B" is the byte 0x1B, not "AB".
  std::size_t UnescapeHex(std::string_view s, std::size_t i, std::string& out) {
    std::size_t end = i + 1;
    int low_byte = 0;
    while (end < s.size() && HexDigitValue(s[end]) >= 0)
      low_byte = (low_byte * 16 + HexDigitValue(s[end++])) & 0xFF;
    // A hostile line may hold a million digits; the message shows a few.
    const std::string escape = end - i <= 8 ? std::string(s.substr(i - 1, end - i + 1))
                                            : std::string(s.substr(i - 1, 9)) + "...";
    if (end == i + 1) Fail("\\x without hexadecimal digits");
    if (end - i > 3) {
      Fail(escape +
           ": gettext reads every hexadecimal digit after \\x, which makes this the one byte 0x" +
           Hex(static_cast<unsigned>(low_byte), 2) +
           "; write two digits and go on in a new string, as in \"\\x41\" \"B\"");
    }
    AppendEscapedByte(escape, low_byte, out);
    return end - 1;
  }

  void AppendEscapedByte(const std::string& escape, int value, std::string& out) const {
    if (value == 0) {
      Fail(escape +
           " is a 0 byte, where gettext ends the string and drops the rest; write {x00} for a 0 "
           "byte "
           "of the text");
    }
    out += static_cast<char>(value);
  }

  // ---- Messages -------------------------------------------------------------

  // Every keyword and string of one message is obsolete ("#~"), or none is.
  void CheckMarks(const LineMarks& marks) const {
    if (marks.obsolete != message_obsolete_) FailMixedObsolete();
  }

  [[noreturn]] void FailMixedObsolete() const {
    Fail(
        "an obsolete line (#~) and a current one in one message, which gettext refuses: "
        "mark all its lines #~ or none");
  }

  void Start(const LineMarks& marks) {
    if (previous_started_) {
      if (previous_field_ == Field::kContext) {
        Fail("previous-source lines (#|) without a #| msgid and its string");
      }
      if (marks.obsolete != previous_obsolete_) FailMixedObsolete();
    }
    message_ = PoMessage{};
    message_.line = line_;
    message_.fuzzy = pending_fuzzy_;
    message_obsolete_ = marks.obsolete;
    pending_fuzzy_ = false;
    previous_started_ = false;
    previous_field_ = Field::kNone;
    started_ = true;
  }

  void Finish() {
    if (started_ && !has_translation_)
      Fail("the message that starts at line " + std::to_string(message_.line) + " has no msgstr");
    // Flags above an obsolete message were its own: they went with it.
    if (started_ && !message_obsolete_) Keep();
    started_ = has_id_ = has_translation_ = false;
    field_ = Field::kNone;
  }

  void Keep() {
    if (!message_.context && message_.id.empty()) {
      CheckHeader();
      return;
    }
    CheckLineBreaksAtTheEnds();
    catalog_.messages.push_back(std::move(message_));
  }

  // msgfmt refuses a translation that begins or ends with a line break
  // where its source does not, or the other way round (an empty source
  // aside).
  void CheckLineBreaksAtTheEnds() const {
    const PoMessage& m = message_;
    if (m.fuzzy || m.plural || m.id.empty() || m.translation.empty()) return;
    if (m.id.starts_with('\n') != m.translation.starts_with('\n')) {
      FailAt(m.translation_line,
             "msgid and msgstr do not both begin with \\n, which msgfmt refuses: begin both "
             "with \\n or neither");
    }
    if (m.id.ends_with('\n') != m.translation.ends_with('\n')) {
      FailAt(m.translation_line,
             "msgid and msgstr do not both end with \\n, which msgfmt refuses: end both "
             "with \\n or neither");
    }
  }

  // Another editor may write its own header; only a character set other
  // than UTF-8 would change what the bytes mean. The character set is the
  // one of Content-Type; gettext itself takes the first "charset=" of the
  // header, so a header where the two differ is refused.
  void CheckHeader() {
    catalog_.header_line = message_.line;
    const std::string& header = message_.translation;
    const std::optional<std::string> declared = ContentTypeCharset(header);
    const std::size_t first = header.find("charset=");
    const std::optional<std::string> gettexts =
        first == std::string::npos ? std::nullopt : std::optional(CharsetAt(header, first + 8));
    if (declared && gettexts && UpperAscii(*declared) != UpperAscii(*gettexts)) {
      FailAt(message_.line, "the header's Content-Type declares charset=" + *declared +
                                ", but gettext reads the first charset= of the header, charset=" +
                                *gettexts + ": remove that one");
    }
    const std::optional<std::string> charset = declared ? declared : gettexts;
    if (!charset) return;
    const std::string upper = UpperAscii(*charset);
    if (upper == "UTF-8" || upper == "UTF8" || upper == "CHARSET") return;
    if ((upper == "ASCII" || upper == "US-ASCII") && IsAscii(text_)) return;
    FailAt(message_.line, "the header declares charset=" + upper + "; save the file as UTF-8");
  }

  static std::string CharsetAt(const std::string& header, std::size_t at) {
    return header.substr(at, header.find_first_of(" \t;\n", at) - at);
  }

  // The charset parameter of the header's Content-Type field, if it has one.
  static std::optional<std::string> ContentTypeCharset(const std::string& header) {
    for (std::size_t start = 0; start < header.size();) {
      const std::size_t end = std::min(header.find('\n', start), header.size());
      const std::string field = UpperAscii(header.substr(start, end - start));
      const std::size_t at = field.find("CHARSET=");
      if (field.starts_with("CONTENT-TYPE:") && at != std::string::npos)
        return CharsetAt(header, start + at + 8);
      start = end + 1;
    }
    return std::nullopt;
  }

  static bool IsAscii(std::string_view text) {
    for (const char c : text) {
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
  }

  std::string& Target() {
    switch (field_) {
      case Field::kContext:
        return *message_.context;
      case Field::kId:
        return message_.id;
      case Field::kTranslation:
        return message_.translation;
      default:
        return ignored_;
    }
  }

  std::string_view name_;
  std::string_view text_;
  std::size_t line_ = 0;
  PoCatalog catalog_;
  PoMessage message_;
  Field field_ = Field::kNone;
  bool started_ = false;
  bool has_id_ = false;
  bool has_translation_ = false;
  bool message_obsolete_ = false;
  bool pending_fuzzy_ = false;
  // The "#|" lines above the message being read.
  bool previous_started_ = false;
  bool previous_obsolete_ = false;
  Field previous_field_ = Field::kNone;
  std::size_t previous_line_ = 0;
  bool awaiting_string_ = false;
  std::size_t keyword_line_ = 0;
  std::string ignored_;
};

}  // namespace

PoCatalog ReadPo(std::string_view text, std::string_view name) {
  return PoParser(name).Parse(text);
}

}  // namespace eitool
