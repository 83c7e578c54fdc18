/*
 * Checks the conversion between stored game bytes and UTF-8 text through character tables, both
 * hand-written ones and the built-in template for each language. Most tests parse a small table
 * from a string, then encode text, decode bytes, or do both and expect the original back. Parsing
 * problems surface either as a thrown Error, or as a warning list on a table that still works.
 * Normalisation to composed letters is tested on its own as well, because table entries and input
 * text have to meet in the same form. The template tests compare the Russian table byte by byte
 * with the fixed code page mapping, then measure how the other alphabets use the letter codes.
 */
#include "core/formats/text/character_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/formats/text/stored_text.h"
#include "core/formats/text/table_templates.h"
#include "core/formats/text/text_table.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/size_limits.h"
#include "core/platform/unicode_nfc.h"

namespace eitool {
namespace {

// The name passed here is only a label for messages, which is why the expected errors and warnings
// below begin with "game.tbl".
CharacterTable Table(std::string_view text) { return CharacterTable::Parse(text, "game.tbl"); }

// A failed expectation does not stop the test: the caller still gets the stored bytes, which are
// empty when a character has no code, so its own comparison then fails too. Use it only for text
// that must encode completely.
std::string Encoded(const CharacterTable& table, std::string_view text) {
  const TableEncoding encoding = table.Encode(text);
  EXPECT_TRUE(encoding.Encoded()) << text;
  return encoding.stored;
}

// A small table of the game's kind: letters, a DTE entry, a space, a line
// break and a control code with a parameter.
constexpr std::string_view kGameTable =
    "01= \n"
    "22=A\n"
    "23=B\n"
    "43=b\n"
    "44=Б\n"
    "22=А\n"
    "8081=the\n"
    "55=t\n"
    "49=h\n"
    "46=e\n"
    "*EB\n"
    "$F0=color,1\n"
    "$F1=wait\n";

TEST(CharacterTable, DecodesAndEncodesBackTheSameBytes) {
  const CharacterTable table = Table(kGameTable);
  struct Case {
    std::string stored;
    std::string text;
  };
  // Each pair has to hold in both directions. F0 takes one parameter byte, so F0 0A reads as
  // {color:0A}, while F0 at the end of the data has nothing to take and falls back to the raw
  // escape {xF0}. Without that escape a byte with no code would be lost on the way back.
  const std::vector<Case> cases = {
      {"\x22\x01\x43", "A b"},
      {"\x44\x44", "ББ"},
      {"\x80\x81\x01\x55", "the t"},
      {"\x22\xEB\x23", "A\nB"},
      {"\xF0\x0A\x22", "{color:0A}A"},
      {"\xF1\x22", "{wait}A"},
      {"\x99\x22", "{x99}A"},  // no code: its escape form
      {"\x80\x22", "{x80}A"},  // the first byte of a longer code alone
      {"\xF0", "{xF0}"},       // a control code whose parameter is cut off
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.Decode(c.stored), c.text) << c.text;
    EXPECT_EQ(Encoded(table, c.text), c.stored) << c.text;
  }
}

// The encoder minimises the total byte count rather than taking the longest match at each
// position. In "abcd", starting with ab leaves c and d for 3 bytes, while a followed by bcd takes
// 01 11. Equal costs need a fixed rule, or the same text could give different bytes.
TEST(CharacterTable, EncodesIntoTheFewestBytesWithAFixedTieBreak) {
  const CharacterTable table = Table(
      "01=a\n02=b\n03=c\n04=d\n05=t\n06=h\n07=e\n"
      "10=ab\n11=bcd\n12=th\n13=he\n"
      "2021=xy\n22=x\n23=y\n");
  struct Case {
    std::string text;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"abcd", "\x01\x11"},  // the longest first match (ab, c, d) would take 3 bytes
      {"the", "\x12\x07"},   // th+e and t+he both take 2: the longer first entry wins
      {"xy", "\x20\x21"},    // a two-byte code saves nothing: the tie goes to the longer text
      {"abab", "\x10\x10"},
  };
  for (const Case& c : cases) EXPECT_EQ(Encoded(table, c.text), c.stored) << c.text;
}

TEST(CharacterTable, DecodesByTheLongestCode) {
  const CharacterTable table = Table("80=a\n8081=b\n808182=c\n");
  // The bytes split as 80 81 82, then 80 81, then 80, giving c, b and a. Each step must try the
  // longer codes first, or the entry for 80 would hide the other two.
  EXPECT_EQ(table.Decode("\x80\x81\x82\x80\x81\x80"), "cba");
  EXPECT_EQ(table.Decode("\x80\x82"), "a{x82}");
}

TEST(CharacterTable, AnAliasEncodesToItsCodeButTheFirstTextIsShown) {
  const CharacterTable table = Table(kGameTable);
  EXPECT_EQ(Encoded(table, "А"), "\x22");  // Cyrillic А through Latin A's code
  EXPECT_EQ(Encoded(table, "A"), "\x22");
  EXPECT_EQ(table.Decode("\x22"), "A");
  // Two texts for one code are a deliberate alias and stay silent, unlike one text for two codes,
  // which the next test expects to be reported.
  EXPECT_TRUE(table.Warnings().empty());
}

TEST(CharacterTable, TheSameTextForTwoCodesIsAWarningAndTheFirstWins) {
  const CharacterTable table = Table("22=A\n23=B\n24=A\n");
  ASSERT_EQ(table.Warnings().size(), 1u);
  EXPECT_NE(table.Warnings()[0].find("game.tbl, line 3"), std::string::npos) << table.Warnings()[0];
  EXPECT_NE(table.Warnings()[0].find("22"), std::string::npos) << table.Warnings()[0];
  EXPECT_EQ(Encoded(table, "A"), "\x22");
  // The losing code still decodes, so a stored 24 shows as A but is written back as 22. That
  // change of bytes is what the warning is about.
  EXPECT_EQ(table.Decode("\x24"), "A");
}

TEST(CharacterTable, AByteOrderMarkCrLfAndCommentsReadAsTheCleanTable) {
  const CharacterTable clean = Table(kGameTable);
  // The first comment line carries the language setting. The second contains "22=Z", which must
  // not be taken for an entry, or A would decode differently from the plain table.
  std::string saved = "\xEF\xBB\xBF# language: uk\r\n# a comment = with 22=Z\r\n\r\n";
  // Every line end becomes CR LF followed by a line of spaces and an empty comment. The entry for
  // 01 has a single space as its value, so the reader must drop the CR without trimming that
  // space.
  for (const char c : kGameTable) {
    if (c == '\n') {
      saved += "\r\n   \r\n#\r\n";  // blank lines and comments between the entries
    } else {
      saved += c;
    }
  }
  const CharacterTable windows = Table(saved);
  EXPECT_EQ(windows.Language(), "uk");
  EXPECT_TRUE(windows.Warnings().empty());
  // Starts at 1 because a code may not contain the byte 00.
  for (int byte = 1; byte < 256; ++byte) {
    // The braces build a two-character string. The second byte serves as the parameter when the
    // first is F0, so the control code is compared in its complete form too.
    const std::string stored{static_cast<char>(byte), '\x0A'};
    EXPECT_EQ(windows.Decode(stored), clean.Decode(stored)) << byte;
  }
  for (const char* text : {" ", "A b", "the Б", "А", "A\nB", "{color:0A}"}) {
    EXPECT_EQ(Encoded(windows, text), Encoded(clean, text)) << text;
  }
}

// Trailing spaces belong to the value: the three codes hold one space, two spaces, and "a" with a
// space, which together decode to three spaces, "a" and a space. Two spaces encode as the single
// byte 02, being shorter than 01 twice.
TEST(CharacterTable, TheValueIsTakenAsWritten) {
  const CharacterTable table = Table("01= \n02=  \n03=a \n");
  EXPECT_EQ(table.Decode("\x01\x02\x03"), "   a ");
  EXPECT_EQ(Encoded(table, "  "), "\x02");
  EXPECT_EQ(Encoded(table, "a "), "\x03");
}

TEST(CharacterTable, DecomposedLettersMatchTheComposedOnes) {
  // й and ї typed as a base letter and a combining mark, in the table and
  // in the text.
  const CharacterTable composed = Table("4D=й\n4E=ї\n");
  const CharacterTable decomposed = Table("4D=и\xCC\x86\n4E=і\xCC\x88\n");
  for (const CharacterTable* table : {&composed, &decomposed}) {
    EXPECT_EQ(Encoded(*table, "й"), "\x4D");
    EXPECT_EQ(Encoded(*table, "и\xCC\x86і\xCC\x88"), "\x4D\x4E");
    // Decoding gives the composed letters even when the table was typed with combining marks, so
    // the output does not depend on how the table was saved.
    EXPECT_EQ(table->Decode("\x4D\x4E"), "йї");
  }
}

TEST(CharacterTable, ABraceThatWouldReadAsAFormIsWrittenAsItsCode) {
  const CharacterTable table =
      Table("5C={\n59=x\n11=4\n12=1\n5E=}\n20=w\n21=a\n22=i\n23=t\n$F1=wait\n");
  struct Case {
    std::string stored;
    std::string text;
  };
  // In the first case the plain text would be {x41}, which encodes to the single byte 41 instead
  // of these five. Writing the opening brace as {x5C} breaks up the form. With two braces only the
  // second starts a form, so the first stays plain; {x4} has one digit and {w} names no control
  // code, so neither needs escaping.
  const std::vector<Case> cases = {
      {"\x5C\x59\x11\x12\x5E", "{x5C}x41}"},
      {"\x5C\x20\x21\x22\x23\x5E", "{x5C}wait}"},
      {"\x5C\x5C\x59\x11\x12\x5E", "{{x5C}x41}"},
      {"\x5C\x59\x11\x5E", "{x4}"},
      {"\x5C\x20\x5E", "{w}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.Decode(c.stored), c.text);
    EXPECT_EQ(Encoded(table, table.Decode(c.stored)), c.stored) << c.text;
  }
}

TEST(CharacterTable, ACharacterWithoutACodeIsNamedWithItsPlace) {
  const CharacterTable table = Table(kGameTable);
  const TableEncoding encoding = table.Encode("AБҐ bҐ");
  EXPECT_FALSE(encoding.Encoded());
  // Encoding is all or nothing: one missing character leaves no partial bytes, even though A and Б
  // have codes.
  EXPECT_TRUE(encoding.stored.empty());
  ASSERT_EQ(encoding.unencodable.size(), 2u);
  EXPECT_EQ(DescribeUnencodable(encoding.unencodable[0]), "\"Ґ\" (U+0490), character 3");
  // Positions count characters from 1, not UTF-8 bytes: A, Б, Ґ, space, b, Ґ puts the second Ґ at
  // 6.
  EXPECT_EQ(encoding.unencodable[1].position, 6u);
  // A control code with the wrong number of parameters is no control code.
  EXPECT_EQ(DescribeUnencodable(table.Encode("{color}").unencodable.at(0)),
            "\"{\" (U+007B), character 1");
  // A byte that is not valid UTF-8 is reported like a missing character and takes up one position.
  EXPECT_EQ(table.Encode("A\xFF").unencodable.at(0).position, 2u);
  // Only what the entries cannot reach counts: "c" alone, not the "d" after it.
  const CharacterTable dte = Table("10=ab\n11=cd\n12=d\n");
  // ab is covered by 10, but c only exists inside cd, and here X follows it. The d after X has its
  // own entry, so the encoder must resume after a gap to report just c and X.
  const TableEncoding partial = dte.Encode("abcXd");
  ASSERT_EQ(partial.unencodable.size(), 2u);
  EXPECT_EQ(partial.unencodable[0].character.utf8, "c");
  EXPECT_EQ(partial.unencodable[1].character.utf8, "X");
}

TEST(CharacterTable, EveryFaultIsAnErrorNamingTheFileAndLine) {
  struct Case {
    std::string table;
    std::string message;
  };
  // Each message is only the expected beginning. Where a fault conflicts with an earlier line, the
  // later line is blamed and the earlier one may be quoted. The last table is a single comment one
  // byte over the size limit, so nothing but its size can cause the refusal, and that message has
  // no line number.
  const std::vector<Case> cases = {
      {"22=A\n4=a\n", "game.tbl, line 2: the code \"4\" has an odd number of digits"},
      {"ZZ=a\n", "game.tbl, line 1: \"ZZ\" is no code"},
      {"22=A\r\n44\r\n", "game.tbl, line 2: \"44\" is no table line"},
      {"44=\n", "game.tbl, line 1: the code 44 has no text"},
      {"=a\n", "game.tbl, line 1: a code (hexadecimal digits"},
      {"0102030405=a\n", "game.tbl, line 1: the code 0102030405 is longer than 4 bytes"},
      {"44=\xFF\n", "game.tbl, line 1: this line is not UTF-8 text"},
      {"# \xC3\n", "game.tbl, line 1: this line is not UTF-8 text"},
      {"44=a\rb\n", "game.tbl, line 1: a lone CR"},
      {"0100=a\n", "game.tbl, line 1: the code 0100 holds the byte 00"},
      {"/00\n", "game.tbl, line 1: an end code"},
      {"!80=x\n", "game.tbl, line 1: table switches"},
      {"$F0=x41\n", "game.tbl, line 1: \"x41\" is no control code name"},
      {"$F0=co lor\n", "game.tbl, line 1: \"co lor\" is no control code name"},
      {"$F0=color,17\n", "game.tbl, line 1: after the \",\" comes the number"},
      {"$F0=color,x\n", "game.tbl, line 1: after the \",\" comes the number"},
      {"$F0\n", "game.tbl, line 1: a control code needs a name"},
      {"$F0=a\n$F1=a\n", "game.tbl, line 2: the control code name a is given to F0 already"},
      {"$F0=a\nF0=b\n", "game.tbl, line 2: the code F0 is a control code (line 1)"},
      {"EB=a\n*EB\n", "game.tbl, line 2: the code EB is given already (line 1)"},
      {"*G1\n", "game.tbl, line 1: \"G1\" is no code"},
      {"# language: Russian\n", "game.tbl, line 1: \"Russian\" is no language code"},
      {"# language: ru\n# language: uk\n", "game.tbl, line 2: a second \"# language:\" line"},
      {"44=" + std::string(kLongestTableText + 1, 'a') + "\n",
       "game.tbl, line 1: the text is longer"},
      {std::string(kCharacterTableLimit.Bytes + 1, '#'), "game.tbl: "},
  };
  for (const Case& c : cases) {
    try {
      Table(c.table);
      ADD_FAILURE() << "read without an error: " << c.message;
    } catch (const Error& error) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
    }
  }
}

TEST(CharacterTable, ReadsHexDigitsOfEitherCase) {
  const CharacterTable table = Table("8a=x\n8Bc0=y\n*eb\n$fa=z\n");
  EXPECT_EQ(table.Decode("\x8A\x8B\xC0\xEB\xFA"), "xy\n{z}");
}

TEST(UnicodeNfc, ComposesWhatIsDecomposedAndKeepsWhatIsComposed) {
  EXPECT_EQ(NfcOf("и\xCC\x86"), "й");
  EXPECT_EQ(NfcOf("e\xCC\x81t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(NfcOf("Привіт, світе"), "Привіт, світе");
  EXPECT_EQ(NfcOf("\xE2\x84\xAB"), "\xC3\x85");  // the Ångström sign is the letter Å
  EXPECT_EQ(NfcOf("Ж\xD2\x83"), "Ж\xD2\x83");    // a Cyrillic combining mark stays
  // The explicit length keeps the embedded null; built from the literal alone, the string would
  // end after "a".
  EXPECT_EQ(NfcOf(std::string("a\0b", 3)), std::string("a\0b", 3));
  // D0 opens a two-byte sequence that never continues, and FF cannot occur in UTF-8. Invalid input
  // yields no result rather than a repaired string.
  EXPECT_FALSE(NfcOf("\xD0"));
  EXPECT_FALSE(NfcOf("a\xFF"));
}

CharacterTable Template(std::string_view language) {
  const std::optional<std::string> text = TableTemplate(language);
  EXPECT_TRUE(text) << language;
  // With no template this parses an empty table, so the test carries on and reports its failures
  // instead of reading an empty optional.
  return CharacterTable::Parse(text.value_or(""), std::string(language) + ".tbl");
}

TEST(TableTemplates, TheRussianTableIsTodaysMapping) {
  const CharacterTable table = Template("ru");
  EXPECT_EQ(table.Language(), "ru");
  EXPECT_TRUE(table.Warnings().empty());
  // Every character the fixed mapping encodes, every Russian letter among
  // them (Ё and ё too), goes to the same stored byte.
  for (int text_byte = 0x20; text_byte <= 0xFF; ++text_byte) {
    if (text_byte == 0x7F || text_byte == 0x98) continue;  // no character
    const std::string text = Cp1251ToUtf8(std::string(1, static_cast<char>(text_byte)));
    const std::string stored(1, static_cast<char>(
                                    EncodeTextByte(static_cast<std::uint8_t>(text_byte))));
    EXPECT_EQ(Encoded(table, text), stored) << text;
  }
  const std::string sentence = "Съешь же ещё этих мягких булок, ЁЖ!";
  std::vector<MissingCharacter> missing;
  std::string today;
  for (const char c : Utf8ToTextBytes(sentence, missing))
    today += static_cast<char>(EncodeTextByte(static_cast<std::uint8_t>(c)));
  EXPECT_EQ(Encoded(table, sentence), today);
  // Every stored byte shows as the fixed mapping shows it, but for those
  // that would not come back: 0xA1 to 0xE0 (shown as letters, which are
  // stored elsewhere), the control bytes and the byte without a character
  // show as their escape, and 0x60 as the letter the rebuild draws there.
  for (int stored = 1; stored <= 0xFF; ++stored) {
    const std::string bytes(1, static_cast<char>(stored));
    const auto text_byte = DecodeStoredByte(static_cast<std::uint8_t>(stored));
    if (stored == 0x60) {
      EXPECT_EQ(table.Decode(bytes), "Ь");
    } else if (text_byte < 0x20 || text_byte == 0x98 || text_byte >= 0xC0) {
      std::string escape;
      AppendByteEscapeForm(escape, static_cast<unsigned char>(stored));
      EXPECT_EQ(table.Decode(bytes), escape) << stored;
      // The escape must lead back to the same byte, so text that is extracted and inserted
      // unedited keeps bytes that have no usable letter.
      EXPECT_EQ(Encoded(table, escape), bytes) << stored;
    } else {
      EXPECT_EQ(table.Decode(bytes), Cp1251ToUtf8(std::string(1, static_cast<char>(text_byte))))
          << stored;
    }
  }
}

TEST(TableTemplates, EachAlphabetFitsTheLetterCodes) {
  struct Case {
    std::string language;
    std::string capitals;  // the whole alphabet
    std::string smalls;
    std::size_t own_glyphs;
  };
  const std::vector<Case> cases = {
      {"ru", "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ", "абвгдежзийклмнопрстуфхцчшщъыьэюя",
       32},  // Ё: above
      {"uk", "АБВГҐДЕЄЖЗИІЇЙКЛМНОПРСТУФХЦЧШЩЬЮЯ", "абвгґдеєжзиіїйклмнопрстуфхцчшщьюя", 21},
      {"be", "АБВГДЕЁЖЗІЙКЛМНОПРСТУЎФХЦЧШЫЬЭЮЯ", "абвгдеёжзійклмнопрстуўфхцчшыьэюя", 20},
      {"bg", "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЬЮЯ", "абвгдежзийклмнопрстуфхцчшщъьюя", 19},
      {"sr", "АБВГДЂЕЖЗИЈКЛЉМНЊОПРСТЋУФХЦЧЏШ", "абвгдђежзијклљмнњопрстћуфхцчџш", 18},
      {"mk", "АБВГДЃЕЖЗЅИЈКЛЉМНЊОПРСТЌУФХЦЧЏШ", "абвгдѓежзѕијклљмнњопрстќуфхцчџш", 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    const CharacterTable table = Template(c.language);
    EXPECT_EQ(table.Language(), c.language);
    EXPECT_TRUE(table.Warnings().empty());
    const std::string capitals = Encoded(table, c.capitals);
    // Small letters share the capitals' codes, so text stored in these alphabets has no letter
    // case of its own.
    EXPECT_EQ(Encoded(table, c.smalls), capitals);
    std::size_t own = 0;
    for (const char code : capitals) {
      const auto byte = static_cast<unsigned char>(code);
      // 44 to 63 is a range of 32 codes. The 32 Russian letters listed fill it, while Ukrainian
      // puts only 21 of its 33 there and the rest reuse codes outside it, as А does with Latin A.
      if (byte >= 0x44 && byte <= 0x63) ++own;
    }
    EXPECT_EQ(own, c.own_glyphs);
    // Latin letters, digits and punctuation must keep the same codes whichever language is chosen.
    EXPECT_EQ(Encoded(table, "Hello, 42!"), Encoded(Template("ru"), "Hello, 42!"));
    // The game's own text keeps its Latin letters.
    EXPECT_EQ(table.Decode(Encoded(table, "cat")), "cat");
  }
  EXPECT_EQ(Encoded(Template("uk"), "А"), Encoded(Template("uk"), "A"));  // a Latin glyph
  // A language without a template gives an empty result, not an error or a default table.
  EXPECT_FALSE(TableTemplate("pl"));
}

}  // namespace
}  // namespace eitool
