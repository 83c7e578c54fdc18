/*
 * Turns a line-based table file into a two-way mapping between stored game bytes and UTF-8 text,
 * then decodes and encodes through it. Parse lets a Reader fill codes_, spellings_ and controls_
 * line by line, and then builds the indexes over them; Decode and Encode rely on those indexes.
 * Decode goes from left to right by longest code, then rewrites texts whose "{" would be misread.
 * Encode goes from right to left over the composed text to find the fewest bytes. FormSizeAt
 * judges for both directions what counts as an escape or control form, which is what lets decoded
 * text encode back.
 */
#include "core/formats/text/character_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "core/formats/po_language.h"
#include "core/platform/error.h"
#include "core/platform/file_stream.h"
#include "core/platform/paths.h"
#include "core/platform/size_limits.h"
#include "core/platform/text_format.h"
#include "core/platform/unicode_nfc.h"
#include "core/platform/utf8.h"

namespace eitool {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineBreakText = "\n";
// Besides limiting names in the table file, this sizes the window in which FormSizeAt looks for a
// closing "}".
constexpr std::size_t kLongestControlName = 32;
// Code points below this take at most two bytes in UTF-8 and index a plain vector of spellings;
// the rest go through a hash map.
constexpr char32_t kFirstOtherCodePoint = 0x800;

// The bytes that an even number of hexadecimal digits give; nothing for
// anything else.
std::optional<std::string> BytesOfHex(std::string_view digits) {
  // Empty input is refused too, so a caller for whom no digits is a valid case must handle it
  // first, as FormSizeAt does. "0A" gives one byte, 0 * 16 + 10 = 10.
  if (digits.empty() || digits.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = HexDigitValue(digits[i]);
    const int low = HexDigitValue(digits[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// A control code's name must not read as a byte's escape form ("x41").
bool IsControlName(std::string_view name) {
  if (name.empty() || name.size() > kLongestControlName) return false;
  if (!std::all_of(name.begin(), name.end(), IsNameCharacter)) return false;
  // Exactly this three-character shape is refused: "x41" fails, while "x4" and "x414" pass.
  // FormSizeAt tries the escape form first, so a control code with such a name could not be read
  // back.
  return !(name.size() == 3 && name[0] == 'x' && HexDigitValue(name[1]) >= 0 &&
           HexDigitValue(name[2]) >= 0);
}

std::string_view TrimmedSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string HexOf(std::string_view bytes) {
  std::string hex;
  AppendHexBytes(hex, bytes);
  return hex;
}

}  // namespace

std::string DescribeUnencodable(const UnencodableCharacter& unencodable) {
  return DescribeMissing(unencodable.character) + ", character " +
         std::to_string(unencodable.position);
}

// ---- Reading a table file ----------------------------------------------------

class CharacterTable::Reader {
 public:
  // The table is held by reference and must outlive the reader; the file name is copied.
  Reader(CharacterTable& table, std::string_view file_name)
      : table_(table), file_name_(file_name) {}

  void ReadAll(std::string_view bytes) {
    // Parse can be called with bytes that did not come through Read, so the limit is checked here
    // as well.
    if (bytes.size() > kCharacterTableLimit.Bytes) {
      throw Error(file_name_ + ": " + std::to_string(bytes.size()) + " bytes, more than a " +
                  std::string(kCharacterTableLimit.Kind) + " may have (" +
                  std::to_string(kCharacterTableLimit.Bytes) + ")");
    }
    // Left in place, the mark would join the first line, whose "#" or code would no longer stand
    // at its start.
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
      bytes.remove_prefix(kByteOrderMark.size());
    while (!bytes.empty()) {
      ++line_number_;
      const std::size_t end = bytes.find('\n');
      std::string_view line = bytes.substr(0, end);
      // A last line without LF takes all that remains. A final LF adds no empty line, because the
      // loop ends once nothing is left.
      bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
      // One CR at most is dropped: "22=A" followed by CR CR LF still holds a CR and fails in
      // ReadLine.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ReadLine(line);
    }
  }

 private:
  [[noreturn]] void Fail(const std::string& reason) const {
    throw Error(file_name_ + ", line " + std::to_string(line_number_) + ": " + reason);
  }

  std::string Where() const { return file_name_ + ", line " + std::to_string(line_number_); }

  void ReadLine(std::string_view line) {
    // This comes before the line is told apart, so comments must be UTF-8 too. IndexSpellings
    // later decodes the first character of each text without testing the result.
    if (!IsValidUtf8(line)) Fail("this line is not UTF-8 text; save the table as UTF-8");
    if (line.find('\r') != std::string_view::npos)
      Fail("a lone CR (carriage return) inside the line");
    if (line.find('\0') != std::string_view::npos) Fail("a 0 byte inside the line");
    // Trimming serves just this test. The line goes on untrimmed, so spaces in a value are kept,
    // and a space before a code makes CodeOf fail.
    if (TrimmedSpaces(line).empty()) return;
    switch (line.front()) {
      case '#':
        ReadComment(line.substr(1));
        return;
      case '*':
        ReadLineBreak(line.substr(1));
        return;
      case '$':
        ReadControl(line.substr(1));
        return;
      case '/':
        Fail("an end code (\"/XX\") has no use here: the game's strings end with a 0 byte");
      case '!':
      case '@':
        Fail("table switches (\"!\" and \"@\" lines) are not supported");
      default:
        ReadEntry(line);
    }
  }

  // "# language: uk" names the table's language; every other comment is
  // skipped.
  void ReadComment(std::string_view comment) {
    comment = TrimmedSpaces(comment);
    constexpr std::string_view kKey = "language:";
    if (comment.size() < kKey.size()) return;
    // The key is matched without regard to ASCII case, but its colon must follow directly: "#
    // Language: uk" counts, while "# language : uk" is skipped as an ordinary comment.
    std::string key(comment.substr(0, kKey.size()));
    std::transform(key.begin(), key.end(), key.begin(), [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    if (key != kKey) return;
    const std::string_view code = TrimmedSpaces(comment.substr(kKey.size()));
    const std::optional<PoLanguage> language = PoLanguage::Parse(code);
    if (!language) {
      Fail("\"" + QuotedForMessage(code) +
           "\" is no language code; \"# language:\" takes one such as uk, sr or pt_BR");
    }
    // A non-empty language_ doubles as the mark that such a line was read, so a second one fails
    // even when it names the same language.
    if (!table_.language_.empty()) {
      Fail("a second \"# language:\" line (the first named " + table_.language_ + ")");
    }
    table_.language_ = std::string(language->Code());
  }

  // The code of the hexadecimal digits `digits`: checked for its form,
  // its length and the 0 byte.
  std::string CodeOf(std::string_view digits) const {
    if (digits.empty()) Fail("a code (hexadecimal digits, such as 44) must come first");
    if (digits.size() % 2 != 0) {
      Fail("the code \"" + QuotedForMessage(digits) +
           "\" has an odd number of digits; give two a byte, such as 0A");
    }
    const std::optional<std::string> code = BytesOfHex(digits);
    if (!code)
      Fail("\"" + QuotedForMessage(digits) +
           "\" is no code: only the digits 0-9 and A-F may form one");
    if (code->size() > kLongestTableCode) {
      Fail("the code " + std::string(digits) + " is longer than " +
           std::to_string(kLongestTableCode) + " bytes");
    }
    // The test looks at the bytes, not the digits: "1001" is the bytes 10 and 01 and passes, while
    // "4400" holds a byte 00 and fails.
    if (code->find('\0') != std::string::npos) {
      Fail("the code " + std::string(digits) +
           " holds the byte 00, which ends a string in the game");
    }
    return *code;
  }

  std::string NormalisedText(std::string_view value) const {
    // The limit applies to the value as written in the file, before composition.
    if (value.size() > kLongestTableText) {
      Fail("the text is longer than " + std::to_string(kLongestTableText) + " bytes");
    }
    // Encode composes its text before matching, so table texts must be composed as well: a letter
    // followed by a combining accent would otherwise not match its single composed character.
    std::optional<std::string> text = NfcOf(value);
    if (!text) Fail("this line is not UTF-8 text; save the table as UTF-8");
    return std::move(*text);
  }

  void ReadEntry(std::string_view line) {
    // The first "=" splits the line, so a text may itself hold one: "3D==" gives the code 3D the
    // text "=".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      Fail("\"" + QuotedForMessage(line) +
           "\" is no table line: a code, \"=\" and its text, such as 44=Б");
    }
    std::string code = CodeOf(line.substr(0, equals));
    const std::string_view value = line.substr(equals + 1);
    if (value.empty())
      Fail("the code " + HexOf(code) + " has no text after \"=\" (a space entry is \"01= \")");
    std::string text = NormalisedText(value);
    if (const auto known = codes_seen_.find(code); known != codes_seen_.end()) {
      const Code& first = table_.codes_[known->second.index];
      // A line break's code passes this test, so a later entry line may add an alias to it. The
      // reverse order fails: RefuseSecondCode rejects a "*" line for a code already read.
      if (first.kind == Kind::kControl) {
        Fail("the code " + HexOf(code) + " is a control code (line " +
             std::to_string(known->second.line) + "); it cannot also stand for a text");
      }
      AddSpelling(std::move(text), code);  // an alias: stored as this code, not shown
      return;
    }
    // The spelling goes first because the next line moves code and text away. If another code
    // already has this text, the spelling is dropped with a warning, but the code is still added
    // and decodes.
    AddSpelling(text, code);
    AddCode({std::move(code), Kind::kText, std::move(text), 0});
  }

  void ReadLineBreak(std::string_view rest) {
    // Without "=", the position is npos and the whole rest is the code. Whatever follows "=" is
    // ignored, so "*EB" and "*EB=line" mean the same.
    const std::size_t equals = rest.find('=');
    std::string code = CodeOf(rest.substr(0, equals));
    RefuseSecondCode(code, "line break");
    // A line break is encoded like any other one-character text. Control codes get no spelling;
    // they are encoded through FormSizeAt.
    AddSpelling(std::string(kLineBreakText), code);
    AddCode({std::move(code), Kind::kLineBreak, std::string(kLineBreakText), 0});
  }

  void ReadControl(std::string_view rest) {
    const std::size_t equals = rest.find('=');
    if (equals == std::string_view::npos)
      Fail("a control code needs a name: $F0=color or $F0=color,1");
    std::string code = CodeOf(rest.substr(0, equals));
    std::string_view name = rest.substr(equals + 1);
    std::size_t parameters = 0;
    if (const std::size_t comma = name.find(','); comma != std::string_view::npos) {
      const std::string_view count = name.substr(comma + 1);
      name = name.substr(0, comma);
      // Two digits at most keep std::stoul from overflowing, and the test below calls it just for
      // valid digits. "16" passes, "17" is over the limit, and "016" is refused for its length.
      const bool digits =
          !count.empty() && count.size() <= 2 &&
          std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (!digits || std::stoul(std::string(count)) > kMostControlParameters) {
        Fail("after the \",\" comes the number of parameter bytes, 0 to " +
             std::to_string(kMostControlParameters));
      }
      parameters = std::stoul(std::string(count));
    }
    if (!IsControlName(name)) {
      Fail("\"" + QuotedForMessage(name) +
           "\" is no control code name: letters, digits, \"_\" and \"-\", up to " +
           std::to_string(kLongestControlName) + ", and not x followed by two hexadecimal digits");
    }
    RefuseSecondCode(code, "control code");
    const std::string key(name);
    // Decode writes a control code by its name, so two codes sharing one would encode back to the
    // same bytes.
    if (const auto known = table_.controls_.find(key); known != table_.controls_.end()) {
      Fail("the control code name " + key + " is given to " + HexOf(known->second.code) +
           " already");
    }
    table_.controls_.emplace(key, Control{code, parameters});
    AddCode({std::move(code), Kind::kControl, key, parameters});
  }

  void RefuseSecondCode(const std::string& code, std::string_view what) const {
    if (const auto known = codes_seen_.find(code); known != codes_seen_.end()) {
      Fail("the code " + HexOf(code) + " is given already (line " +
           std::to_string(known->second.line) + "); a " + std::string(what) +
           " cannot be a second line for it");
    }
  }

  void AddCode(Code code) {
    // This must come before the code is added: the size of codes_ is still the index the new code
    // will get, and code.bytes has not been moved away yet.
    codes_seen_.emplace(code.bytes, Seen{table_.codes_.size(), line_number_});
    table_.AddCode(std::move(code));
  }

  // A text that encodes to `code`; the first code given a text keeps it.
  void AddSpelling(std::string text, const std::string& code) {
    // The index recorded here is the place the spelling takes when it is pushed below. For a text
    // already known, emplace changes nothing and returns the first record.
    const auto [known, added] =
        texts_seen_.emplace(text, Seen{table_.spellings_.size(), line_number_});
    if (!added) {
      const Spelling& first = table_.spellings_[known->second.index];
      // Repeating a text for the same code is harmless and passes without a warning.
      if (first.code != code) {
        table_.warnings_.push_back(Where() + ": \"" + QuotedForMessage(text) + "\" is given to " +
                                   HexOf(first.code) + " already (line " +
                                   std::to_string(known->second.line) + "); it stays stored as " +
                                   HexOf(first.code));
      }
      return;
    }
    table_.spellings_.push_back({std::move(text), code});
  }

  // Where a code or text was first given: an index into codes_ or spellings_, according to the
  // map, and the line for messages. Both vectors only grow while reading, so the indexes stay
  // right.
  struct Seen {
    std::size_t index;
    std::size_t line;
  };

  CharacterTable& table_;
  std::string file_name_;
  std::size_t line_number_ = 0;
  std::unordered_map<std::string, Seen> codes_seen_;
  std::unordered_map<std::string, Seen> texts_seen_;
};

CharacterTable CharacterTable::Parse(std::string_view bytes, std::string_view file_name) {
  CharacterTable table;
  // The array starts as zeros, and 0 is a valid index into codes_; without this, each unused byte
  // would decode as the first code.
  table.single_byte_code_.fill(-1);
  Reader(table, file_name).ReadAll(bytes);
  table.IndexSpellings();
  // This needs every line read: a late code such as 8081 means that byte 80 can no longer be
  // decoded without looking at what follows.
  table.IndexPlainBytes();
  return table;
}

CharacterTable CharacterTable::Read(const std::string& path) {
  return Parse(ReadWholeFile(path, kCharacterTableLimit), FileNamePart(path));
}

void CharacterTable::AddCode(Code code) {
  // The code must not be empty, which CodeOf has made sure of.
  const auto first = static_cast<unsigned char>(code.bytes.front());
  const auto index = static_cast<std::uint32_t>(codes_.size());
  if (code.bytes.size() == 1) {
    single_byte_code_[first] = static_cast<std::int32_t>(index);
  } else {
    std::vector<std::uint32_t>& longer = longer_codes_[first];
    longer.push_back(index);
    // The code must be in codes_ before the sort, whose comparison looks up the new index too.
    codes_.push_back(std::move(code));
    std::stable_sort(longer.begin(), longer.end(), [this](std::uint32_t a, std::uint32_t b) {
      return codes_[a].bytes.size() > codes_[b].bytes.size();
    });
    return;
  }
  codes_.push_back(std::move(code));
}

// Each text under its first character, the longest first, so that the
// encoder looks only at texts that can match where it stands.
void CharacterTable::IndexSpellings() {
  // All 2048 code points below 0x800 get a bucket, even an empty one, so that
  // SpellingsStartingWith can index without a bounds test.
  spellings_below_0800_.assign(kFirstOtherCodePoint, {});
  for (std::size_t i = 0; i < spellings_.size(); ++i) {
    // The result can be used untested because ReadEntry refuses empty texts and the reader admits
    // only valid UTF-8.
    const char32_t first = DecodeUtf8At(spellings_[i].text, 0)->code_point;
    auto& bucket =
        first < kFirstOtherCodePoint ? spellings_below_0800_[first] : other_spellings_[first];
    bucket.push_back(static_cast<std::uint32_t>(i));
  }
  const auto longest_first = [this](std::uint32_t a, std::uint32_t b) {
    return spellings_[a].text.size() > spellings_[b].text.size();
  };
  for (auto& bucket : spellings_below_0800_)
    std::stable_sort(bucket.begin(), bucket.end(), longest_first);
  for (auto& [first, bucket] : other_spellings_)
    std::stable_sort(bucket.begin(), bucket.end(), longest_first);
}

// Works out in advance what Decode writes for bytes whose meaning does not depend on their
// neighbours. With "44=Б" and "8081=the" as the whole table, 44 gets the two bytes of Б, 45 gets
// "{x45}", and 80 keeps size 0 and takes the slow path.
void CharacterTable::IndexPlainBytes() {
  for (std::size_t byte = 0; byte < 256; ++byte) {
    if (!longer_codes_[byte].empty()) continue;
    std::string text;
    if (single_byte_code_[byte] < 0) {
      AppendByteEscapeForm(text, static_cast<unsigned char>(byte));
    } else {
      const Code& code = codes_[static_cast<std::size_t>(single_byte_code_[byte])];
      // A control code may need its parameters, and a text with "{" must be recorded for the later
      // brace check. The escape made above also holds a "{", but it is meant to read back as its
      // byte.
      if (code.kind == Kind::kControl || code.text.find('{') != std::string::npos) continue;
      text = code.text;
    }
    PlainByte& plain = plain_bytes_[byte];
    // A text too long for the fixed buffer is not cut: its size stays 0, and Decode takes it from
    // codes_.
    if (text.size() > plain.text.size()) continue;
    std::copy(text.begin(), text.end(), plain.text.begin());
    plain.size = static_cast<std::uint8_t>(text.size());
  }
}

// Null means no spelling starts with the character; below 0x800 the answer is an empty bucket
// instead, so callers must handle both. The pointer refers into the table.
const std::vector<std::uint32_t>* CharacterTable::SpellingsStartingWith(char32_t code_point) const {
  if (code_point < kFirstOtherCodePoint) return &spellings_below_0800_[code_point];
  const auto found = other_spellings_.find(code_point);
  return found == other_spellings_.end() ? nullptr : &found->second;
}

// ---- Decoding ------------------------------------------------------------------

void CharacterTable::AppendDecoded(std::string& out, std::size_t code_index,
                                   std::string_view parameters) const {
  const Code& code = codes_[code_index];
  if (code.kind != Kind::kControl) {
    out += code.text;
    return;
  }
  out += '{';
  out += code.text;
  // A control code without parameters is written without a colon, because FormSizeAt does not
  // accept "{color:}" as a form.
  if (!parameters.empty()) {
    out += ':';
    AppendHexBytes(out, parameters);
  }
  out += '}';
}

// Each pass takes a plain byte, the longest matching code, a single-byte code or, failing those,
// an escape for one byte. Every byte is thus consumed, and no input makes decoding fail for want
// of a code.
std::string CharacterTable::Decode(std::string_view stored) const {
  // Written at `used`, with room for a plain byte's whole text: run for
  // every byte of tables of a million entries, a plain byte is one copy.
  std::string out(stored.size() * 2 + 16, '\0');
  std::size_t used = 0;
  // Makes sure that `count` bytes fit at `used` and returns their address, which holds until the
  // next call because growing may move the string. With size 36, used 30 and count 8, only 6 bytes
  // are free, so it grows to max(72, 38) = 72.
  const auto room = [&out, &used](std::size_t count) {
    if (out.size() - used < count) out.resize(std::max(out.size() * 2, used + count));
    return out.data() + used;
  };
  // Where texts holding a "{" were put, and which code they came from.
  std::vector<std::pair<std::size_t, std::size_t>> braces;
  std::string piece;
  std::size_t pos = 0;
  while (pos < stored.size()) {
    const auto first = static_cast<unsigned char>(stored[pos]);
    const PlainByte& plain = plain_bytes_[first];
    if (plain.size > 0) {
      // The whole fixed buffer is copied, but just plain.size bytes count. The surplus is
      // overwritten by the next piece or cut off by the final resize, and room() is asked for the
      // full width for that reason.
      std::memcpy(room(plain.text.size()), plain.text.data(), plain.text.size());
      used += plain.size;
      ++pos;
      continue;
    }
    std::int32_t match = -1;
    for (const std::uint32_t index : longer_codes_[first]) {
      const Code& code = codes_[index];
      // Near the end substr returns fewer bytes and the comparison fails, so the subtraction after
      // it cannot wrap below zero. A code whose parameter bytes are cut off does not match, and
      // the search goes on to shorter ones.
      if (stored.substr(pos, code.bytes.size()) == code.bytes &&
          stored.size() - pos - code.bytes.size() >= code.parameters) {
        match = static_cast<std::int32_t>(index);
        break;
      }
    }
    // With "$F0=color,1", an F0 at the very end has no parameter byte left, so it is not taken as
    // the control code and becomes "{xF0}".
    if (match < 0 && single_byte_code_[first] >= 0 &&
        stored.size() - pos - 1 >=
            codes_[static_cast<std::size_t>(single_byte_code_[first])].parameters) {
      match = single_byte_code_[first];
    }
    piece.clear();
    if (match < 0) {
      // One byte is escaped, and the next gets a fresh look: with 8081 and 44 in the table but no
      // code 80, the bytes 80 44 give "{x80}" and then the text of 44.
      AppendByteEscapeForm(piece, first);
      ++pos;
    } else {
      const Code& code = codes_[static_cast<std::size_t>(match)];
      if (code.kind == Kind::kText && code.text.find('{') != std::string::npos) {
        // The piece is not written yet, so `used` is where its text will start in the output.
        braces.emplace_back(used, static_cast<std::size_t>(match));
      }
      AppendDecoded(piece, static_cast<std::size_t>(match),
                    stored.substr(pos + code.bytes.size(), code.parameters));
      pos += code.bytes.size() + code.parameters;
    }
    std::memcpy(room(piece.size()), piece.data(), piece.size());
    used += piece.size();
  }
  // The unused tail must go before the brace check, which reads the output as finished text.
  out.resize(used);
  if (!braces.empty()) EscapeBracesThatWouldReadAsForms(out, braces);
  return out;
}

// A text with a "{" that, with what follows it, would read back as an
// escape or a control code is written as its code's escapes instead, so
// that the text encodes back to the same bytes. From the last to the
// first: an escape put in never makes a form of a "{" before it.
void CharacterTable::EscapeBracesThatWouldReadAsForms(
    std::string& out, const std::vector<std::pair<std::size_t, std::size_t>>& pieces) const {
  // Suppose 7B shows "{" and the bytes after it show "x41}": the output "{x41}" would encode as
  // the single byte 41. Replacing the brace gives "{x7B}x41}", which keeps all five bytes.
  // Replacing changes the length, but working backwards leaves the recorded positions of earlier
  // pieces valid.
  for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
    const Code& code = codes_[piece->second];
    bool reads_as_form = false;
    // A text may hold several braces, and a form may begin in one piece and end in a later one, so
    // each is tested against the whole output.
    for (std::size_t at = code.text.find('{'); at != std::string::npos;
         at = code.text.find('{', at + 1)) {
      if (FormSizeAt(out, piece->first + at, nullptr) > 0) reads_as_form = true;
    }
    if (!reads_as_form) continue;
    std::string escapes;
    // A code of several bytes becomes one escape a byte: 8081 gives "{x80}{x81}".
    for (const char byte : code.bytes)
      AppendByteEscapeForm(escapes, static_cast<unsigned char>(byte));
    out.replace(piece->first, code.text.size(), escapes);
  }
}

// ---- Encoding ------------------------------------------------------------------

// The length of the escape or control code form at text[pos] ("{x41}",
// "{color:0A}"), its stored bytes appended to `stored` when given; 0 when
// none starts there. Only names of the table's control codes with their
// exact number of parameters count as forms.
std::size_t CharacterTable::FormSizeAt(std::string_view text, std::size_t pos,
                                       std::string* stored) const {
  if (pos >= text.size() || text[pos] != '{') return 0;
  if (const std::optional<unsigned char> byte = EscapedByteAt(text, pos)) {
    if (stored) *stored += static_cast<char>(*byte);
    return 5;
  }
  if (controls_.empty()) return 0;
  // The longest form is two braces, a name of 32, a colon and 32 digits, 67 characters in all.
  // This bounds the search for "}" at each "{" of a long text.
  const std::size_t longest = 2 + kLongestControlName + 1 + 2 * kMostControlParameters;
  const std::size_t close = text.substr(pos, longest).find('}');
  if (close == std::string_view::npos) return 0;
  // `close` counts from the "{", so the inside is one shorter: in "{color:0A}" it is 9, the inside
  // is the 8 characters "color:0A", and the form's length is 10.
  const std::string_view inside = text.substr(pos + 1, close - 1);
  const std::size_t colon = inside.find(':');
  const auto control = controls_.find(std::string(inside.substr(0, colon)));
  if (control == controls_.end()) return 0;
  const std::string_view digits =
      colon == std::string_view::npos ? std::string_view() : inside.substr(colon + 1);
  if (colon != std::string_view::npos && digits.empty()) return 0;
  // BytesOfHex refuses an empty string, so a form without parameters gets its empty value here.
  std::optional<std::string> parameters = digits.empty() ? std::string() : BytesOfHex(digits);
  // The count must be exact: for a control code with one parameter byte, "{color}" is ordinary
  // text, whose characters need entries of their own.
  if (!parameters || parameters->size() != control->second.parameters) return 0;
  // Nothing is appended before all tests have passed, so a return of 0 leaves `stored` as it was.
  if (stored) *stored += control->second.code + *parameters;
  return close + 1;
}

// The characters of a composed text that keep it from being encoded: going
// from the start through every way the table offers, each character reached
// that no entry, escape or control code starts with. (When the text cannot
// be encoded, there is at least one: a place every entry of which leads on
// to the end would have a way through.)
std::vector<UnencodableCharacter> CharacterTable::FindUnencodable(std::string_view text) const {
  std::vector<UnencodableCharacter> found;
  // One more than the text's size, since a match may lead to the very end.
  std::vector<bool> reached(text.size() + 1, false);
  reached[0] = true;
  std::size_t position = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = *DecodeUtf8At(text, i);
    ++position;
    if (reached[i]) {
      bool leads_on = false;
      // A form takes precedence over entries for "{", as in Encode; the two must agree, or the
      // characters reported would not be those that stopped the encoding.
      if (const std::size_t form = FormSizeAt(text, i, nullptr); form > 0) {
        reached[i + form] = true;
        leads_on = true;
      } else if (const std::vector<std::uint32_t>* candidates =
                     SpellingsStartingWith(c.code_point)) {
        for (const std::uint32_t index : *candidates) {
          const std::string& spelling = spellings_[index].text;
          if (text.compare(i, spelling.size(), spelling) != 0) continue;
          reached[i + spelling.size()] = true;
          leads_on = true;
        }
      }
      if (!leads_on) {
        found.push_back({{c.code_point, std::string(text.substr(i, c.size))}, position});
        // Going on behind the bad character lets one call report later ones too: with "A" as the
        // only entry, "AБВ" reports Б at position 2 and В at position 3. Positions count
        // characters, not bytes.
        reached[i + c.size] = true;
      }
    }
    i += c.size;
  }
  return found;
}

// Finds the cheapest encoding of each tail of the text, from the end to the start, then follows
// the chosen steps forward. With one-byte codes for t, h and e and a two-byte code for "the", the
// tails "e" and "he" cost 1 and 2; at the start, "the" costs 2 against 1 + 2 = 3 for "t" and the
// rest, so the entry wins.
TableEncoding CharacterTable::Encode(std::string_view text) const {
  TableEncoding encoding;
  std::optional<std::string> composed;
  std::string_view t = text;
  if (!IsPlainlyComposed(text)) {
    composed = NfcOf(text);
    if (!composed) {
      std::size_t pos = 0;
      std::size_t position = 1;
      while (const std::optional<Utf8Char> c = DecodeUtf8At(text, pos)) {
        pos += c->size;
        ++position;
      }
      encoding.unencodable.push_back(
          {{kReplacementCharacter, std::string(text.substr(pos, 1))}, position});
      return encoding;
    }
    // `t` now views `composed`, which is declared outside this block so that it lives as long as
    // the view.
    t = *composed;
  }
  const std::size_t n = t.size();
  // steps[i].cost: the fewest stored bytes of t[i..]; .entry: the text
  // entry taken at i (or kForm); .next: where the rest starts. Entries are
  // short: their steps live on the stack.
  struct Step {
    std::uint32_t cost;
    std::int32_t entry;
    std::uint32_t next;
  };
  // Costs are compared with this before anything is added to them, since adding to it would wrap
  // around to a small number that looks cheap.
  constexpr std::uint32_t kNoWay = std::numeric_limits<std::uint32_t>::max();
  constexpr std::int32_t kForm = -1;
  // The text needs one step more than its bytes, for its end, so 511 bytes is the longest that
  // fits here.
  constexpr std::size_t kStepsOnStack = 512;
  std::array<Step, kStepsOnStack> steps_on_stack;
  std::vector<Step> steps_on_heap;
  Step* const steps = n < kStepsOnStack ? steps_on_stack.data()
                                        : (steps_on_heap.resize(n + 1), steps_on_heap.data());
  std::fill(steps, steps + n + 1, Step{kNoWay, kForm, 0});
  // The empty rest costs nothing. For an empty text this is also the first step, so the result is
  // empty and counts as encoded.
  steps[n].cost = 0;
  for (std::size_t i = n; i-- > 0;) {
    const auto byte = static_cast<unsigned char>(t[i]);
    if ((byte & 0xC0) == 0x80) continue;  // inside a character
    Step& step = steps[i];
    if (byte == '{') {
      if (const std::size_t form = FormSizeAt(t, i, nullptr); form > 0) {
        std::string bytes;
        FormSizeAt(t, i, &bytes);
        if (steps[i + form].cost != kNoWay) {
          step.cost = steps[i + form].cost + static_cast<std::uint32_t>(bytes.size());
          step.next = static_cast<std::uint32_t>(i + form);
        }
        // A form is final: even when what follows it cannot be encoded, its "{" is not tried as a
        // table entry. EscapeBracesThatWouldReadAsForms counts on this rule.
        continue;
      }
    }
    const Utf8Char character = byte < 0x80 ? Utf8Char{byte, 1} : *DecodeUtf8At(t, i);
    const std::vector<std::uint32_t>* candidates = SpellingsStartingWith(character.code_point);
    if (!candidates) continue;
    const std::size_t character_size = character.size;
    for (const std::uint32_t index : *candidates) {
      const Spelling& spelling = spellings_[index];
      const std::size_t end = i + spelling.text.size();
      // The bounds test must come first, as it guards the access to steps[end]. A way that leads
      // nowhere is dropped before its text is compared.
      if (end > n || steps[end].cost == kNoWay) continue;
      // A text of one character is the character the candidates start with.
      if (spelling.text.size() != character_size &&
          t.compare(i, spelling.text.size(), spelling.text) != 0)
        continue;
      const std::uint32_t total =
          steps[end].cost + static_cast<std::uint32_t>(spelling.code.size());
      if (total < step.cost) {  // longest first: on a tie the longer text stays
        step.cost = total;
        step.entry = static_cast<std::int32_t>(index);
        step.next = static_cast<std::uint32_t>(end);
      }
    }
  }
  if (steps[0].cost == kNoWay) {
    // The composed text is passed, so the positions reported count composed characters.
    encoding.unencodable = FindUnencodable(t);
    return encoding;
  }
  encoding.stored.reserve(steps[0].cost);
  // Each step on this path was given its cost and its `next` together, and `next` lies further on,
  // so the walk ends at n.
  for (std::size_t i = 0; i < n; i = steps[i].next) {
    // kForm is also the value that unset steps start with, but the walk visits only steps that
    // have a way to the end.
    if (steps[i].entry == kForm) {
      FormSizeAt(t, i, &encoding.stored);
    } else {
      encoding.stored += spellings_[static_cast<std::size_t>(steps[i].entry)].code;
    }
  }
  return encoding;
}

}  // namespace eitool
