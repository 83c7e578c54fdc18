#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/formats/text/po_text.h"

// A character table: which characters the game's stored bytes show, read
// from a file a translator can write and change (one a line, "44=Б"), so
// that any alphabet the game's font can be given fits, not only Russian.
//
// The file, UTF-8 with or without a byte-order mark, lines ended by LF or
// CR LF (a CR is never part of a value):
//
//   # a comment (a line whose first character is "#")
//   # language: uk      the language the table is for (a PO header's Language)
//   22=A                code 22 (hexadecimal, the stored bytes) shows "A"
//   44=Б
//   22=А                a second line for a code already given: an alias;
//                       the text (Cyrillic А here) is stored as that code
//                       too, but the code still shows as its first text
//   8081=the            a code of several bytes, a text of several
//                       characters (a DTE or MTE entry)
//   "01= "              the space: the value is taken exactly as written
//   *EB  or  *EB=line   a line break: shown as a line break ("\n") in texts
//   $F0=color,1         a control code, shown in texts as "{color}" followed,
//                       with ",N", by its N parameter bytes in hexadecimal:
//                       "{color:0A}"
//
// Blank lines are skipped; anything else is an error naming the file and the
// line. Texts are compared in Unicode's composed form (NFC). The same text
// given for two codes is a warning, and the first code keeps it.
//
// Through the table, stored bytes become text by the longest code that
// matches, and a byte no code matches shows as "{xHH}" (its stored value),
// which encodes back to that byte. A text becomes the fewest stored bytes
// its characters can be encoded in, multi-character entries included.
namespace eitool {

/// The longest code a table line may give, in bytes.
inline constexpr std::size_t kLongestTableCode = 4;
/// The longest text a table line may give, in bytes of UTF-8.
inline constexpr std::size_t kLongestTableText = 256;
/// The most parameter bytes a control code may take.
inline constexpr std::size_t kMostControlParameters = 16;

/// A character a text holds that the table has no code for.
struct UnencodableCharacter {
  MissingCharacter character;
  std::size_t position = 0;  ///< which character of the text, from 1 (after composition)
};

/// How a message names an unencodable character:
/// "\"Ґ\" (U+0490), character 5".
std::string DescribeUnencodable(const UnencodableCharacter& unencodable);

/// A text encoded through a table: its stored bytes, or the characters that
/// kept it from being encoded (then `stored` is empty).
struct TableEncoding {
  std::string stored;
  std::vector<UnencodableCharacter> unencodable;
  bool Encoded() const { return unencodable.empty(); }
};

class CharacterTable {
 public:
  /// Reads a table file's bytes; `file_name` names it in messages. Fails
  /// with Error naming the file and the line for anything that is not a
  /// table line, and for a file larger than kCharacterTableLimit.
  static CharacterTable Parse(std::string_view bytes, std::string_view file_name);

  /// Reads the table file at `path`.
  static CharacterTable Read(const std::string& path);

  /// What reading found doubtful but not wrong ("FILE, line N: ..."): the
  /// same text given for two codes.
  const std::vector<std::string>& Warnings() const { return warnings_; }

  /// The language its "# language: CODE" line names; empty without one.
  const std::string& Language() const { return language_; }

  /// The text of stored bytes (a string without its 0 byte).
  std::string Decode(std::string_view stored) const;

  /// The stored bytes of a UTF-8 text: the fewest bytes that encode it.
  /// Of several encodings of that length, the one whose first entry covers
  /// the most text is taken, and so on from left to right: a DTE entry is
  /// preferred to its characters one by one when both cost the same. "{xHH}"
  /// is the stored byte HH; "{name}" (with its parameters) a control code.
  TableEncoding Encode(std::string_view text) const;

 private:
  enum class Kind : std::uint8_t { kText, kLineBreak, kControl };

  // One code: how it decodes.
  struct Code {
    std::string bytes;
    Kind kind = Kind::kText;
    std::string text;  // the text, "\n" for a line break, the name of a control code
    std::size_t parameters = 0;
  };

  // One text that encodes: an entry's text or an alias.
  struct Spelling {
    std::string text;
    std::string code;
  };

  struct Control {
    std::string code;
    std::size_t parameters = 0;
  };

  class Reader;

  void AddCode(Code code);
  void IndexSpellings();
  void AppendDecoded(std::string& out, std::size_t code_index, std::string_view parameters) const;
  void EscapeBracesThatWouldReadAsForms(
      std::string& out, const std::vector<std::pair<std::size_t, std::size_t>>& pieces) const;
  std::size_t FormSizeAt(std::string_view text, std::size_t pos, std::string* stored) const;
  const std::vector<std::uint32_t>* SpellingsStartingWith(char32_t code_point) const;
  std::vector<UnencodableCharacter> FindUnencodable(std::string_view text) const;

  std::vector<Code> codes_;
  // A byte that stands alone whatever follows it, and the text it shows:
  // its own code's text or its escape. A size of 0 when the byte needs
  // the full look (longer codes start with it, a control code, a "{").
  struct PlainByte {
    std::array<char, 8> text{};
    std::uint8_t size = 0;
  };
  void IndexPlainBytes();

  std::array<std::int32_t, 256> single_byte_code_{};  // index into codes_, -1 for none
  std::array<PlainByte, 256> plain_bytes_{};
  std::array<std::vector<std::uint32_t>, 256> longer_codes_;  // by first byte, longest first
  std::vector<Spelling> spellings_;
  std::vector<std::vector<std::uint32_t>>
      spellings_below_0800_;  // by first code point, longest first
  std::unordered_map<char32_t, std::vector<std::uint32_t>> other_spellings_;
  std::unordered_map<std::string, Control> controls_;
  std::vector<std::string> warnings_;
  std::string language_;
};

}  // namespace eitool
