/*
 * Checks a text table in both directions: 16-bit little-endian offsets and a block of strings
 * ended by 0 become a bracketed text file, and an edited text becomes such a pair again. The first
 * tests cover the byte mapping alone. The others share the TextTableTest fixture, whose Export
 * writes a pair into game and reads the text back from the work folder, and whose Insert points
 * the same bench at an edited text. Round trips feed the text of Export to Insert. Bench, observer
 * and folders keep their state within a test, so a second step resets what would disturb it.
 */
#include "core/formats/text/text_table.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/formats/text/stored_text.h"
#include "core/platform/error.h"
#include "core/platform/file_stream.h"
#include "core/platform/lines.h"
#include "core/platform/paths.h"
#include "core/run/replay.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;

// Takes numbers rather than a string literal, because a 0 byte is ordinary data here and would end
// a plain literal early.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

// ---- The character mapping ---------------------------------------------------

TEST(TextEncoding, StoredBytesShowShiftedBy31) {
  // The shown byte is the stored byte plus 31, modulo 256: 0x29 + 0x1F = 0x48, 'H', while 0xE1 +
  // 0x1F = 0x100 wraps to 0x00. That wrap is how stored bytes come to show as line breaks: 0xEB
  // gives 0x0A and 0xEE gives 0x0D.
  const struct {
    int stored;
    int text;
  } cases[] = {{0x01, 0x20}, {0x29, 'H'},  {0xE0, 0xFF}, {0xE1, 0x00},
               {0xE2, 0x01}, {0xEB, '\n'}, {0xEE, '\r'}, {0xFF, 0x1E}};
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeStoredByte(static_cast<std::uint8_t>(c.stored)), c.text) << c.stored;
  }
}

// Outside the letters 0xC0 to 0xFF, encoding is the shift undone, so 0xBF - 0x1F = 0xA0 and 0x1E
// wraps to 0xFF. Capitals go down by 124 and small letters by 156 instead, which lands both on one
// byte: 0xC0 - 124 and 0xE0 - 156 are both 0x44. The Latin 'c' (0x63) reaches 0x44 as well,
// through the plain shift.
TEST(TextEncoding, LettersFoldToCapitalsBelowTheLatinSmallLetters) {
  const struct {
    int text;
    int stored;
  } cases[] = {
      {0xC0, 0x44}, {0xE0, 0x44},  // А а
      {0xDF, 0x63}, {0xFF, 0x63},  // Я я
      {0xA8, 0x89}, {0xB8, 0x99},  // Ё ё take the plain shift
      {0x20, 0x01}, {'A', 0x22},  {'b', 0x43},  {0xBF, 0xA0},
      {0x1F, 0x00}, {0x01, 0xE2}, {0x1E, 0xFF}, {0x00, 0xE1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeTextByte(static_cast<std::uint8_t>(c.text)), c.stored) << c.text;
  }
}

TEST(TextEncoding, EveryNonLetterComesBackThroughTheShift) {
  // Stops below 0xC0, where the letters begin: from there on two text bytes share a stored byte,
  // so no decoding could give both back.
  for (int text = 0; text < 0xC0; ++text) {
    const auto byte = static_cast<std::uint8_t>(text);
    EXPECT_EQ(DecodeStoredByte(EncodeTextByte(byte)), byte) << text;
  }
  // The letter table holds the 32 capitals first and their small letters in the same order after
  // them, so index i + 32 is the small form of i.
  for (std::size_t i = 0; i < 32; ++i) {
    // A capital and its small letter share one stored byte, that of capital - 93.
    const auto capital = static_cast<std::uint8_t>(kCyrillicLetters[i]);
    const auto small = static_cast<std::uint8_t>(kCyrillicLetters[i + 32]);
    EXPECT_EQ(EncodeTextByte(capital), EncodeTextByte(small));
    // 93 is the 124 taken off when storing less the 31 added when showing: 0xC0 is stored as 0x44
    // and shows as 0x63. Cyrillic text that was inserted therefore does not show as Cyrillic when
    // it is exported again.
    EXPECT_EQ(DecodeStoredByte(EncodeTextByte(capital)), capital - 93);
  }
}

// Ids are capital hexadecimal digits, padded to eight and growing wider rather than being cut.
// Entry 1048576 is the first whose line no longer begins with "[000", the mark that insertion
// looks for to open a block.
TEST(TextEncoding, HeaderLines) {
  EXPECT_EQ(EntryHeaderLine(0), "[00000000]");
  EXPECT_EQ(EntryHeaderLine(26), "[0000001A]");
  EXPECT_EQ(EntryHeaderLine(255), "[000000FF]");
  EXPECT_EQ(EntryHeaderLine(1048576), "[00100000]");
  EXPECT_EQ(EntryHeaderLine(0x123456789), "[123456789]");
  EXPECT_EQ(EntryHeaderLine(0xF00000000), "[F00000000]");
  EXPECT_EQ(EntryHeaderLine(0x1200000000), "[1200000000]");
  EXPECT_EQ(EntryHeaderLine(0xFFFFFFFF), "[FFFFFFFF]");
}

// ---- Export -------------------------------------------------------------------

class TextTableTest : public ::testing::Test {
 protected:
  // Uses dir and hands observer to bench, which works because both are declared before bench and
  // so are already built.
  TextTableTest() : bench(observer) {
    bench.WorkDir = dir / "work";
    fs::create_directory(bench.WorkDir);
  }

  // Follows bench.WorkDir as it stands at the call, so after an Insert into another folder it
  // names a file there.
  std::string Work(const std::string& name) const { return test::InFolder(bench.WorkDir, name); }

  // Writes MENU.OFS and MENU.bin into "game" and exports them.
  std::string Export(const std::string& offsets, const std::string& block,
                     const std::string& name = "MENU") {
    // Both files must lie in game before the export starts, since the block is found beside the
    // table by name. Repeated calls with one name overwrite the earlier pair and text.
    dir.Write("game/" + name + ".bin", block);
    const std::string path = dir.Write("game/" + name + ".OFS", offsets);
    test::Extract(bench, ExtractText, path);
    return test::ReadFile(Work(name + ".txt"));
  }

  // Inserts `text` as the edited file of the table game/MENU.OFS.
  void Insert(const std::string& text, const std::string& folder = "work") {
    // Leaves game/MENU.OFS alone: the path merely names the table to build. A test that wants the
    // entry count compared with the game's table writes that file itself; without one, even an
    // empty text inserts.
    const std::string text_path = dir.Write("edited/MENU.txt", text);
    bench.WorkDir = dir / folder;
    bench.LogLines = {text_path};
    bench.SourceFile = dir / "game/MENU.OFS";
    // The 0 is an index into LogLines, where the path of the edited text stands.
    EXPECT_EQ(test::Insert(bench, test::Format("OFS"), 0), 1u);
  }

  // Offsets and Block read the work folder whatever WorkDir says, so they do not show what an
  // Insert into another folder wrote.
  std::string Offsets() const { return test::ReadFile(dir / "work/MENU.OFS"); }
  std::string Block() const { return test::ReadFile(dir / "work/MENU.bin"); }

  // The order of these members matters: they are built from the top and destroyed from the bottom,
  // so bench goes before the observer it was given and the folder it works in.
  test::TempDir dir;
  test::RecordingObserver observer;
  test::HandlerBench bench;
};

TEST_F(TextTableTest, ExportsTheHelloTable) {
  // The offsets are 0 and 6, low byte first. HELLO fills positions 0 to 4 and ends at the 0 in
  // position 5; position 6 holds a 0 at once, so entry 1 is an empty string, written as an empty
  // line between its two marker lines.
  const std::string text = Export(Bytes({0, 0, 6, 0}), Bytes({0x29, 0x26, 0x2D, 0x2D, 0x30, 0, 0}));
  EXPECT_EQ(text, "[00000000]\r\nHELLO\r\n[########]\r\n[00000001]\r\n\r\n[########]\r\n");
  EXPECT_EQ(bench.ResultLog, Lines{Work("MENU.txt")});
  EXPECT_EQ(observer.Channel("result:"),
            (std::vector<std::string>{"Text from MENU.bin extacted."}));
  EXPECT_EQ(observer.Channel("status:"), (std::vector<std::string>{"Processing MENU.OFS..."}));
}

TEST_F(TextTableTest, ExportEdgeCases) {
  // Damaged tables still export. Two bytes make an offset, so a lone byte or a seventh one is
  // dropped; an offset at or past the end of the block gives an empty text; and a string that
  // lacks its 0 runs to the end of the block. The last case gives its length, 12 + 5 + 2 + 12 =
  // 31, because the expected text itself holds a 0.
  const struct {
    const char* what;
    std::string offsets;
    std::string block;
    std::string text;
  } cases[] = {
      {"no entries", "", "", ""},
      {"one odd byte", Bytes({5}), "", ""},
      {"odd last byte ignored", Bytes({0, 0, 0, 0, 2, 0, 9}), Bytes({0x22, 0, 0x23, 0}),
       "[00000000]\r\nA\r\n[########]\r\n[00000001]\r\nA\r\n[########]\r\n[00000002]\r\nB\r\n[#####"
       "###]\r\n"},
      {"entry past the block", Bytes({9, 0}), Bytes({0x22, 0}), "[00000000]\r\n\r\n[########]\r\n"},
      {"entry at the block end", Bytes({2, 0}), Bytes({0x22, 0}),
       "[00000000]\r\n\r\n[########]\r\n"},
      {"string without its 0 byte", Bytes({1, 0}), Bytes({0x22, 0x23, 0x24}),
       "[00000000]\r\nBC\r\n[########]\r\n"},
      {"Cyrillic range", Bytes({0, 0}), Bytes({0xA1, 0xE0, 0}),
       "[00000000]\r\n\xC0\xFF\r\n[########]\r\n"},
      {"line breaks and 0 written as they are", Bytes({0, 0}),
       Bytes({0x22, 0xEB, 0xEE, 0xE1, 0x23, 0}),
       std::string("[00000000]\r\nA\n\r\0B\r\n[########]\r\n", 31)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Export(c.offsets, c.block), c.text);
  }
}

TEST_F(TextTableTest, EntriesThatCannotComeBackAreWarnedAbout) {
  // Entry 0 is a plain 'A' and draws no warning. Entry 1 shows as a line feed and entry 2 as a 0
  // byte, which insertion would take as the end of a line and the end of the text.
  Export(Bytes({0, 0, 2, 0, 4, 0}), Bytes({0x22, 0, 0xEB, 0, 0xE1, 0}));
  EXPECT_EQ(
      observer.Channel("result:"),
      (std::vector<std::string>{
          "Warning: MENU.bin, entry 1 [00000001]: holds bytes that become a line break or a 0 "
          "byte in the text; it cannot come back unchanged",
          "Warning: MENU.bin, entry 2 [00000002]: holds bytes that become a line break or a 0 "
          "byte in the text; it cannot come back unchanged",
          "Text from MENU.bin extacted."}));
}

// Entries that start inside another string see only their own bytes: a
// line break before an entry's start is no reason to warn about it.
TEST_F(TextTableTest, AnEntryInsideAnotherStringIsJudgedByItsOwnBytes) {
  // Entry 1 starts at the line break byte 0xEB, while entries 0 and 2 start two bytes later in the
  // same string. Going back to offset 2 after the entry with the line break shows that nothing of
  // its verdict carries over to the next one.
  EXPECT_EQ(Export(Bytes({2, 0, 0, 0, 2, 0}), Bytes({0xEB, 0x22, 0x23, 0})),
            "[00000000]\r\nB\r\n[########]\r\n[00000001]\r\n\nAB\r\n[########]\r\n"
            "[00000002]\r\nB\r\n[########]\r\n");
  EXPECT_EQ(
      observer.Channel("result:"),
      (std::vector<std::string>{
          "Warning: MENU.bin, entry 1 [00000001]: holds bytes that become a line break or a 0 "
          "byte in the text; it cannot come back unchanged",
          "Text from MENU.bin extacted."}));
}

// Strings longer than the pieces the text is written in come out whole.
TEST_F(TextTableTest, EntriesLongerThanAWritePieceComeOutWhole) {
  // The block is 3 MiB of 'A' without a closing 0, so both strings run to its end, the second one
  // letter shorter because it starts at byte 1.
  const std::string block(3 << 20, '\x22');
  const std::string text = Export(Bytes({0, 0, 1, 0}), block);
  const std::string letters(3 << 20, 'A');
  EXPECT_EQ(text, "[00000000]\r\n" + letters + "\r\n[########]\r\n[00000001]\r\n" +
                      letters.substr(1) + "\r\n[########]\r\n");
}

TEST_F(TextTableTest, EntriesWhoseBytesBecomeLettersAreWarnedAbout) {
  // 0xA0 and 0xE1 lie just outside the range that shows as letters.
  Export(Bytes({0, 0, 2, 0, 4, 0, 6, 0, 9, 0}),
         Bytes({0xA0, 0, 0xA1, 0, 0xE0, 0, 0x22, 0xC1, 0, 0xEB, 0xB0, 0}));
  // Entry 0 shows as 0xBF, just below the letters, and is not named. One letter byte is enough for
  // entry 3, which also holds an 'A'. Entry 4 has both kinds of byte and gets both warnings, the
  // line break first.
  EXPECT_EQ(
      observer.Channel("result:"),
      (std::vector<std::string>{
          "Warning: MENU.bin, entry 1 [00000001]: holds bytes (0xA1 to 0xE0) that show as "
          "Cyrillic letters in the text, which the rebuild stores as other bytes; it cannot "
          "come back unchanged",
          "Warning: MENU.bin, entry 2 [00000002]: holds bytes (0xA1 to 0xE0) that show as "
          "Cyrillic letters in the text, which the rebuild stores as other bytes; it cannot "
          "come back unchanged",
          "Warning: MENU.bin, entry 3 [00000003]: holds bytes (0xA1 to 0xE0) that show as "
          "Cyrillic letters in the text, which the rebuild stores as other bytes; it cannot "
          "come back unchanged",
          "Warning: MENU.bin, entry 4 [00000004]: holds bytes that become a line break or a 0 "
          "byte in the text; it cannot come back unchanged",
          "Warning: MENU.bin, entry 4 [00000004]: holds bytes (0xA1 to 0xE0) that show as "
          "Cyrillic letters in the text, which the rebuild stores as other bytes; it cannot "
          "come back unchanged",
          "Text from MENU.bin extacted."}));
}

TEST_F(TextTableTest, ExportProgressAndNames) {
  dir.Write("work/TEXT.txt", "older");
  Export(Bytes({0, 0, 0, 0, 0, 0}), Bytes({0x22, 0}), "TEXT");
  // Progress is reported as each entry starts, as its index times 100 over the count, rounded
  // down: 0, 33 and 66 for three entries. The value 100 is not sent.
  EXPECT_EQ(observer.Channel("progress:"), (std::vector<std::string>{"0", "33", "66"}));

  // A table without extension reads NAME.bin and writes NAME.txt.
  dir.Write("game/PLAIN.bin", Bytes({0x22, 0}));
  test::Extract(bench, ExtractText, dir.Write("game/PLAIN", Bytes({0, 0})));
  EXPECT_EQ(test::ReadFile(Work("PLAIN.txt")), "[00000000]\r\nA\r\n[########]\r\n");
}

TEST_F(TextTableTest, AnExportThatCannotBeWrittenAddsNoLine) {
  // A folder that is not empty and bears the output's name makes creating the file fail, whatever
  // rights the user has.
  std::filesystem::create_directories(dir / "work/MENU.txt/inside");
  EXPECT_EQ(test::MessageOf([&] {
              Export(Bytes({0, 0}), Bytes({0xEB, 0}));
            }),
            "Cannot create file " + Work("MENU.txt"));
  // The 0xEB in the block would draw a line break warning, so an empty channel shows that warnings
  // too are held back until the text has been written.
  EXPECT_TRUE(observer.Channel("result:").empty());
  EXPECT_TRUE(bench.ResultLog.empty());
}

// 128 KiB of entries that all start at one 64 KiB string would ask for a
// text of 4 GiB: the export refuses before writing anything.
TEST_F(TextTableTest, AnExportFarLargerThanAnyRealTableIsRefused) {
  // Two bytes an offset make 65,536 entries, all starting at byte 0. Each takes the 65,535 letters
  // and 26 bytes of marker lines and line ends, so the text would need 65,536 * 65,561 =
  // 4,296,605,696 bytes. The limit in the message is 256 MiB.
  const std::string offsets(128 * 1024, '\0');
  const std::string block(65535, '\x22');
  dir.Write("work/HUGE.txt", "an earlier text");
  dir.Write("game/HUGE.bin", block);
  const std::string path = dir.Write("game/HUGE.OFS", offsets);
  EXPECT_EQ(test::MessageOf([&] { test::Extract(bench, ExtractText, path); }),
            "HUGE.OFS: its text would take 4,296,605,696 bytes, more than the 268,435,456 a text "
            "file may have; its entries share or overlap their strings far more than a game's "
            "table does. Nothing was written");
  // The earlier text is still whole, so the size is worked out before the output file is touched.
  EXPECT_EQ(test::ReadFile(Work("HUGE.txt")), "an earlier text");
  EXPECT_TRUE(bench.ResultLog.empty());
}

// The export makes each entry's digits from its number at once: every
// line must read as EntryHeaderLine writes it, across the digits that turn
// into letters and the carries (0x09, 0x0F, 0xFF).
TEST_F(TextTableTest, EveryEntryHasItsOwnHeaderLine) {
  // The last of 300 entries is 0000012B, which takes the ids through the step from FF to 100. The
  // offsets are all 0, so the entries differ in nothing but their header lines.
  const std::size_t count = 300;
  const std::string text = Export(std::string(2 * count, '\0'), Bytes({0x22, 0}));
  std::string expected;
  for (std::size_t k = 0; k < count; ++k)
    expected += EntryHeaderLine(k) + "\r\nA\r\n[########]\r\n";
  EXPECT_EQ(text, expected);
}

// Entries that point at one long string could ask for more than a text
// file may hold; when only one of them does, the text is far smaller and
// is written.
TEST_F(TextTableTest, ATableWithOneLongStringAmongManyEntriesIsExported) {
  // Simply multiplying the longest string by the count would give 5,000 * 65,535 = 327,675,000
  // bytes, over the limit of 268,435,456, and refuse this table. The size must be added up from
  // the length each entry really has.
  const std::size_t count = 5000;
  std::string block(65535, '\x22');
  block += '\0';
  std::string offsets = Bytes({0, 0});
  // Offset 0xFFFF is the last byte of the block, the closing 0 added above, so these entries are
  // empty.
  for (std::size_t k = 1; k < count; ++k) offsets += Bytes({0xFF, 0xFF});
  const std::string text = Export(offsets, block);
  // Each entry costs 26 bytes besides its text: a header line of 12, the line end after the text,
  // 2, and an end line of 12. With the one long string that makes 195,535 bytes.
  EXPECT_EQ(text.size(), 65535 + count * (12 + 2 + 12));
  EXPECT_EQ(text.substr(0, 14), "[00000000]\r\nAA");
  // The last entry is number 4,999, or 0x1387, and being empty it is exactly its 26 bytes of
  // frame.
  EXPECT_EQ(text.substr(text.size() - 26), "[00001387]\r\n\r\n[########]\r\n");
}

TEST_F(TextTableTest, ExportNeedsBothFiles) {
  // Writes the table alone. The missing block must be reported by its full path, and before a text
  // file appears.
  const std::string table = dir.Write("game/LONE.OFS", Bytes({0, 0}));
  EXPECT_EQ(test::MessageOf([&] { test::Extract(bench, ExtractText, table); }),
            "Cannot open file " + (dir / "game/LONE.bin"));
  EXPECT_FALSE(fs::exists(Work("LONE.txt")));
  EXPECT_TRUE(bench.ResultLog.empty());
}

// A file of another kind given as the table says what it is: the string
// block would otherwise export as a table of its own, the font fail on a
// string block it never had.
TEST_F(TextTableTest, AFileOfAnotherKindGivenAsTheTableIsNamedForWhatItIs) {
  dir.Write("game/MENU.OFS", Bytes({0, 0}));
  const std::string block = dir.Write("game/MENU.bin", Bytes({0x22, 0x23, 0}));
  dir.Write("game/FONT.bmp", "BM and the rest of an atlas");
  // At this point FONT.bmp lies beside the metrics file and FONT.bin does not. That pairing is
  // what makes it a font here, as the end of this test shows by adding the block.
  const std::string font = dir.Write("game/FONT.TAB", std::string(40, '\x01'));
  const std::string package = dir.Write("game/DATA.MTD", std::string(48, '\0'));
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {block,
       "MENU.bin is the string block of a text table, not its offset table; give its offset table "
       "MENU.OFS, beside which it lies. Nothing was written"},
      {font,
       "FONT.TAB is a font's metrics file (its atlas FONT.bmp lies beside it); give it to the font "
       "format, FNT, not a text table. Nothing was written"},
      {package,
       "DATA.MTD is an image package; give it to the package format, PAK, not a text table. "
       "Nothing was written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(test::MessageOf([&] { test::Extract(bench, ExtractText, c.path); }), c.message);
  }
  // None of the three refusals may leave a file in the work folder or a line in the log.
  EXPECT_TRUE(fs::is_empty(dir / "work"));
  EXPECT_TRUE(bench.ResultLog.empty());
  // A table named like a font but with its string block beside it is a table.
  dir.Write("game/FONT.bin", Bytes({0x22, 0}));
  // The same path is accepted once FONT.bin exists, although the atlas is still there: the string
  // block outweighs it. The offsets read as 0x0101 = 257, past the two bytes of the block, so the
  // entries come out empty.
  test::Extract(bench, ExtractText, font);
  EXPECT_TRUE(fs::exists(Work("FONT.txt")));
}

// ---- Insertion ----------------------------------------------------------------

TEST_F(TextTableTest, InsertsTheWorkedExamples) {
  // No game/MENU.OFS is written in this test, so there is no entry count to compare with, and the
  // empty text at the end gives an empty pair instead of a refusal.
  const struct {
    const char* what;
    std::string text;
    // Offsets count the bytes really stored: a 0x1F in the text stores a 0 inside the first entry,
    // so the next one starts at 4, not at 2. An entry without text is stored as a blank, 0x01,
    // rather than as nothing. Lines of one block are joined without a separator, and the end of
    // the last line may be missing.
    std::string offsets;
    std::string block;
  } cases[] = {
      {"HELLO", "[00000000]\r\nHELLO\r\n[########]\r\n", Bytes({0, 0}),
       Bytes({0x29, 0x26, 0x2D, 0x2D, 0x30, 0})},
      {"Privet", "[00000000]\r\n\xCF\xF0\xE8\xE2\xE5\xF2\r\n[########]\r\n", Bytes({0, 0}),
       Bytes({0x53, 0x54, 0x4C, 0x46, 0x49, 0x56, 0})},
      {"A b", "[00000000]\nA b\n[########]", Bytes({0, 0}), Bytes({0x22, 0x01, 0x43, 0})},
      {"empty text line", "[00000000]\r\n\r\n[########]\r\n", Bytes({0, 0}), Bytes({0x01, 0})},
      {"header then end", "[00000000]\r\n[########]\r\n", Bytes({0, 0}), Bytes({0x01, 0})},
      {"Yo", "[00000000]\r\n\xA8\xB8\xC0\xE0\xFF\r\n[########]\r\n", Bytes({0, 0}),
       Bytes({0x89, 0x99, 0x44, 0x44, 0x63, 0})},
      {"lines of a block are joined", "[00000000]\r\nAB\r\nCD\r\n[########]\r\n", Bytes({0, 0}),
       Bytes({0x22, 0x23, 0x24, 0x25, 0})},
      {"0x1F stores a 0 and later offsets count it",
       "[0]\r\n[000]\r\nA\x1F\x42\r\n[########]\r\n[000]\r\nC\r\n[########]\r\n",
       Bytes({0, 0, 4, 0}), Bytes({0x22, 0x00, 0x23, 0, 0x24, 0})},
      {"empty file", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Insert(c.text);
    EXPECT_EQ(Offsets(), c.offsets);
    EXPECT_EQ(Block(), c.block);
  }
}

TEST_F(TextTableTest, BlocksFollowTheOrderOfTheThreeTests) {
  // Outside a block, a line with "[000" anywhere in it opens one; inside, the same line is text. A
  // line that is exactly "[########]" stores an entry even when no block is open, which gives the
  // lone blanks expected below. A block still open at the end of the text is dropped. The ids
  // 0005, 0005 and 0001 pass because four digits are not the form whose order is checked.
  const struct {
    const char* what;
    const char* text;
    const char* decoded;  // the entries' texts, one per line
  } cases[] = {
      {"numbers not of the export's form are not read",
       "[0005]\nA\n[########]\n[0005]\nB\n[########]\n[0001]\nC\n[########]", "A|B|C"},
      {"any line with [000 opens", "x[000y\nA\n[########]", "A"},
      {"high entry numbers open nothing", "[00100000]\nA\n[########]", " "},
      {"end line with a trailing blank is text", "[00000000]\nA\n[########] \n[########]",
       "A[########] "},
      {"text with [000 stays open", "[00000000]\nA[000\n[########]", "A[000"},
      {"lines outside blocks are ignored",
       "junk\n[00000000]\nA\n[########]\nmore junk\n[00000001]\nB\n[########]", "A|B"},
      {"unclosed block gives nothing", "[00000000]\nA\n[########]\n[00000001]\nB", "A"},
      {"missing end line merges", "[00000000]\nA\n[00000001]\nB\n[########]", "A[00000001]B"},
      {"end line outside a block", "[########]", " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Insert(c.text);
    std::string decoded;
    const std::string block = Block();
    // Turns the block back into readable text with '|' for each 0. An entry ends with its 0, so a
    // '|' follows the last one too, and a stored blank shows as a space.
    for (const char byte : block) {
      decoded +=
          byte == '\0' ? '|' : static_cast<char>(DecodeStoredByte(static_cast<std::uint8_t>(byte)));
    }
    EXPECT_EQ(decoded, std::string(c.decoded) + "|");
  }
}

TEST_F(TextTableTest, InsertionReportsProgressStatusAndJournal) {
  Insert("[00000000]\r\nA\r\n[########]\r\nx\r\n");
  // Progress runs over the lines of the text, not its entries: four lines give steps of 25, and
  // the stray "x" outside the block counts as one of them.
  EXPECT_EQ(observer.Channel("progress:"), (std::vector<std::string>{"0", "25", "50", "75"}));
  EXPECT_EQ(observer.Channel("status:"), (std::vector<std::string>{"Processing MENU.OFS..."}));
  EXPECT_EQ(observer.Channel("result:"), (std::vector<std::string>{"Text inserted to MENU.bin"}));
  // Unlike an export, an insertion adds nothing to ResultLog.
  EXPECT_TRUE(bench.ResultLog.empty());
}

TEST_F(TextTableTest, ACleanTableComesBackByteForByte) {
  // What lets a table come back unchanged: its strings are packed in entry order without gaps,
  // none is empty or shared, and no byte lies in 0xA1 to 0xE0 or shows as a line break or a 0. The
  // edge bytes 0xA0 and 0xE2 are included on purpose.
  const std::string offsets = Bytes({0, 0, 3, 0, 7, 0});
  const std::string block = Bytes({0x22, 0x23, 0, 0x01, 0x44, 0x63, 0, 0x89, 0xA0, 0xE2, 0});
  Export(offsets, block);
  dir.Write("game/MENU.OFS", offsets);
  Insert(test::ReadFile(Work("MENU.txt")));
  EXPECT_EQ(Offsets(), offsets);
  EXPECT_EQ(Block(), block);
}

TEST_F(TextTableTest, AnUncleanTableDiffersExactlyAsExpected) {
  // Each case breaks one of the conditions for an unchanged return. The empty string grows to a
  // stored blank, which moves the next offset from 1 to 2. Two entries on one string get a copy
  // each. 0xA1 and 0xC1 show as the capital and the small form of one letter, so both return as
  // 0x44. A line feed or a lone carriage return splits the text into lines, which insertion joins
  // again.
  const struct {
    const char* what;
    std::string offsets;
    std::string block;
    std::string offsets_back;
    std::string block_back;
  } cases[] = {
      {"empty string comes back as a blank", Bytes({0, 0, 1, 0}), Bytes({0, 0x22, 0}),
       Bytes({0, 0, 2, 0}), Bytes({0x01, 0, 0x22, 0})},
      {"shared string is stored once per entry", Bytes({0, 0, 0, 0}), Bytes({0x22, 0}),
       Bytes({0, 0, 2, 0}), Bytes({0x22, 0, 0x22, 0})},
      {"Cyrillic range comes back as letters", Bytes({0, 0}), Bytes({0xA1, 0xC1, 0}), Bytes({0, 0}),
       Bytes({0x44, 0x44, 0})},
      {"line breaks are lost", Bytes({0, 0}), Bytes({0x22, 0xEB, 0x23, 0xEE, 0x24, 0}),
       Bytes({0, 0}), Bytes({0x22, 0x23, 0x24, 0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Export(c.offsets, c.block);
    Insert(test::ReadFile(Work("MENU.txt")));
    EXPECT_EQ(Offsets(), c.offsets_back);
    EXPECT_EQ(Block(), c.block_back);
  }
}

TEST_F(TextTableTest, RebuildingIntoTheSourceFolderReplacesTheSourcePair) {
  dir.Write("game/MENU.OFS", Bytes({0, 0}));
  dir.Write("game/MENU.BIN", Bytes({0x22, 0}));
  // Holds the table open exclusively, as the source of this insertion. The output replaces that
  // very file, so the insertion has to close the stream first, which the next check confirms.
  bench.SourceStream = FileStream::Open(dir / "game/MENU.OFS", Access::kReadWriteExclusive);
  Insert("[00000000]\nB\n[########]", "game");
  EXPECT_FALSE(bench.SourceStream.IsOpen());
  EXPECT_EQ(test::ReadFile(dir / "game/MENU.OFS"), Bytes({0, 0}));
  EXPECT_EQ(test::ReadFile(dir / "game/MENU.BIN"), Bytes({0x23, 0}));  // its own letter case kept
  // Two files means that no MENU.bin was made next to MENU.BIN and no temporary file stayed
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "game"), {}), 2);
}

TEST_F(TextTableTest, FailuresWriteNothingAndKeepTheEarlierPair) {
  dir.Write("work/MENU.OFS", "old offsets");
  dir.Write("work/MENU.bin", "old block");
  dir.Write("game/MENU.OFS", Bytes({0, 0}));
  bench.SourceFile = dir / "game/MENU.OFS";

  bench.LogLines = {"#Format: OFS"};
  // LogLines has one line and the call asks for index 1, so the failure comes before a text is
  // opened. The source stream stays open, as it does in the next step, where the text does not
  // exist.
  bench.SourceStream = FileStream::Open(bench.SourceFile, Access::kReadWriteExclusive);
  EXPECT_EQ(test::MessageOf([&] { test::Insert(bench, test::Format("OFS"), 1); }),
            "List index out of bounds (1)");
  EXPECT_TRUE(bench.SourceStream.IsOpen());

  bench.LogLines = {dir / "edited/none.txt"};
  EXPECT_EQ(test::MessageOf([&] { test::Insert(bench, test::Format("OFS"), 0); }),
            "Cannot open file " + (dir / "edited/none.txt"));
  EXPECT_TRUE(bench.SourceStream.IsOpen());
  // Closed by hand, since the failures above left it open; the last step runs without a source
  // stream.
  bench.SourceStream.Close();

  // The block's name is held open by someone else: neither file changes.
  FileStream holder = FileStream::Open(Work("MENU.bin"), Access::kReadShared);
  bench.LogLines = {dir.Write("edited/MENU.txt", "[00000000]\nA\n[########]\n")};
  EXPECT_EQ(test::MessageOf([&] { test::Insert(bench, test::Format("OFS"), 0); }),
            "Cannot create file " + Work("MENU.bin") + ": the file is in use by another program");
  holder.Close();
  // The block alone was in use, yet the offsets are unchanged as well: the two files are replaced
  // together or not at all, because new offsets with an old block would point into the wrong
  // strings.
  EXPECT_EQ(test::ReadFile(Work("MENU.OFS")), "old offsets");
  EXPECT_EQ(test::ReadFile(Work("MENU.bin")), "old block");
}

// A text that gives no entry for a table that had some would write an empty
// table with no error; fewer entries than the table stays a warning.
TEST_F(TextTableTest, ATextWithoutAnyEntryForATableWithEntriesIsRefused) {
  const std::string utf16_cause =
      "it starts with a UTF-16 byte-order mark: save it as Windows-1251 (ANSI) text";
  const std::string zero_cause =
      "it holds 0 bytes, as UTF-16 text does, and the first 0 byte ends the text: save it as "
      "Windows-1251 (ANSI) text";
  const std::string block_cause =
      "each entry needs a line [00000000] above its text and a line [########] below it";
  // Each text yields no entry, and the message has to give the likeliest cause: a byte-order mark
  // first, then 0 bytes, then missing marker lines. The lengths are spelled out because the texts
  // hold 0 bytes, and the literals are split so that a digit '0' after "\0" is not read as part of
  // the escape.
  const struct {
    const char* what;
    std::string text;
    std::string cause;
  } cases[] = {
      {"UTF-16 LE with its mark",
       std::string("\xFF\xFE[\0"
                   "0\0]\0\r\0\n\0",
                   12),
       utf16_cause},
      {"UTF-16 BE with its mark",
       std::string("\xFE\xFF\0[\0"
                   "0\0]",
                   8),
       utf16_cause},
      {"UTF-16 without a mark",
       std::string("[\0"
                   "0\0"
                   "0\0]\0",
                   8),
       zero_cause},
      {"an exported 0 byte cuts the first block",
       std::string("[00000000]\r\nA\0B\r\n[########]\r\n", 28), zero_cause},
      {"no block lines", "Новая игра\r\n", block_cause},
      {"empty file", "", block_cause},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Four bytes are two offsets, the "has 2" of the message.
    dir.Write("game/MENU.OFS", Bytes({0, 0, 2, 0}));
    dir.Write("work/MENU.OFS", "old offsets");
    const std::string text_path = dir.Write("edited/MENU.txt", c.text);
    bench.LogLines = {text_path};
    bench.SourceFile = dir / "game/MENU.OFS";
    bench.SourceStream = FileStream::Open(bench.SourceFile, Access::kReadWriteExclusive);
    EXPECT_EQ(test::MessageOf([&] { test::Insert(bench, test::Format("OFS"), 0); }),
              "MENU.txt: no entry found, but MENU.OFS has 2; " + c.cause + ". Nothing was written");
    // The exclusive hold must be gone before the next round writes game/MENU.OFS and opens it
    // again.
    bench.SourceStream.Close();
    EXPECT_EQ(test::ReadFile(Work("MENU.OFS")), "old offsets");
  }

  // One entry of two is the short text the game may well take.
  observer.events.clear();
  bench.SourceStream = FileStream::Open(bench.SourceFile, Access::kReadWriteExclusive);
  Insert("[00000000]\r\nA\r\n[########]\r\n");
  EXPECT_EQ(Offsets(), Bytes({0, 0}));
  EXPECT_EQ(observer.Channel("result:"),
            (std::vector<std::string>{"Warning: MENU.txt: it has 1 entry, but MENU.OFS had 2",
                                      "Text inserted to MENU.bin"}));
}

// Entries count in file order, so a lost end line or a deleted block would
// store every later text under another entry: the header lines' ids must
// run in order, and only a text short of the table's last entries inserts.
TEST_F(TextTableTest, ATextWhoseEntriesWouldShiftIsRefused) {
  const struct {
    const char* what;
    std::string text;
    std::string message;  // empty: inserted
  } cases[] = {
      {"a deleted block", "[00000000]\nA\n[########]\n[00000002]\nC\n[########]\n",
       "MENU.txt:4: the header line [00000002] stands where entry 00000001 belongs: entry 00000001 "
       "is "
       "missing before it"},
      {"a lost end line", "[00000000]\nA\n[00000001]\nB\n[########]\n[00000002]\nC\n[########]\n",
       "MENU.txt:6: the header line [00000002] stands where entry 00000001 belongs"},
      {"a repeated id",
       "[00000000]\nA\n[########]\n[00000000]\nB\n[########]\n[00000002]\nC\n[########]\n",
       "MENU.txt:4: the header line [00000000] stands where entry 00000001 belongs: its id repeats "
       "or goes back"},
      {"the last block without its end line",
       "[00000000]\nA\n[########]\n[00000001]\nB\n[########]\n[00000002]\nC\n",
       "MENU.txt: it has 2 entries, but the game's table has 3, and with what is said above the "
       "missing ones "
       "need not be its last"},
      {"only the last entry left out", "[00000000]\nA\n[########]\n[00000001]\nB\n[########]\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("game/MENU.OFS", Bytes({0, 0, 2, 0, 4, 0}));
    dir.Write("game/MENU.bin", Bytes({0x22, 0, 0x23, 0, 0x24, 0}));
    // Set again in each round, so that a pair written by one case cannot pass for the result of
    // the next.
    dir.Write("work/MENU.OFS", "old offsets");
    const std::string text_path = dir.Write("edited/MENU.txt", c.text);
    bench.WorkDir = dir / "work";
    bench.LogLines = {text_path};
    bench.SourceFile = dir / "game/MENU.OFS";
    bench.SourceStream = FileStream::Open(bench.SourceFile, Access::kReadWriteExclusive);
    const std::string message =
        test::MessageOf([&] { test::Insert(bench, test::Format("OFS"), 0); });
    bench.SourceStream.Close();
    if (c.message.empty()) {
      EXPECT_EQ(message, "(no error)");
      // Two offsets for a table that had three: the text is inserted as it is and not padded to
      // the old count.
      EXPECT_EQ(Offsets(), Bytes({0, 0, 2, 0}));
    } else {
      // The expected part may open the message or follow ": " after other words, so both places
      // are accepted.
      EXPECT_TRUE(message.starts_with(c.message) ||
                  message.find(": " + c.message) != std::string::npos)
          << message;
      EXPECT_TRUE(message.ends_with("Nothing was written")) << message;
      EXPECT_EQ(Offsets(), "old offsets");
    }
  }
}

TEST_F(TextTableTest, ATableTooLargeForItsOffsetsIsRefusedWithEveryEntryNamed) {
  // Entries of 30,000 text bytes: entry 3 starts at 90,003, entry 4 at 120,004.
  std::string text;
  for (int k = 0; k < 5; ++k)
    text += EntryHeaderLine(k) + "\n" + std::string(30000, 'x') + "\n[########]\n";
  dir.Write("work/MENU.OFS", "old offsets");
  const std::string text_path = dir.Write("edited/MENU.txt", text);
  bench.LogLines = {text_path};
  bench.SourceFile = dir / "game/MENU.OFS";
  // An entry takes 30,001 bytes with its 0, so entry 2 starts at 60,002 and still fits. The last
  // entry sets the amount to cut: 120,004 - 65,535 = 54,469.
  EXPECT_EQ(test::MessageOf([&] { test::Insert(bench, test::Format("OFS"), 0); }),
            "MENU.OFS: 2 entries, from entry 3 [00000003] on, would start past byte 65,535 of the "
            "string block (150,005 bytes); shorten the texts before them by at least 54,469 bytes. "
            "Nothing was written");
  // Each entry out of range gets its own line with its start, so a translator sees all of them
  // after one run.
  EXPECT_EQ(observer.Channel("result:"),
            (std::vector<std::string>{"MENU.OFS, entry 3 [00000003]: would start at byte 90,003 of "
                                      "the string block, past 65,535",
                                      "MENU.OFS, entry 4 [00000004]: would start at byte 120,004 "
                                      "of the string block, past 65,535"}));
  EXPECT_EQ(test::ReadFile(Work("MENU.OFS")), "old offsets");
  EXPECT_FALSE(fs::exists(Work("MENU.bin")));
}

TEST_F(TextTableTest, AnEntryMayStartAtTheLastPositionAnOffsetHolds) {
  std::string text =
      "[00000000]\n" + std::string(65534, 'x') + "\n[########]\n[00000001]\nAB\n[########]\n";
  Insert(text);
  // 65,534 letters and their 0 put entry 1 at byte 65,535, or 0xFFFF, the highest start that two
  // bytes can hold.
  EXPECT_EQ(Offsets(), Bytes({0, 0, 0xFF, 0xFF}));
  // The limit is on where an entry starts, not on the size of the block: "AB" and its 0 bring it
  // to 65,535 + 3 = 65,538 bytes.
  EXPECT_EQ(Block().size(), 65538u);
}

}  // namespace
}  // namespace eitool
