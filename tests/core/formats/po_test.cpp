// Text tables as gettext PO files and the one reader of edited text: the
// escape form, the writer's layout, what other editors write, every problem
// named with its line, UTF-8 bracketed files and the count of progress.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/formats/text/edited_text.h"
#include "core/formats/text/po_reader.h"
#include "core/formats/text/po_text.h"
#include "core/formats/text/po_writer.h"
#include "core/formats/text/text_table.h"
#include "core/platform/error.h"
#include "core/platform/file_stream.h"
#include "core/platform/paths.h"
#include "core/platform/utf8.h"
#include "core/run/replay.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// ---- The escape form ----------------------------------------------------------

TEST(PoText, EveryByteValueComesBackThroughThePoText) {
  // The counter is an int because an unsigned char can't reach 256 and the loop would not end. The
  // letters around the byte show that an escape neither swallows its neighbours nor depends on
  // standing at the start or end of the text.
  for (int b = 0; b < 256; ++b) {
    const std::string bytes = std::string("a") + static_cast<char>(b) + "z";
    const std::string po = TextBytesToPoText(bytes);
    std::vector<MissingCharacter> missing;
    EXPECT_EQ(PoTextToTextBytes(po, missing), bytes) << b << " as " << po;
    // The list must stay empty because the writer emits only characters that have a Windows-1251
    // byte or stand as {xHH}; an entry here would mean the two directions use different tables.
    EXPECT_TRUE(missing.empty()) << b;
    // Nothing an editor would hide or a PO line could not hold.
    for (const char c : po) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << b;
  }
}

// Only an opening brace that begins a complete {xHH} is itself escaped: {x41} becomes {x7B}x41},
// which reads back as a brace followed by x41}. In {x4G} the G is no hexadecimal digit, so that
// text can't be mistaken for an escape and stays as it is.
TEST(PoText, BytesWithoutAPrintableCharacterAreWrittenVisibly) {
  const struct {
    std::string bytes;
    std::string po;
  } cases[] = {
      {"A\nB", "A{x0A}B"},
      {std::string("\0\r\x1F", 3), "{x00}{x0D}{x1F}"},
      {"\x7F\x98", "{x7F}{x98}"},
      {"\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
      {"\xA8\xB8\xB9", "Ёё№"},
      {"{x41}", "{x7B}x41}"},  // a literal that would read as an escape
      {"{x4G} {x41 {", "{x4G} {x41 {"},
      {"\"\\", "\"\\"},  // PO's own escapes are the writer's business
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextBytesToPoText(c.bytes), c.po);
    std::vector<MissingCharacter> missing;
    EXPECT_EQ(PoTextToTextBytes(c.po, missing), c.bytes);
  }
  // Reading is a little wider than writing: the writer puts out capital digits, but {x0a} typed by
  // hand gives the same line feed as {x0A}. A capital X makes it plain text, which passes through
  // unchanged.
  std::vector<MissingCharacter> missing;
  EXPECT_EQ(PoTextToTextBytes("{x0a}{X0A}", missing),
            "\n{X0A}");  // "x" only, digits in either case
}

// A character without a byte is left out of the result and recorded, and conversion goes on, so
// one pass finds them all in text order. Callers must look at the list, since the returned "abc"
// alone doesn't show that anything was dropped.
TEST(PoText, CharactersWithoutAWindows1251ByteAreListedWithTheirCodePoints) {
  std::vector<MissingCharacter> missing;
  EXPECT_EQ(PoTextToTextBytes("a→b😀c", missing), "abc");
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_EQ(DescribeMissing(missing[0]), "\"→\" (U+2192)");
  EXPECT_EQ(DescribeMissing(missing[1]), "\"😀\" (U+1F600)");
}

// ---- The writer ------------------------------------------------------------------

TEST(PoWriter, StringsAreEscapedAndLongOnesWrappedAfterBlanks) {
  // The width of 79 includes the keyword and quotes. On one line, msgid, a blank and two quotes
  // take 8 columns, so 71 characters just fit. Longer text starts with an empty string and goes on
  // in lines of at most 77 characters plus two quotes, hence 100 letters split into 77 and 23. A
  // break after a blank keeps the blank at the end of the earlier line, so joining the pieces
  // restores the text.
  const struct {
    const char* what;
    std::string text;
    std::string written;
  } cases[] = {
      {"short", "Hello", "msgid \"Hello\"\n"},
      {"quotes and backslashes", "a\"b\\c", "msgid \"a\\\"b\\\\c\"\n"},
      {"empty", "", "msgid \"\"\n"},
      {"exactly 79 columns", std::string(71, 'x'), "msgid \"" + std::string(71, 'x') + "\"\n"},
      {"past 79 columns, broken after a blank", std::string(50, 'a') + " " + std::string(40, 'b'),
       "msgid \"\"\n\"" + std::string(50, 'a') + " \"\n\"" + std::string(40, 'b') + "\"\n"},
      {"no blank: cut at the width", std::string(100, 'c'),
       "msgid \"\"\n\"" + std::string(77, 'c') + "\"\n\"" + std::string(23, 'c') + "\"\n"},
      {"Cyrillic counts one column a letter",
       std::string(35, ' ') + "Жжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжж",
       "msgid \"" + std::string(35, ' ') + "Жжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжжж\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    AppendPoString(out, "msgid", c.text);
    EXPECT_EQ(out, c.written);
    // Walks the output line by line without the line feeds. It needs the text to end in a line
    // feed, because npos + 1 wraps to 0 and the walk would start over.
    for (std::size_t start = 0, end = 0; start < out.size(); start = end + 1) {
      end = out.find('\n', start);
      const std::string line = out.substr(start, end - start);
      // Converting a line to Windows-1251 turns each two-byte Cyrillic letter into one byte, so
      // size() gives columns. The UTF-8 size of the Cyrillic case would be well past 79 although
      // the line fits. The list of missing characters is needed only for the call.
      std::vector<MissingCharacter> none;
      EXPECT_LE(PoTextToTextBytes(line, none).size(), 79u) << line;  // one byte a character here
    }
    // Reading the string back proves that wrapping and escaping lose nothing. The msgctxt matters
    // for the empty case: an empty msgid without a context is the PO header and would not be
    // counted as a message.
    const PoCatalog back = ReadPo("msgctxt \"0\"\n" + out + "msgstr \"\"\n", "t.po");
    ASSERT_EQ(back.messages.size(), 1u);
    EXPECT_EQ(back.messages[0].id, c.text);
  }
}

// The index appears twice, in decimal in the reference and in hexadecimal as the context, so 12
// goes with 0000000C. The text goes in as Windows-1251 bytes and comes out as UTF-8. Its line feed
// becomes {x0A} rather than PO's \n, so msgfmt's rule about matching line feeds at both ends
// doesn't apply to it.
TEST(PoWriter, AMessageCarriesTheIdAsContextAndAReference) {
  std::string out;
  AppendPoMessage(out, "MENU.OFS", 12, "0000000C", "\xCF\xF0\xE8\xE2\xE5\xF2\n");
  EXPECT_EQ(out, "\n#: MENU.OFS:12\nmsgctxt \"0000000C\"\nmsgid \"Привет{x0A}\"\nmsgstr \"\"\n");
}

// A source that is a printf format string: the message says so, and
// msgfmt --check and editors then hold the translation's conversions
// against it. The flag is no fuzziness.
TEST(PoWriter, AMessageWhoseSourceIsAPrintfFormatIsCFormat) {
  // One percent sign that starts no accepted conversion disqualifies the whole text, even beside a
  // good one: "%d OF 100% " has a valid %d, but its last percent sign is followed by nothing but a
  // blank. A doubled %% counts as valid.
  const struct {
    const char* text;
    bool c_format;
  } cases[] = {{"%d GOLD", true},
               {"%5.2f%%", true},
               {"100% SURE", false},
               {"%d OF 100% ", false},
               {"GOLD", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    AppendPoMessage(out, "MENU.OFS", 1, "00000001", c.text);
    // The search string fixes the order as well as the flag: reference, flags, then msgctxt. The
    // flag has to stand above msgctxt, since a comment inside a message is refused by the reader.
    EXPECT_EQ(out.find("\n#: MENU.OFS:1\n#, c-format\nmsgctxt") != std::string::npos, c.c_format)
        << out;
    const PoCatalog catalog = ReadPo(out, "t.po");
    ASSERT_EQ(catalog.messages.size(), 1u);
    EXPECT_FALSE(catalog.messages[0].fuzzy);
    EXPECT_EQ(catalog.messages[0].id, c.text);
  }
}

// A name from a system with another code page (here Windows-1251 bytes on
// a system of UTF-8 names) still gives a UTF-8 PO: the header keeps the
// name's bytes in octal escapes, the comments show them as {xHH}.
TEST(PoWriter, ATableNameThatIsNotUtf8GivesAUtf8Po) {
  // The literal is split because a C++ \x escape takes every hexadecimal digit that follows; \xDE1
  // would be read as one value instead of the byte 0xDE and the digit 1.
  const std::string name =
      "\xCC\xC5\xCD\xDE"
      "1.OFS";  // МЕНЮ1.OFS; a digit right after an escaped byte
  std::string out;
  AppendPoHeader(out, name, "eitool 1.0");
  AppendPoMessage(out, name, 0, "00000000", "A");
  EXPECT_TRUE(IsValidUtf8(out));
  EXPECT_NE(out.find("# {xCC}{xC5}{xCD}{xDE}1.OFS: its texts"), std::string::npos) << out;
  // 0xDE is 336 in octal, and an octal escape ends after three digits, so \3361 reads as that byte
  // and then the 1 of the name. A hexadecimal escape in the PO would take the 1 as a further
  // digit.
  EXPECT_NE(out.find("\"Project-Id-Version: \\314\\305\\315\\3361.OFS\\n\"\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("#: {xCC}{xC5}{xCD}{xDE}1.OFS:0\n"), std::string::npos) << out;
  // The header is read but kept out of the messages, so just the one appended message is counted.
  const PoCatalog catalog = ReadPo(out, "t.po");
  ASSERT_EQ(catalog.messages.size(), 1u);
  EXPECT_EQ(catalog.messages[0].id, "A");
}

// ---- The reader: what other editors write --------------------------------------

TEST(PoReader, WhatOtherEditorsWriteReadsTheSame) {
  // Expected values are the decoded strings, so differences in layout must vanish: "A " and "b"
  // join into "A b" whether they share a line or not. In the case with C escapes, \101 is octal
  // for 65, the letter A, and \x42 is the letter B.
  const struct {
    const char* what;
    std::string po;
    std::string id;
    std::string translation;
    bool fuzzy;
  } cases[] = {
      {"as written", "msgctxt \"1\"\nmsgid \"A b\"\nmsgstr \"C d\"\n", "A b", "C d", false},
      {"rewrapped", "msgctxt \"1\"\nmsgid \"\"\n\"A \"\n\"b\"\nmsgstr \"\"\n  \"C\"\n\" d\"\n",
       "A b", "C d", false},
      {"comments and flags",
       "# translator\n#. extracted\n#: MENU.OFS:1\n#, fuzzy, c-format\n#| msgid \"old\"\n"
       "msgctxt \"1\"\nmsgid \"A b\"\nmsgstr \"C d\"\n",
       "A b", "C d", true},
      {"C escapes", "msgctxt \"1\"\nmsgid \"A\\nb\\t\\\"\\\\\"\nmsgstr \"\\101\\x42\"\n",
       "A\nb\t\"\\", "AB", false},
      {"CR LF lines", "msgctxt \"1\"\r\nmsgid \"A b\"\r\nmsgstr \"C d\"\r\n", "A b", "C d", false},
      {"obsolete messages are no part of it",
       "#~ msgctxt \"0\"\n#~ msgid \"x\"\n#~ msgstr \"y\"\n\n"
       "msgctxt \"1\"\nmsgid \"A b\"\nmsgstr \"C d\"\n",
       "A b", "C d", false},
      // gettext's tokens need not stand one to a line.
      {"two strings on one line", "msgctxt \"1\"\nmsgid \"A \" \"b\"\nmsgstr \"C\"\" d\"\n", "A b",
       "C d", false},
      {"a keyword with its string on the next line",
       "msgctxt \"1\"\nmsgid\n\"A b\"\nmsgstr\n\"C d\"\n", "A b", "C d", false},
      {"no blank after the keyword, form feeds as blanks",
       "msgctxt\"1\"\nmsgid\f\"A b\"\n\vmsgstr \"C d\"\n", "A b", "C d", false},
      {"a comment after msgstr's string",
       "msgctxt \"1\"\nmsgid \"A b\"\nmsgstr \"C d\" # checked\n", "A b", "C d", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A byte-order mark, as some editors write, changes nothing.
    const std::string po =
        "\xEF\xBB\xBFmsgid \"\"\nmsgstr \"Content-Type: text/plain; charset=utf-8\\n\"\n\n" + c.po;
    const PoCatalog catalog = ReadPo(po, "MENU.po");
    ASSERT_EQ(catalog.messages.size(), 1u);
    const PoMessage& m = catalog.messages[0];
    EXPECT_EQ(m.context, "1");
    EXPECT_EQ(m.id, c.id);
    EXPECT_EQ(m.translation, c.translation);
    EXPECT_EQ(m.fuzzy, c.fuzzy);
    EXPECT_EQ(catalog.header_line, 1u);
  }
}

TEST(PoReader, BrokenSyntaxIsRefusedAtItsLine) {
  const struct {
    std::string po;
    const char* message;
  } cases[] = {
      {"msgid \"a\"\nmsgstr \"b\n", "t.po:2: a string must stand between double quotes"},
      {"msgid \"a\"\nmsgstr \"b\"c\"\n",
       "t.po:2: a double quote inside a string must be written \\\""},
      {"msgid \"a\"\nmsgstr \"\\q\"\n", "t.po:2: unknown escape \\q"},
      {"msgid \"a\"\nmsgstr \"b\\\"\n", "t.po:2: a string ends in a lone backslash"},
      {"\"loose\"\n", "t.po:1: a string that follows no keyword"},
      {"msgid \"a\"\nmsgid \"b\"\n", "t.po:2: a second msgid in one message"},
      {"msgstr \"b\"\n", "t.po:1: msgstr that follows no msgid"},
      {"msgid \"a\"\nmsgstr \"b\"\nmsgstr \"c\"\n", "t.po:3: a second msgstr in one message"},
      {"msgid \"a\"\n", "t.po:1: the message that starts at line 1 has no msgstr"},
      {"msgid \"a\"\nmsgstr[1] \"b\"\n", "t.po:2: msgstr[1] in a message without msgid_plural"},
      {"msgid \"a\"\nmsgtext \"b\"\n", "t.po:2: unknown keyword \"msgtext\""},
      {"msgid \"a\"\nmsgstr\n\nmsgid \"b\"\n", "t.po:2: a keyword without its string"},
      // msgfmt checks these of every translated message but for an empty source.
      {"msgid \"a\"\nmsgstr \"b\\n\"\n",
       "t.po:2: msgid and msgstr do not both end with \\n, which msgfmt refuses: end both with \\n "
       "or neither"},
      {"msgid \"\\na\"\nmsgstr \"b\"\n",
       "t.po:2: msgid and msgstr do not both begin with \\n, which msgfmt refuses: begin both with "
       "\\n or neither"},
      {"msgid \"a\"\nmsgstr \"b\" x\n", "t.po:2: unknown keyword \"x\""},
      {"msgid \"a\"\nmsgstr \"b\" \"c\n", "t.po:2: a string must stand between double quotes"},
      {"msgid \"a\"\nmsgstr \"\xCF\xF0\"\n",
       "t.po:2: the line is not UTF-8 text: save the file as UTF-8"},
      {"msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=CP1251\\n\"\n",
       "t.po:1: the header declares charset=CP1251; save the file as UTF-8"},
  };
  for (const auto& c : cases) {
    // MessageOf gives the text of the error that the call throws, or "(no error)" if it throws
    // none, so input that is wrongly accepted fails here with a readable difference.
    EXPECT_EQ(test::MessageOf([&] { ReadPo(c.po, "t.po"); }), c.message) << c.po;
  }
}

// Flags belong to the message below them, an obsolete one included (msgmerge
// writes "#, fuzzy" above the "#~" lines of a message it retires), and each
// flags line decides anew, as gettext reads them.
TEST(PoReader, FlagsBelongToTheMessageBelowThemAsGettextReadsThem) {
  // Each case is placed directly above the same current message, and only that message's flag is
  // checked. An obsolete message uses up the flags above it, so they don't leak into the next one.
  // Flags are compared as whole words, so fuzzyish doesn't count, and the comma must follow the #
  // at once. Of several flags lines the last one wins: fuzzy and then c-format leaves the message
  // not fuzzy.
  const struct {
    const char* what;
    std::string po;
    bool fuzzy;
  } cases[] = {
      {"fuzzy above an obsolete message",
       "#, fuzzy\n#~ msgctxt \"0\"\n#~ msgid \"x\"\n#~ msgstr \"y\"\n\n", false},
      {"fuzzy inside the obsolete lines",
       "#~ #, fuzzy\n#~ msgctxt \"0\"\n#~ msgid \"x\"\n#~ msgstr \"y\"\n", false},
      {"fuzzy above obsolete previous-source lines",
       "#, fuzzy\n#~| msgid \"w\"\n#~ msgid \"x\"\n#~ msgstr \"y\"\n", false},
      {"fuzzy among flags apart by blanks", "#, fuzzy c-format\n", true},
      {"fuzzy without a blank", "#,fuzzy\n", true},
      {"fuzzy after another flag", "#, c-format,fuzzy\n", true},
      {"fuzzy before another flag", "#, fuzzy, c-format\n", true},
      {"fuzzy with other comments after it", "#, fuzzy\n#. extracted\n#| msgid \"old\"\n", true},
      {"a later flags line without fuzzy", "#, fuzzy\n#, c-format\n", false},
      {"a later flags line with fuzzy", "#, c-format\n#, fuzzy\n", true},
      {"a translator comment that only looks like flags", "# , fuzzy\n", false},
      {"a flag that only starts like fuzzy", "#, fuzzyish\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PoCatalog catalog = ReadPo(c.po + "msgctxt \"1\"\nmsgid \"A\"\nmsgstr \"B\"\n", "t.po");
    // An obsolete message is not counted, so the current message is the only one in every case.
    ASSERT_EQ(catalog.messages.size(), 1u);
    EXPECT_EQ(catalog.messages[0].context, "1");
    EXPECT_EQ(catalog.messages[0].fuzzy, c.fuzzy);
  }
}

// gettext takes comments only between messages; inside one, whatever kind,
// msgfmt stops with a syntax error, and so does the reader, at the line.
TEST(PoReader, ACommentInsideAMessageIsRefusedAtItsLine) {
  const std::string inside =
      "a comment inside the message that starts at line 1, which gettext refuses: "
      "move it above the message";
  for (const char* comment :
       {"#, fuzzy", "# translator", "#. extracted", "#: MENU.OFS:1", "#", "#,"}) {
    SCOPED_TRACE(comment);
    const std::string between_id_and_str =
        std::string("msgctxt \"1\"\nmsgid \"A\"\n") + comment + "\nmsgstr \"B\"\n";
    EXPECT_EQ(test::MessageOf([&] { ReadPo(between_id_and_str, "t.po"); }), "t.po:3: " + inside);
    const std::string between_ctxt_and_id =
        std::string("msgctxt \"1\"\n") + comment + "\nmsgid \"A\"\nmsgstr \"B\"\n";
    EXPECT_EQ(test::MessageOf([&] { ReadPo(between_ctxt_and_id, "t.po"); }), "t.po:2: " + inside);
    const std::string inside_id = std::string("msgid \"\"\n") + comment + "\n\"A\"\nmsgstr \"B\"\n";
    EXPECT_EQ(test::MessageOf([&] { ReadPo(inside_id, "t.po"); }), "t.po:2: " + inside);
  }
  const struct {
    std::string po;
    const char* message;
  } cases[] = {
      {"msgid \"A\"\n#| msgid \"x\"\nmsgstr \"B\"\n",
       "t.po:2: a previous-source line (#|) inside a message, which gettext refuses"},
      {"#| msgid \"x\"\n#, fuzzy\nmsgid \"A\"\nmsgstr \"B\"\n",
       "t.po:2: a comment between the previous-source lines (#|) and their message, which gettext "
       "refuses: "
       "move it above them"},
      {"#| garbage\nmsgid \"A\"\nmsgstr \"B\"\n",
       "t.po:1: #| garbage out of place: the previous source is #| msgctxt, #| msgid, #| "
       "msgid_plural"},
      {"#| msgid \"x\"\n", "t.po:1: previous-source lines (#|) that no message follows"},
      {"msgid \"A\"\n#~ msgstr \"B\"\n",
       "t.po:2: an obsolete line (#~) and a current one in one message, which gettext refuses: "
       "mark all its "
       "lines #~ or none"},
      {"#~ msgid \"A\"\n#~ msgstr \"B\"\n\"C\"\n",
       "t.po:3: an obsolete line (#~) and a current one in one message, which gettext refuses: "
       "mark all its "
       "lines #~ or none"},
      {"#~ msgid \"A\"\n", "t.po:1: the message that starts at line 1 has no msgstr"},
      {"#~ msgid \"A\"\n#~ msgstr \"B\" x\n", "t.po:2: unknown keyword \"x\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::MessageOf([&] { ReadPo(c.po, "t.po"); }), c.message) << c.po;
  }
  // A bare "#~" holds no token at all, so gettext lets it stand anywhere.
  const PoCatalog catalog =
      ReadPo("msgctxt \"1\"\n#~\nmsgid \"A\"\nmsgstr \"B\"\n#~\n\"C\"\n", "t.po");
  ASSERT_EQ(catalog.messages.size(), 1u);
  // The bare mark doesn't close the message either: the string after it still continues msgstr,
  // which gives "B" and "C" joined.
  EXPECT_EQ(catalog.messages[0].translation, "BC");
}

// Each escape as msgfmt reads it (found by running msgfmt and reading the
// .mo it writes); where msgfmt's reading is not what the writer plainly
// meant, the file is refused at the line.
TEST(PoReader, EscapesReadAsMsgfmtReadsThemOrAreRefused) {
  // The escape column is PO source, so each backslash is doubled for C++; the other column holds
  // the bytes it must give. \12 is 10, a line feed, \123 is 83, the letter S, and \1234 is S
  // followed by a plain 4. A closed and reopened string ends a hexadecimal escape, which is how
  // \x41 and then B gives AB.
  const struct {
    const char* escape;
    std::string read;
  } read[] = {
      {"\\a\\b\\f\\n\\r\\t\\v", "\a\b\f\n\r\t\v"},
      {"\\\\\\\"", "\\\""},
      {"\\1|\\12|\\123|\\1234", "\x01|\n|S|S4"},  // one to three octal digits
      {"\\377|\\177", "\xFF|\x7F"},
      {"\\x4|\\x41|\\xfF|\\x41\"\"B", "\x04|A|\xFF|AB"},
      {"\\303\\251\\xC3\\xA9", "\xC3\xA9\xC3\xA9"},
  };
  for (const auto& c : read) {
    SCOPED_TRACE(c.escape);
    // The source "a" neither begins nor ends with a line feed, so no translation here may do so,
    // or the reader would refuse it for that reason. This is why the line feeds in the table stand
    // in the middle.
    const PoCatalog catalog =
        ReadPo(std::string("msgid \"a\"\nmsgstr \"") + c.escape + "\"\n", "t.po");
    ASSERT_EQ(catalog.messages.size(), 1u);
    EXPECT_EQ(catalog.messages[0].translation, c.read);
  }
  const std::string kZeroByte =
      " is a 0 byte, where gettext ends the string and drops the rest; write {x00} for a 0 byte of "
      "the text";
  // The byte named in a message is the low 8 bits of all the digits: 0x41B gives 0x1B, and 0x100
  // gives 0x00. Even \x0041, whose value fits a byte, is refused, because it looks like a
  // four-digit character code. The long run of digits is quoted only in its first seven, yet its
  // byte must still come out as 0x41. In octal, \400 is 256, the first value past a byte.
  const struct {
    const char* escape;
    std::string message;
  } refused[] = {
      // msgfmt refuses these too.
      {"\\?", "\\? is no escape in a PO file (msgfmt refuses it): write ? alone"},
      {"\\'", "\\' is no escape in a PO file (msgfmt refuses it): write ' alone"},
      {"\\8", "unknown escape \\8"},
      {"\\e", "unknown escape \\e"},
      {"\\u0041", "unknown escape \\u"},
      {"\\xg", "\\x without hexadecimal digits"},
      // msgfmt reads these, but not as meant: a 0 byte ends the string there...
      {"A\\0B", "\\0" + kZeroByte},
      {"\\000", "\\000" + kZeroByte},
      {"\\x00", "\\x00" + kZeroByte},
      // ...every hexadecimal digit belongs to \x, and values wrap at 256.
      {"\\x41B",
       "\\x41B: gettext reads every hexadecimal digit after \\x, which makes this the one byte "
       "0x1B; write "
       "two digits and go on in a new string, as in \"\\x41\" \"B\""},
      {"\\x0041",
       "\\x0041: gettext reads every hexadecimal digit after \\x, which makes this the one byte "
       "0x41; "
       "write two digits and go on in a new string, as in \"\\x41\" \"B\""},
      {"\\x100",
       "\\x100: gettext reads every hexadecimal digit after \\x, which makes this the one byte "
       "0x00; "
       "write two digits and go on in a new string, as in \"\\x41\" \"B\""},
      {"\\x41414141414141414141",
       "\\x4141414...: gettext reads every hexadecimal digit after \\x, which makes this "
       "the one byte 0x41; write two digits and go on in a new string, as in \"\\x41\" \"B\""},
      {"\\400", "\\400 is past the byte values (\\377 is the last); gettext keeps its low 8 bits"},
      {"\\777", "\\777 is past the byte values (\\377 is the last); gettext keeps its low 8 bits"},
  };
  for (const auto& c : refused) {
    const std::string po = std::string("msgid \"a\"\nmsgstr \"x\"\n\"") + c.escape + "\"\n";
    EXPECT_EQ(test::MessageOf([&] { ReadPo(po, "t.po"); }), "t.po:3: " + c.message) << po;
  }
  // A raw 0 byte ends a string for gettext just the same.
  EXPECT_EQ(test::MessageOf(
                [&] { ReadPo(std::string("msgid \"a\"\nmsgstr \"x\0y\"\n", 20), "t.po"); }),
            "t.po:2: the line holds a 0 byte, which gettext takes for the end of the string");
}

// The character set is the one of Content-Type; gettext takes the first
// "charset=" anywhere in the header, so a header where the two differ is
// refused rather than read one way or the other.
TEST(PoReader, TheCharacterSetIsContentTypesAndGettextsAlike) {
  // The fields are pasted between quotes in the PO, so their \\n is PO's own escape for the end of
  // a header field. Field names and charset values are compared without regard to case, and a
  // header without a charset or with the word CHARSET passes. Where two charsets differ, the first
  // found anywhere in the header decides the message, even if Content-Type itself says UTF-8.
  const struct {
    const char* what;
    std::string fields;
    std::string message;
  } cases[] = {
      {"UTF-8", "Content-Type: text/plain; charset=UTF-8\\n", "(no error)"},
      {"any letter case", "content-type: text/plain; charset=utf-8\\n", "(no error)"},
      {"none at all", "Project-Id-Version: x\\n", "(no error)"},
      {"the template's placeholder", "Content-Type: text/plain; charset=CHARSET\\n", "(no error)"},
      {"another one in Content-Type",
       "X-Note: once charset=UTF-8\\nContent-Type: text/plain; charset=KOI8-R\\n",
       "t.po:1: the header's Content-Type declares charset=KOI8-R, but gettext reads the first "
       "charset= of the "
       "header, charset=UTF-8: remove that one"},
      {"another one before Content-Type",
       "Last-Translator: me charset=KOI8-R\\nContent-Type: text/plain; charset=UTF-8\\n",
       "t.po:1: the header's Content-Type declares charset=UTF-8, but gettext reads the first "
       "charset= of the "
       "header, charset=KOI8-R: remove that one"},
      {"only outside Content-Type", "X-Note: charset=CP1251\\n",
       "t.po:1: the header declares charset=CP1251; save the file as UTF-8"},
      {"ASCII, but the file is not", "Content-Type: text/plain; charset=ASCII\\n",
       "t.po:1: the header declares charset=ASCII; save the file as UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The Cyrillic letter in msgstr is what makes the ASCII case fail: the declaration is untrue
    // only because the file holds a character beyond ASCII.
    const std::string po =
        "msgid \"\"\nmsgstr \"" + c.fields + "\"\n\nmsgctxt \"1\"\nmsgid \"A\"\nmsgstr \"Б\"\n";
    EXPECT_EQ(test::MessageOf([&] { ReadPo(po, "t.po"); }), c.message);
  }
  // The same ASCII declaration is accepted when every byte is ASCII, since the file is then valid
  // UTF-8 as well and both readings agree.
  EXPECT_EQ(test::MessageOf([&] {
              ReadPo(
                  "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ASCII\\n\"\n\n"
                  "msgid \"A\"\nmsgstr \"B\"\n",
                  "t.po");
            }),
            "(no error)");
}

// ---- Edited text: a PO matched to the table ------------------------------------

std::string Po(const std::string& messages) {
  return "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n" + messages;
}

std::string Message(const char* id, const char* source, const char* translation,
                    bool fuzzy = false) {
  return std::string("\n") + (fuzzy ? "#, fuzzy\n" : "") + "msgctxt \"" + id + "\"\nmsgid \"" +
         source + "\"\nmsgstr \"" + translation + "\"\n";
}

// Messages are matched by msgctxt and not by position: entry 1 comes first in the file, yet the
// result is in table order. The line kept for an entry is that of its msgctxt, 4 for the first
// message and 8 for the second. An entry without a usable translation falls back to its msgid, so
// each entry has text to insert.
TEST(EditedPo, EachEntryTakesItsTranslationUnlessEmptyOrFuzzy) {
  const std::string po = Po(Message("00000001", "Yes", "Да") + Message("00000000", "Hello", "") +
                            Message("00000002", "No", "Нет", true));
  const EditedText text = ParseEditedText(po, "/w/MENU.po", {.entries = 3});
  EXPECT_TRUE(text.errors.empty());
  ASSERT_EQ(text.entries.size(), 3u);
  EXPECT_EQ(text.entries[0].text, "Hello");
  EXPECT_EQ(text.entries[0].state, EntryState::kUntranslated);
  EXPECT_EQ(text.entries[0].line, 8u);
  EXPECT_EQ(text.entries[1].text, "\xC4\xE0");
  EXPECT_EQ(text.entries[1].state, EntryState::kTranslated);
  EXPECT_EQ(text.entries[1].line, 4u);
  EXPECT_EQ(text.entries[2].text, "No");  // fuzzy keeps the source
  EXPECT_EQ(text.entries[2].state, EntryState::kFuzzy);
  // One of three is 33.3 percent, shown as 33. The fuzzy entry counts neither as translated nor as
  // untranslated, so the three counts add up to the total.
  EXPECT_EQ(ProgressLine("MENU.OFS", text.entries),
            "MENU.OFS: 1 of 3 entries translated (33%), 1 fuzzy, 1 untranslated");
}

// Problems are collected instead of stopping at the first. They come in file order, followed by
// the missing entries in table order and without a line number. A fault in the text names the
// msgstr line (6, 28), a fault in the identity names the msgctxt line (8, 12, 16, 20). Entry 1 is
// listed twice: its plural message is rejected, so the entry also counts as missing. Entry 2 has
// unusable text but was found, so it isn't missing.
TEST(EditedPo, EveryProblemIsNamedWithItsEntryAndLine) {
  const std::string po =
      Po(Message("00000000", "A", "→ и ←") + Message("00000000", "A", "B") +
         Message("0000000Z", "A", "") + Message("00000007", "A", "") +
         "\nmsgctxt \"00000001\"\nmsgid \"A\"\nmsgid_plural \"As\"\nmsgstr[0] \"B\"\n"
         "msgstr[1] \"Bs\"\n" +
         Message("00000002", "A", "\\xFF"));
  const EditedText text = ParseEditedText(po, "/w/MENU.po", {.entries = 4});
  EXPECT_EQ(text.errors,
            (std::vector<std::string>{
                "MENU.po:6: entry 00000000: \"→\" (U+2192) has no Windows-1251 byte",
                "MENU.po:6: entry 00000000: \"←\" (U+2190) has no Windows-1251 byte",
                "MENU.po:8: entry 00000000: a second message of this entry; the first is at line 4",
                "MENU.po:12: msgctxt \"0000000Z\" names no entry of the table (it has 4 entries)",
                "MENU.po:16: msgctxt \"00000007\" names no entry of the table (it has 4 entries)",
                "MENU.po:20: entry 00000001: plural forms (msgid_plural), which a table entry "
                "cannot hold",
                "MENU.po:28: entry 00000002: its text holds bytes that are not UTF-8 (an escape "
                "such as \\xFF)",
                "MENU.po: entry 00000001 is missing (no message has msgctxt \"00000001\")",
                "MENU.po: entry 00000003 is missing (no message has msgctxt \"00000003\")",
            }));
}

// With no table to compare, the three messages stand for three entries, numbered 0 to 2. FFFFFFFF
// lies outside that range and doesn't stretch the table to its own number; it leaves entry 2
// without a message, and only the two matched entries are returned.
TEST(EditedPo, WithoutTheTableThePoSaysHowManyEntriesThereAre) {
  const std::string po = Po(Message("00000001", "B", "") + Message("00000000", "A", "") +
                            Message("FFFFFFFF", "A", ""));
  const EditedText text = ParseEditedText(po, "/w/MENU.po", {});
  EXPECT_EQ(text.entries.size(), 2u);
  EXPECT_EQ(text.errors,
            (std::vector<std::string>{
                "MENU.po:12: msgctxt \"FFFFFFFF\" names no entry of the table (it has 3 entries)",
                "MENU.po: entry 00000002 is missing (no message has msgctxt \"00000002\")"}));
}

// ---- Edited text: a bracketed file saved as UTF-8 -------------------------------

std::string Fixture(const std::string& name) {
  return test::ReadFile(std::string(EITOOL_TEST_FIXTURES) + "/" + name);
}

TEST(EditedBracketed, AFileSavedAsUtf8ReadsAsItsWindows1251TwinWithAWarning) {
  const std::string cp1251 = Fixture("russian-cp1251.txt");
  const EditedText twin = ParseEditedText(cp1251, "MENU.txt", {});
  ASSERT_EQ(twin.entries.size(), 5u);
  EXPECT_TRUE(twin.warnings.empty());
  // Pins the Windows-1251 reading to written-out bytes, so that the comparison below can't pass
  // with both files read wrongly in the same way. The sentence contains 0xA8 and 0xB8, Ё and ё,
  // which lie outside the unbroken run of the other Russian letters from 0xC0 to 0xFF.
  EXPECT_EQ(twin.entries[2].text,
            "\xA8\xE6\xE8\xEA \xE2 \xF2\xF3\xEC\xE0\xED\xE5 \xED\xE0\xF8\xB8\xEB "
            "\xEA\xEB\xFE\xF7 \xEE\xF2 \xEF\xEE\xE4\xE7\xE5\xEC\xE5\xEB\xFC\xFF.");
  // The same file is recognised on two different grounds, and the warning names the one that
  // applied. With the mark in front, the mark is the reason given, although the content would pass
  // the other test too.
  const struct {
    const char* what;
    std::string bytes;
    const char* warning;
  } cases[] = {
      {"without the byte-order mark", Fixture("russian-utf8.txt"),
       "MENU.txt: read as UTF-8, since all its non-ASCII bytes form UTF-8 characters; its "
       "characters "
       "are stored as their Windows-1251 bytes"},
      {"with the byte-order mark", "\xEF\xBB\xBF" + Fixture("russian-utf8.txt"),
       "MENU.txt: read as UTF-8, since it starts with the UTF-8 byte-order mark; its characters "
       "are "
       "stored as their Windows-1251 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const EditedText text = ParseEditedText(c.bytes, "MENU.txt", {});
    // Comparing the whole list also shows that the change of encoding brings no second warning.
    EXPECT_EQ(text.warnings, std::vector<std::string>{c.warning});
    ASSERT_EQ(text.entries.size(), twin.entries.size());
    for (std::size_t k = 0; k < text.entries.size(); ++k)
      EXPECT_EQ(text.entries[k].text, twin.entries[k].text);
  }
}

// One invalid sequence settles the whole file. 0xD0 0x9F is a valid UTF-8 pair, but 0xEF must be
// followed by a continuation byte and 0xF0 is none, so everything is read as Windows-1251. Plain
// ASCII means the same in both encodings, so there is nothing to warn about.
TEST(EditedBracketed, OnlyTextThatIsAllUtf8IsTakenForUtf8) {
  const struct {
    const char* what;
    std::string line;
    bool utf8;
  } cases[] = {
      {"plain ASCII", "Hello", false},
      {"Windows-1251 Russian", "\xCF\xF0\xE8\xE2\xE5\xF2", false},
      {"Windows-1251 that happens to hold one valid pair, and more", "\xD0\x9F \xEF\xF0", false},
      {"UTF-8 Russian", "Привет", true},
  };
  for (const auto& c : cases) {
    const EditedText text =
        ParseEditedText("[00000000]\r\n" + c.line + "\r\n[########]\r\n", "M.txt", {});
    EXPECT_EQ(!text.warnings.empty(), c.utf8) << c.what;
  }
}

TEST(EditedBracketed, AUtf8CharacterWithoutAByteIsAnErrorOfItsEntryAndLine) {
  const EditedText text = ParseEditedText(
      "[00000000]\r\nok\r\n[########]\r\n[00000001]\r\nСтрелка → вправо\r\n[########]\r\n",
      "MENU.txt", {});
  EXPECT_EQ(text.errors,
            std::vector<std::string>{
                "MENU.txt:5: entry 00000001: \"→\" (U+2192) has no Windows-1251 byte"});
}

TEST(EditedBracketed, AnEntryLeftAsExportedCountsAsUntranslated) {
  const EditedText text =
      ParseEditedText("[00000000]\r\nHELLO\r\n[########]\r\n[00000001]\r\nПРИВЕТ\r\n[########]\r\n",
                      "M.txt", {.entries = 2, .texts = std::vector<std::string>{"HELLO", "WORLD"}});
  ASSERT_EQ(text.entries.size(), 2u);
  EXPECT_EQ(text.entries[0].state, EntryState::kUntranslated);
  EXPECT_EQ(text.entries[1].state, EntryState::kTranslated);
  EXPECT_EQ(text.entries[1].line, 4u);
  EXPECT_TRUE(text.states_known);
}

TEST(EditedText, TheProgressLineCountsWithThousandsAndRoundsDown) {
  // Entries 0 to 811 are translated, 812 to 814 fuzzy, and the other 209 untranslated. 812 of 1024
  // is 79.29 percent, shown as 79.
  std::vector<EditedEntry> entries(1024);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    entries[k].state = k < 812   ? EntryState::kTranslated
                       : k < 815 ? EntryState::kFuzzy
                                 : EntryState::kUntranslated;
  }
  EXPECT_EQ(ProgressLine("MENU.OFS", entries),
            "MENU.OFS: 812 of 1,024 entries translated (79%), 3 fuzzy, 209 untranslated");
  entries.back().state = EntryState::kTranslated;
  // Keeps just entry 0, which the loop marked as translated. A total of one changes the wording to
  // "entry".
  entries.resize(1);
  EXPECT_EQ(ProgressLine("A.OFS", entries),
            "A.OFS: 1 of 1 entry translated (100%), 0 fuzzy, 0 untranslated");
}

// ---- Export and insertion through the run's inserter ----------------------------

class PoTableTest : public ::testing::Test {
 protected:
  PoTableTest() : bench(observer) {
    bench.WorkDir = dir / "work";
    fs::create_directory(bench.WorkDir);
    // The default table covers the awkward cases: the same text at entries 0 and 3, an empty text
    // at 1, and at 4 a Cyrillic one whose bytes the rebuild stores differently.
    UseTable({"HELLO", "", "YES", "HELLO", "\xCF\xD0\xC8\xC2\xC5\xD2"});
  }

  // Writes both halves of a table, the texts in MENU.bin and the offsets in MENU.OFS. They must be
  // replaced together, since offsets are meaningful only for the block they were made with.
  void UseTable(const std::vector<std::string>& texts) {
    const samplekit::TextTable table = samplekit::MakeTextTable(texts);
    dir.Write("game/MENU.bin", table.block);
    dir.Write("game/MENU.OFS", table.offsets);
  }

  // The variant alone selects PO; ExportTxt runs the same extraction without it and gets the
  // bracketed form. The output lands in the current WorkDir, which a previous Insert may have
  // changed, so it is read back from there.
  std::string ExportPo() {
    test::Extract(bench, ExtractText, dir / "game/MENU.OFS", {.Variant = &kTextAsPo});
    return test::ReadFile(test::InFolder(bench.WorkDir, "MENU.po"));
  }
  std::string ExportTxt() {
    test::Extract(bench, ExtractText, dir / "game/MENU.OFS");
    return test::ReadFile(test::InFolder(bench.WorkDir, "MENU.txt"));
  }

  // Inserts `text` (saved as `name`) into `folder`; returns the Error's message or "(no error)".
  std::string Insert(const std::string& name, const std::string& text, const std::string& folder) {
    // Drops the events of earlier steps, so a check afterwards sees just this insertion. In calls
    // such as Insert(name, ExportPo(), folder) the export runs first, as an argument, and its
    // messages are cleared here as well.
    observer.events.clear();
    // Each insertion gets a folder of its own for its output, while the source is reopened from
    // game/. Several insertions in one test thus start from the same table, and their results can
    // be compared side by side.
    bench.WorkDir = dir / folder;
    fs::create_directories(bench.WorkDir);
    bench.LogLines = {dir.Write("edited/" + name, text)};
    bench.SourceFile = dir / "game/MENU.OFS";
    bench.SourceStream = FileStream::Open(bench.SourceFile, Access::kReadWriteExclusive);
    return test::MessageOf([&] { test::Insert(bench, test::Format("OFS"), 0); });
  }
  // Joins both output files into one value, offsets first, so a single comparison covers the pair.
  std::string Table(const std::string& folder) {
    return test::ReadFile(dir / (folder + "/MENU.OFS")) + "|" +
           test::ReadFile(dir / (folder + "/MENU.bin"));
  }

  // The order of declaration matters: bench is built from observer, so observer has to come first.
  // Destruction runs backwards, so bench and the source stream it holds go before dir.
  test::TempDir dir;
  test::RecordingObserver observer;
  test::HandlerBench bench;
};

TEST_F(PoTableTest, TheExportIsOneMessagePerEntryInEntryOrder) {
  const std::string po = ExportPo();
  EXPECT_EQ(bench.ResultLog, Lines{test::InFolder(bench.WorkDir, "MENU.po")});
  // Line breaks come back through the PO; letters still do not.
  EXPECT_EQ(
      observer.Channel("result:"),
      (std::vector<std::string>{
          "Warning: MENU.bin, entry 4 [00000004]: holds bytes (0xA1 to 0xE0) that show as Cyrillic "
          "letters in the text, which the rebuild stores as other bytes; it cannot come back "
          "unchanged",
          "Text from MENU.bin extacted to MENU.po."}));
  EXPECT_NE(po.find("\"Content-Type: text/plain; charset=UTF-8\\n\"\n"), std::string::npos);
  EXPECT_NE(po.find("\"Project-Id-Version: MENU.OFS\\n\"\n"), std::string::npos);
  EXPECT_NE(po.find("\"X-Generator: eitool "), std::string::npos);
  // The first "\n#: " is the reference of the first message, so the body leaves out the header.
  // The header is checked only in parts, because its X-Generator line carries text beyond the
  // fixed prefix.
  const std::string body = po.substr(po.find("\n#: "));
  // Entries 0 and 3 have the same msgid and stay apart only through msgctxt; without it they would
  // be duplicates in gettext's terms. In the same way the context keeps entry 1, with its empty
  // msgid, from reading as a second header.
  EXPECT_EQ(body,
            "\n#: MENU.OFS:0\nmsgctxt \"00000000\"\nmsgid \"HELLO\"\nmsgstr \"\"\n"
            "\n#: MENU.OFS:1\nmsgctxt \"00000001\"\nmsgid \"\"\nmsgstr \"\"\n"
            "\n#: MENU.OFS:2\nmsgctxt \"00000002\"\nmsgid \"YES\"\nmsgstr \"\"\n"
            "\n#: MENU.OFS:3\nmsgctxt \"00000003\"\nmsgid \"HELLO\"\nmsgstr \"\"\n"
            "\n#: MENU.OFS:4\nmsgctxt \"00000004\"\nmsgid \"ПРИВЕТ\"\nmsgstr \"\"\n");
}

// Two routes have to meet: the bracketed file is found unchanged by comparison with the table, the
// PO by its empty msgstr lines. Both must give the same files and the same counts.
TEST_F(PoTableTest, AnUntranslatedPoInsertsAsTheUneditedBracketedFile) {
  ASSERT_EQ(Insert("MENU.txt", ExportTxt(), "from-txt"), "(no error)");
  EXPECT_EQ(
      observer.Channel("result:"),
      (std::vector<std::string>{"MENU.OFS: 0 of 5 entries translated (0%), 0 fuzzy, 5 untranslated",
                                "Text inserted to MENU.bin"}));
  ASSERT_EQ(Insert("MENU.po", ExportPo(), "from-po"), "(no error)");
  EXPECT_EQ(Table("from-po"), Table("from-txt"));
  EXPECT_EQ(
      observer.Channel("result:"),
      (std::vector<std::string>{"MENU.OFS: 0 of 5 entries translated (0%), 0 fuzzy, 5 untranslated",
                                "Text inserted to MENU.bin"}));
}

// Bytes that become CR, LF or 0 are lost in the bracketed file; the PO's
// escape form brings them back.
TEST_F(PoTableTest, LineBreaksAndZeroBytesComeBackThroughThePo) {
  const std::string block = Bytes({0x22, 0xEB, 0xEE, 0xE1, 0x23, 0});
  dir.Write("game/MENU.bin", block);
  dir.Write("game/MENU.OFS", Bytes({0, 0}));
  ASSERT_EQ(Insert("MENU.po", ExportPo(), "out"), "(no error)");
  // The offsets and the block must come back byte for byte, which is a stronger demand than the
  // equality of two insertions checked elsewhere.
  EXPECT_EQ(Table("out"), Bytes({0, 0}) + "|" + block);
}

TEST_F(PoTableTest, ATranslatedPoInsertsAsTheSameTranslationTypedIntoTheBracketedFile) {
  std::string po = ExportPo();
  // Fills in one message by editing the PO text. The search starts at the entry's msgctxt, so
  // neither the header's msgstr nor an earlier message can match, and 9 is the length of an empty
  // msgstr with its keyword. The flag goes in last and at the position found before, which is
  // still right because the replacement took place behind it. Each entry can be translated once,
  // as its msgstr must still be empty.
  const auto translate = [&](const std::string& id, const std::string& translation, bool fuzzy) {
    const std::size_t at = po.find("msgctxt \"" + id + "\"");
    po.replace(po.find("msgstr \"\"", at), 9, "msgstr \"" + translation + "\"");
    if (fuzzy) po.insert(at, "#, fuzzy\n");
  };
  // The translation is pasted into PO source, so its quotes need PO's backslash; the bracketed
  // file below holds the same quotes plain.
  translate("00000000", "Привет, \\\"мир\\\"", false);
  translate("00000002", "ДА", true);  // fuzzy: the source stays
  translate("00000004", "Здравствуй", false);
  ASSERT_EQ(Insert("MENU.po", po, "from-po"), "(no error)");
  EXPECT_EQ(observer.Channel("result:"),
            (std::vector<std::string>{
                "MENU.OFS: 2 of 5 entries translated (40%), 1 fuzzy, 2 untranslated",
                "Text inserted to MENU.bin"}));
  // The expected outcome typed by hand: entry 2 has YES because a fuzzy translation isn't used,
  // and the untouched entries repeat their source.
  const std::string txt =
      "[00000000]\r\n\xCF\xF0\xE8\xE2\xE5\xF2, \"\xEC\xE8\xF0\"\r\n[########]\r\n"
      "[00000001]\r\n\r\n[########]\r\n[00000002]\r\nYES\r\n[########]\r\n"
      "[00000003]\r\nHELLO\r\n[########]\r\n[00000004]"
      "\r\n\xC7\xE4\xF0\xE0\xE2\xF1\xF2\xE2\xF3\xE9\r\n[########]\r\n";
  ASSERT_EQ(Insert("MENU.txt", txt, "from-txt"), "(no error)");
  EXPECT_EQ(Table("from-po"), Table("from-txt"));
  // The tables agree but the counts don't: a bracketed file has no mark for fuzzy, so entry 2
  // equals its source and joins entries 1 and 3 as untranslated.
  EXPECT_EQ(observer.Channel("result:"),
            (std::vector<std::string>{
                "MENU.OFS: 2 of 5 entries translated (40%), 0 fuzzy, 3 untranslated",
                "Text inserted to MENU.bin"}));
}

TEST_F(PoTableTest, CharactersWithoutAByteAreAllRefusedAndNothingIsWritten) {
  std::string po = ExportPo();
  // The header has no msgctxt, so the first one belongs to entry 0, and the search from there
  // passes over the header's msgstr. The next replacement uses rfind to reach the last message,
  // entry 4.
  po.replace(po.find("msgstr \"\"", po.find("msgctxt")), 9, "msgstr \"→\"");
  po.replace(po.rfind("msgstr \"\""), 9, "msgstr \"✓ ok ✗\"");
  const std::string error = Insert("MENU.po", po, "out");
  // Three problems from two entries: one arrow in entry 0 and two marks in entry 4, each character
  // counted by itself. The 35 characters compared end at the colon, and what follows is checked
  // only at its end.
  EXPECT_EQ(error.substr(0, 35), "MENU.po: 3 problems (listed above):");
  EXPECT_TRUE(error.ends_with(". Nothing was written")) << error;
  const std::vector<std::string> results = observer.Channel("result:");
  ASSERT_EQ(results.size(), 3u);
  EXPECT_TRUE(results[0].ends_with(": entry 00000000: \"→\" (U+2192) has no Windows-1251 byte"))
      << results[0];
  EXPECT_TRUE(results[2].ends_with(": entry 00000004: \"✗\" (U+2717) has no Windows-1251 byte"))
      << results[2];
  // All problems are found before any output is created, so a refused file leaves no half of the
  // table behind.
  EXPECT_FALSE(fs::exists(dir / "out/MENU.OFS"));
  EXPECT_FALSE(fs::exists(dir / "out/MENU.bin"));
}

// A source whose entries share one long string would, text by text, ask
// for gigabytes: it goes uncounted, and the insertion goes on.
TEST_F(PoTableTest, ASourceOfSharedLongStringsIsNotCounted) {
  std::string offsets;
  // All 4200 offsets are 0, so each entry points at the same string of 65000 bytes. Files of some
  // 73 KB together would unfold into 4200 × 65000, or 273 million, bytes of text.
  for (int k = 0; k < 4200; ++k) offsets += Bytes({0, 0});
  dir.Write("game/MENU.OFS", offsets);
  dir.Write("game/MENU.bin", std::string(65000, '\x22') + '\0');
  ASSERT_EQ(Insert("MENU.txt", "[00000000]\r\nA\r\n[########]\r\n", "out"), "(no error)");
  // No progress line appears between the two, which is how the skipped count shows. For a
  // bracketed file a differing number of entries is only a warning, and the insertion is still
  // carried out.
  EXPECT_EQ(observer.Channel("result:"),
            (std::vector<std::string>{"Warning: MENU.txt: it has 1 entry, but MENU.OFS had 4200",
                                      "Text inserted to MENU.bin"}));
}

TEST_F(PoTableTest, ABracketedFileSavedAsUtf8InsertsAsItsTwinWithTheWarning) {
  const std::string cp1251 = Fixture("russian-cp1251.txt");
  // Five entries match the five of the fixture, so no warning about the count joins the results
  // checked below.
  UseTable(std::vector<std::string>(5, "X"));
  ASSERT_EQ(Insert("MENU.txt", cp1251, "twin"), "(no error)");
  for (const std::string& bom : {std::string(), std::string("\xEF\xBB\xBF")}) {
    ASSERT_EQ(Insert("MENU.txt", bom + Fixture("russian-utf8.txt"), "utf8"), "(no error)");
    EXPECT_EQ(Table("utf8"), Table("twin"));
    // The three are the encoding warning, the progress line and the line for the insertion. The
    // warning is compared only up to "since ", because the reason after it depends on whether the
    // byte-order mark is there.
    ASSERT_EQ(observer.Channel("result:").size(), 3u);
    EXPECT_TRUE(
        observer.Channel("result:")[0].starts_with("Warning: MENU.txt: read as UTF-8, since "));
  }
}

}  // namespace
}  // namespace eitool
