#include "core/formats/text/table_templates.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/formats/text/stored_text.h"
#include "core/formats/text/text_table.h"
#include "core/platform/codepage.h"
#include "core/platform/utf8.h"

namespace eitool {

namespace {

// A language's capital letters that need a glyph of their own, in its
// alphabet's order, and their small letters in the same order. The
// letters that look like Latin ones (А В Е І К М Н О Р С Т Х Ј Ѕ) are left
// out: they take the Latin letter's code and glyph.
struct Alphabet {
  std::string_view language;
  std::string_view name;
  std::string_view capitals;
  std::string_view smalls;
  std::string_view look_alikes;  // its letters shown by Latin glyphs, capitals
  std::string_view look_alike_smalls;
};

constexpr std::array<Alphabet, 6> kAlphabets = {{
    // Russian as the fixed mapping has it: all 32 capitals А to Я (Ё keeps
    // its own Windows-1251 code), no look-alikes.
    {"ru", "Russian", "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ", "абвгдежзийклмнопрстуфхцчшщъыьэюя", "",
     ""},
    {"uk", "Ukrainian", "БГҐДЄЖЗИЇЙЛПУФЦЧШЩЬЮЯ", "бгґдєжзиїйлпуфцчшщьюя", "АВЕІКМНОРСТХ",
     "авеікмнорстх"},
    {"be", "Belarusian", "БГДЁЖЗЙЛПУЎФЦЧШЫЬЭЮЯ", "бгдёжзйлпуўфцчшыьэюя", "АВЕІКМНОРСТХ",
     "авеікмнорстх"},
    {"bg", "Bulgarian", "БГДЖЗИЙЛПУФЦЧШЩЪЬЮЯ", "бгджзийлпуфцчшщъьюя", "АВЕКМНОРСТХ", "авекмнорстх"},
    {"sr", "Serbian", "БГДЂЖЗИЛЉЊПЋУФЦЧЏШ", "бгдђжзилљњпћуфцчџш", "АВЕЈКМНОРСТХ", "авејкмнорстх"},
    {"mk", "Macedonian", "БГДЃЖЗИЛЉЊПЌУФЦЧЏШ", "бгдѓжзилљњпќуфцчџш", "АВЕЅЈКМНОРСТХ",
     "авеѕјкмнорстх"},
}};

// The Latin capital each look-alike takes the code of.
constexpr std::string_view kLookAlikes = "АВЕІКМНОРСТХЈЅ";
constexpr std::string_view kTheirLatinLetters = "ABEIKMHOPCTXJS";

// The first code of the game's own letters c to z, which the fixed mapping
// gives to the capitals А to Я, and how many there are.
constexpr std::uint8_t kFirstLetterCode = 0x44;
constexpr std::size_t kLetterCodes = 32;

std::vector<std::string> Characters(std::string_view utf8) {
  std::vector<std::string> characters;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t size = DecodeUtf8At(utf8, pos)->size;
    characters.emplace_back(utf8.substr(pos, size));
    pos += size;
  }
  return characters;
}

class TemplateWriter {
 public:
  void Line(std::string_view text) {
    out_ += text;
    out_ += "\r\n";
  }
  void Entry(std::uint8_t code, std::string_view text) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", code);
    out_ += hex;
    out_ += '=';
    Line(text);
  }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_ = "\xEF\xBB\xBF";
};

void WriteHeader(TemplateWriter& out, const Alphabet& alphabet) {
  out.Line("# Character table for " + std::string(alphabet.name) +
           ", written by eitool table --template " + std::string(alphabet.language) + ".");
  out.Line("# language: " + std::string(alphabet.language));
  for (const std::string_view line : {
           "#",
           "# Each line gives a code (the bytes the game stores, in hexadecimal, as a",
           "# hex editor shows them), \"=\" and the character or text that code shows:",
           "#   44=Б",
           "# The text is taken exactly as written after \"=\": 01= (with a space) is the space.",
           "# A second line for a code already given is an alias: what it names is",
           "# stored as that code too, but the code is still shown as its first line.",
           "# The same text given to two codes: the first code keeps it (a warning).",
           "# More forms:",
           "#   8081=the        a code of several bytes, a text of several letters",
           "#   *EB             a line break (shown as a line break in the texts)",
           "#   $F0=color,1     a control code, shown as {color:0A}: its name and, after",
           "#                   the comma, how many parameter bytes follow it",
           "# Lines starting with # are comments. A byte no line gives is shown as {xHH}",
           "# and stored back as it was. Save the file as UTF-8.",
           "#",
           "# The codes from 01 on are the game's own characters, as the game has",
           "# always stored them. The codes 44 to 63 (the game's letters c to z and",
           "# the next few) are where the glyph sheet's letters go: the letters of",
           "# this language are given there as second lines, so texts keep their",
           "# Latin letters when the game's own text is extracted, and the",
           "# translation's letters are stored in those codes. Letters that look like",
           "# Latin ones use the Latin letter's code and glyph; small letters use",
           "# their capital's code.",
       }) {
    out.Line(line);
  }
}

// The game's own characters: a stored byte s is the Windows-1251 byte s + 31.
// Russian keeps all of Windows-1251 as the fixed mapping does; the other
// languages only ASCII, so that no letter of theirs already has a code.
void WriteOwnCharacters(TemplateWriter& out, bool whole_code_page) {
  out.Line("");
  out.Line(whole_code_page ? "# The game's own characters (Windows-1251 as the game stores it)."
                           : "# The game's own characters (ASCII as the game stores it).");
  const int last = whole_code_page ? 0xBF : 0x7E;
  for (int text_byte = 0x20; text_byte <= last; ++text_byte) {
    if (text_byte == 0x7F || text_byte == 0x98) continue;  // no character
    const auto byte = static_cast<std::uint8_t>(text_byte);
    out.Entry(EncodeTextByte(byte), Cp1251ToUtf8(std::string(1, static_cast<char>(byte))));
  }
}

void WriteLetters(TemplateWriter& out, const Alphabet& alphabet) {
  const std::vector<std::string> capitals = Characters(alphabet.capitals);
  const std::vector<std::string> smalls = Characters(alphabet.smalls);
  out.Line("");
  out.Line("# The letters that need a glyph of their own (" + std::to_string(capitals.size()) +
           " of the " + std::to_string(kLetterCodes) +
           " codes 44 to 63), each with its small letter.");
  for (std::size_t i = 0; i < capitals.size(); ++i) {
    const auto code = static_cast<std::uint8_t>(kFirstLetterCode + i);
    out.Entry(code, capitals[i]);
    out.Entry(code, smalls[i]);
  }
  if (alphabet.look_alikes.empty()) return;
  out.Line("");
  out.Line("# The letters shown by the Latin letter's glyph, with their small letters.");
  const std::vector<std::string> look_alikes = Characters(alphabet.look_alikes);
  const std::vector<std::string> look_alike_smalls = Characters(alphabet.look_alike_smalls);
  const std::vector<std::string> all_look_alikes = Characters(kLookAlikes);
  for (std::size_t i = 0; i < look_alikes.size(); ++i) {
    std::size_t which = 0;
    while (all_look_alikes[which] != look_alikes[i]) ++which;
    const auto latin = static_cast<std::uint8_t>(kTheirLatinLetters[which]);
    out.Entry(EncodeTextByte(latin), look_alikes[i]);
    out.Entry(EncodeTextByte(latin), look_alike_smalls[i]);
  }
}

}  // namespace

std::span<const std::string_view> TableTemplateLanguages() {
  static constexpr std::array<std::string_view, kAlphabets.size()> kLanguages = [] {
    std::array<std::string_view, kAlphabets.size()> languages{};
    for (std::size_t i = 0; i < kAlphabets.size(); ++i) languages[i] = kAlphabets[i].language;
    return languages;
  }();
  return kLanguages;
}

std::optional<std::string> TableTemplate(std::string_view language) {
  for (const Alphabet& alphabet : kAlphabets) {
    if (alphabet.language != language) continue;
    TemplateWriter out;
    WriteHeader(out, alphabet);
    WriteOwnCharacters(out, alphabet.language == "ru");
    WriteLetters(out, alphabet);
    return out.Take();
  }
  return std::nullopt;
}

}  // namespace eitool
