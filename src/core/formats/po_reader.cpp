/*
 * Turns the text of a PO file into a catalog in one pass, line by line, and throws an Error naming
 * the file and line at the first thing it cannot accept. A keyword line starts a message or fills
 * a part of it; a bare string line adds to the part filled last, which field_ remembers. A message
 * is complete only after a msgstr, so it is closed late: by a comment or keyword that follows its
 * translation, or by the end of the text. Closing moves it into the catalog, except for the
 * header, which is only checked.
 */
#include "core/formats/po_reader.h"

#include <cctype>
#include <utility>

#include "core/platform/error.h"
#include "core/platform/utf8.h"

namespace eitool {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Which string the continuation lines ("...") add to.
enum class Field { kNone, kContext, kId, kPlural, kTranslation, kOtherTranslation };

// Good for one text: Parse moves the catalog out at its end. Only a view of the name is kept, so
// the name must outlive the parser.
class PoParser {
 public:
  explicit PoParser(std::string_view name) : name_(name) {}

  PoCatalog Parse(std::string_view text) {
    // Left in, the mark would stick to the first line and hide its keyword or "#".
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    std::size_t line_number = 0;
    while (!text.empty()) {
      ++line_number;
      const std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      // A last line without a line feed is still read: the rest of the text becomes the line and
      // the loop ends.
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      line_ = line_number;
      ParseLine(line);
    }
    // No later line closes the last message, so without this call it would be lost, and a missing
    // msgstr in it would go unreported.
    Finish();
    return std::move(catalog_);
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw Error(std::string(name_) + ":" + std::to_string(line_) + ": " + what);
  }

  static std::string_view Trimmed(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return line;
  }

  void ParseLine(std::string_view raw) {
    if (!IsValidUtf8(raw)) Fail("the line is not UTF-8 text: save the file as UTF-8");
    const std::string_view line = Trimmed(raw);
    // A blank line leaves the state alone: a string after it still continues the current field.
    if (line.empty()) return;
    if (line.starts_with("#~")) return;  // obsolete: no longer part of the table
    if (line.starts_with('#')) {
      // Between msgctxt and msgid there is no translation yet, so a comment there leaves the
      // message open. Closing comes before the flags are read, as they are meant for the next
      // Start().
      if (HasTranslation()) Finish();  // a comment after msgstr belongs to the next message
      if (line.starts_with("#,")) ReadFlags(line.substr(2));
      return;
    }
    if (line.starts_with('"')) {
      if (field_ == Field::kNone) Fail("a string that follows no keyword");
      Target() += Unquoted(line);
      return;
    }
    ReadKeywordLine(line);
  }

  void ReadFlags(std::string_view flags) {
    while (!flags.empty()) {
      const std::size_t comma = flags.find(',');
      if (Trimmed(flags.substr(0, comma)) == "fuzzy") pending_fuzzy_ = true;
      if (comma == std::string_view::npos) break;
      flags.remove_prefix(comma + 1);
    }
  }

  void ReadKeywordLine(std::string_view line) {
    const std::size_t space = line.find_first_of(" \t");
    if (space == std::string_view::npos) Fail("a keyword without its string");
    const std::string_view keyword = line.substr(0, space);
    // The string is checked before the keyword, so a badly quoted string is reported first even
    // when the keyword is unknown too.
    const std::string value = Unquoted(Trimmed(line.substr(space)));
    if (keyword == "msgctxt") {
      if (HasTranslation()) Finish();
      if (started_) Fail("msgctxt inside a message, after its msgid");
      Start();
      message_.context = value;
      field_ = Field::kContext;
    } else if (keyword == "msgid") {
      if (HasTranslation()) Finish();
      // Only a msgctxt may have opened the message already; this msgid then joins it, and
      // otherwise starts its own.
      if (started_ && field_ != Field::kContext) Fail("a second msgid in one message");
      if (!started_) Start();
      message_.id = value;
      message_.id_line = line_;
      field_ = Field::kId;
      has_id_ = true;
    } else if (keyword == "msgid_plural") {
      if (field_ != Field::kId) Fail("msgid_plural that follows no msgid");
      message_.plural = true;
      field_ = Field::kPlural;
    } else if (keyword == "msgstr" || keyword.starts_with("msgstr[")) {
      ReadTranslation(keyword, value);
    } else {
      Fail("unknown keyword \"" + std::string(keyword) + "\"");
    }
  }

  void ReadTranslation(std::string_view keyword, const std::string& value) {
    if (!has_id_) Fail("msgstr that follows no msgid");
    // Of a plural message only form 0 is kept as the translation. The other forms are checked for
    // syntax and dropped, but they too mark the message as translated.
    const bool first = keyword == "msgstr" || keyword == "msgstr[0]";
    if (first && has_translation_) Fail("a second msgstr in one message");
    if (first) {
      message_.translation = value;
      message_.translation_line = line_;
      field_ = Field::kTranslation;
    } else {
      if (!message_.plural) Fail(std::string(keyword) + " in a message without msgid_plural");
      field_ = Field::kOtherTranslation;
    }
    has_translation_ = true;
  }

  bool HasTranslation() const { return has_translation_; }

  void Start() {
    message_ = PoMessage{};
    message_.line = line_;
    message_.fuzzy = pending_fuzzy_;
    // The flag is used up here, so one "#, fuzzy" marks a single message.
    pending_fuzzy_ = false;
    started_ = true;
  }

  void Finish() {
    if (started_ && !has_translation_) Fail("the message that starts at line " +
                                            std::to_string(message_.line) + " has no msgstr");
    if (started_) Keep();
    started_ = has_id_ = has_translation_ = false;
    field_ = Field::kNone;
  }

  void Keep() {
    // An empty msgid is the header only without a context; with one, it is kept as an ordinary
    // message.
    if (!message_.context && message_.id.empty()) {
      CheckHeader();
      return;
    }
    catalog_.messages.push_back(std::move(message_));
  }

  // Another editor may write its own header; only a character set other
  // than UTF-8 would change what the bytes mean.
  void CheckHeader() {
    catalog_.header_line = message_.line;
    const std::string& header = message_.translation;
    const std::size_t at = header.find("charset=");
    if (at == std::string::npos) return;
    // 8 is the length of "charset=". The value runs to a blank, ";" or line feed, or to the end of
    // the header: "charset=utf-8\n" gives "utf-8", in capitals "UTF-8" below.
    std::string charset = header.substr(at + 8, header.find_first_of(" ;\n", at) - at - 8);
    for (char& c : charset) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (charset == "UTF-8" || charset == "UTF8" || charset == "CHARSET" || charset == "ASCII") return;
    // By now line_ is where the message was closed; the error should point to where the header
    // starts.
    line_ = message_.line;
    Fail("the header declares charset=" + charset + "; save the file as UTF-8");
  }

  std::string& Target() {
    switch (field_) {
      case Field::kContext: return *message_.context;
      case Field::kId: return message_.id;
      case Field::kTranslation: return message_.translation;
      // Continuations of msgid_plural and of the plural forms past 0 land in a string nobody
      // reads.
      default: return ignored_;
    }
  }

  // The contents of one quoted string, its escapes resolved.
  std::string Unquoted(std::string_view quoted) {
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') {
      Fail("a string must stand between double quotes");
    }
    const std::string_view inner = quoted.substr(1, quoted.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < inner.size(); ++i) {
      if (inner[i] == '"') Fail("a double quote inside a string must be written \\\"");
      if (inner[i] != '\\') {
        out += inner[i];
        continue;
      }
      if (++i == inner.size()) Fail("a string ends in a lone backslash");
      // Unescape returns the last position it used, not the one after, because the loop's own ++i
      // steps past it.
      i = Unescape(inner, i, out);
    }
    return out;
  }

  // Resolves the escape whose letter is at `i`; returns its last position.
  std::size_t Unescape(std::string_view s, std::size_t i, std::string& out) {
    switch (s[i]) {
      case 'n': out += '\n'; return i;
      case 't': out += '\t'; return i;
      case 'r': out += '\r'; return i;
      case 'a': out += '\a'; return i;
      case 'b': out += '\b'; return i;
      case 'f': out += '\f'; return i;
      case 'v': out += '\v'; return i;
      case '\\': case '"': case '\'': case '?': out += s[i]; return i;
      default: break;
    }
    if (s[i] >= '0' && s[i] <= '7') {
      int value = 0;
      // Takes one to three octal digits: "\101" gives 1 * 64 + 0 * 8 + 1 = 65, "A". Three digits
      // can reach 511, so the value is cut to its low byte.
      std::size_t end = i;
      while (end < s.size() && end < i + 3 && s[end] >= '0' && s[end] <= '7') value = value * 8 + (s[end++] - '0');
      out += static_cast<char>(value & 0xFF);
      return end - 1;
    }
    if (s[i] == 'x') {
      int value = 0;
      std::size_t end = i + 1;
      while (end < s.size() && end < i + 3 && std::isxdigit(static_cast<unsigned char>(s[end]))) {
        const char d = s[end++];
        // Setting bit 0x20 turns a capital into its small letter, so "F" and "f" both give 15. At
        // most two digits are read: "\x41B" is byte 65, then a plain "B".
        value = value * 16 + (d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
      }
      if (end == i + 1) Fail("\\x without hexadecimal digits");
      out += static_cast<char>(value);
      return end - 1;
    }
    Fail(std::string("unknown escape \\") + s[i]);
  }

  std::string_view name_;
  std::size_t line_ = 0;
  PoCatalog catalog_;
  PoMessage message_;
  Field field_ = Field::kNone;
  bool started_ = false;
  bool has_id_ = false;
  bool has_translation_ = false;
  bool pending_fuzzy_ = false;
  std::string ignored_;
};

}  // namespace

PoCatalog ReadPo(std::string_view text, std::string_view name) { return PoParser(name).Parse(text); }

}  // namespace eitool
