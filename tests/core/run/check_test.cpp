// The check replays logs as an insertion would, writes nothing, goes on past
// every problem and reports each with its log, line and game file; what it
// calls an error is exactly what makes the insertion fail.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/bitmap/bmp_codec.h"
#include "core/formats/package/package.h"
#include "core/formats/text/text_table.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/lines.h"
#include "core/platform/paths.h"
#include "core/run/processing_run.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;
using samplekit::MakeFont;
using samplekit::MakePackage;
using samplekit::MakeTextTable;
using samplekit::MakeTim;

// Every file under a folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  // Folders are entered too, under the marker "<folder>" in place of bytes, so two snapshots
  // compared with == differ when a file is added, removed or changed, and also when nothing but an
  // empty folder was created. Times and permissions take no part.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    files[entry.path().string()] =
        entry.is_regular_file() ? test::ReadFile(entry.path().string()) : "<folder>";
  }
  return files;
}

// One problem of a project: a log of its own, and what the check says of it.
struct Problem {
  // Names the problem in failure messages; nothing is matched against it.
  const char* what;
  Lines log;         // "$" stands for the project folder
  const char* kind;  // "error" or "warning"
  std::size_t line;  // of the "#Source:" line, from 1; 0 for a problem of the working folder
  const char* text;  // a part of the problem's line
  // A problem with another folder than "out" is left out of the test that replays all logs in one
  // run, and is covered by the test that gives each problem runs of its own.
  const char* work = "out";  // the working folder the log is replayed into
};

// Builds a small project as a user would have it: game files under game/, one extraction per
// format in pak/, ofs/ and fnt/, each with its result.log, and an empty out/ to rebuild into.
// Tests replay those logs or write their own with Log().
class CheckTest : public ::testing::Test {
 protected:
  CheckTest() : state(observer, &stop) {}

  // The game files have to be written before the Extract() calls at the end, which read them.
  // Expected messages in the tests depend on the sizes chosen here: three images in the package,
  // two texts in the table, 98 glyphs in the font.
  void SetUp() override {
    fs::create_directories(dir / "out");
    dir.Write("game/DATA.MTD", MakePackage({{"A.TIM", MakeTim(8, 4, 2, 1)},
                                            {"B.TIM", MakeTim(8, 4, 2, 2)},
                                            {"C.TIM", MakeTim(8, 4, 2, 3)}}));
    // HELLO and WORLD are quoted in expected messages, and the PO files of the derived fixture use
    // them as msgids, so a change of these texts has to be made there as well.
    const samplekit::TextTable table = MakeTextTable({"HELLO", "WORLD"});
    dir.Write("game/MENU.OFS", table.offsets);
    dir.Write("game/MENU.bin", table.block);
    // 98 glyphs: a slot for each of the 32 letters, so the sheet checks clean.
    const samplekit::Font font = MakeFont(98, 6, 8, 8);
    // Metrics and atlas share a stem because the atlas is looked for beside the metrics file:
    // LONE.TAB below, written without one, makes the check ask for LONE.bmp.
    dir.Write("game/FONT.TAB", font.metrics);
    dir.Write("game/FONT.bmp", font.atlas);
    dir.Write("game/LONE.TAB", font.metrics);  // an atlas of its own is missing
    // With this variant the images come out as .TIM.bmp files, which is why the logs in these
    // tests list names such as DATA_A.TIM.bmp.
    Extract("PAK", "pak", "game/DATA.MTD", ExtractOptions{.Variant = &kTimAsBmp});
    Extract("OFS", "ofs", "game/MENU.OFS");
    Extract("FNT", "fnt", "game/FONT.TAB");
  }

  // Runs a real extraction of one game file into a folder of its own. The result.log it leaves
  // there is what the tests later replay, so a check is tried on logs as the program writes them.
  void Extract(const char* format, const char* folder, const char* file,
               ExtractOptions options = {}) {
    // A separate observer and reporter keep the extraction's messages out of the fixture's
    // observer, whose "result:" lines one test compares in full.
    test::RecordingObserver quiet;
    RunReporter extraction(quiet);
    fs::create_directories(dir / folder);
    const FormatRow& row = test::Format(format);
    RunProcess(extraction, {{dir / file}, RunMode::Extract(row), options, dir / folder});
  }

  // Writes a log under the project folder and returns its path. Every "$" becomes the folder's
  // path, so "$/game/DATA.MTD" turns into an absolute path that the replay can open from anywhere.
  std::string Log(const std::string& name, const Lines& lines) {
    Lines resolved;
    for (std::string line : lines) {
      // The search restarts at the beginning after each replacement, so the folder's path must not
      // hold a "$" itself, or the loop would not end.
      for (std::size_t at = line.find('$'); at != std::string::npos; at = line.find('$'))
        line.replace(at, 1, dir.Path());
      resolved.push_back(line);
    }
    return dir.Write(name, JoinLines(resolved));
  }

  // Both kinds of run go through the same reporter and into the same out/ folder; check_only is
  // the one difference between them. A test may call this several times and still expect the error
  // count of the latest check alone.
  RunEnd Replay(const std::vector<std::string>& logs, bool check) {
    RunRequest request{logs, RunMode::ReplayLogs(), {}, dir / "out"};
    request.check_only = check;
    return RunProcess(state, request);
  }

  // Declaration order matters: members are built from top to bottom and destroyed in reverse. The
  // reporter at the end is given the observer and the address of the stop flag, so both have to
  // exist before it and outlive it.
  test::TempDir dir;
  test::RecordingObserver observer;
  std::atomic<bool> stop{false};
  RunReporter state;
};

// A painted sheet: one band of `rows` rows with its glyph painted red.
std::string Sheet(int rows) {
  // Two rows more than the band leave unmarked space below it. For 8 rows the sheet is 10 high,
  // the white line in column 0 marks rows 0 to 7, and rows 8 and 9 stay black. With 0 rows no line
  // is drawn, so the sheet has no band at all.
  Bitmap sheet(40, rows + 2, PixelFormat::kRgb24);
  sheet.FillRect({0, 0, 40, rows + 2}, kBlack);
  sheet.DrawVerticalLine(0, 0, rows, kWhite);
  sheet.FillRect({1, 0, 30, rows}, Rgb(255, 0, 0));
  sheet.SetPixel(1, 0, kBlack);  // the background colour
  return EncodeBmp(sheet);
}

// `locked_refuses`: the read-only folder "locked" really refuses new files
// (root may write it on POSIX systems).
std::vector<Problem> Problems(bool locked_refuses) {
  // Each entry must show its text in a line of the check, and its kind must also foretell the
  // insertion: an "error" has to make it throw, a "warning" has to let it through. A log that
  // draws both counts as an error. The files named here are made by the two SetUp() methods,
  // except those meant to be missing.
  std::vector<Problem> problems = {
      {"a missing source package",
       {"#Format: PAK", "#Source: $/game/GONE.MTD", "$/pak/TIM/DATA_A.TIM.bmp"},
       "error",
       2,
       "Cannot open file"},
      {"a missing listed image",
       {"#Format: PAK", "#Source: $/game/DATA.MTD", "$/pak/TIM/DATA_A.TIM.bmp", "$/nowhere.tim"},
       "error",
       2,
       "Cannot open file $/nowhere.tim"},
      {"more listed images than entries",
       {"#Format: PAK", "#Source: $/game/DATA.MTD", "$/pak/TIM/DATA_A.TIM.bmp",
        "$/pak/TIM/DATA_B.TIM.bmp", "$/pak/TIM/DATA_C.TIM.bmp", "$/pak/TIM/DATA_C.TIM.bmp"},
       "error",
       2,
       "the log lists 4 images, but the package has only 3"},
      {"a listed name that is not its entry's",
       {"#Format: PAK", "#Source: $/game/DATA.MTD", "$/pak/TIM/DATA_B.TIM.bmp"},
       "warning",
       2,
       "entry A.TIM takes"},
      {"a package rebuilt over itself",
       {"#Format: PAK", "#Source: $/out/SELF.MTD", "$/pak/TIM/DATA_A.TIM.bmp"},
       "error",
       2,
       "Cannot create file $/out/SELF.MTD"},
      {"an edited image with a colour its palette lacks",
       {"#Format: PAK", "#Source: $/game/DATA.MTD", "$/red.TIM.bmp"},
       "error",
       2,
       "which the image's palette does not hold"},
      {"a TIM replaced by another kind",
       {"#Format: PAK", "#Source: $/game/DATA.MTD", "$/deep.tim"},
       "warning",
       2,
       "8-bit image replaced by a 16-bit one"},
      {"a source under no format",
       {"#Source: $/game/DATA.MTD", "x", "#Format: OFS", "#Source: $/game/MENU.OFS",
        "$/ofs/MENU.txt"},
       "warning",
       1,
       "no \"#Format:\" line with a known format name"},
      {"a source under an unknown format",
       {"#Format: pak", "#Source: $/game/DATA.MTD", "x", "#Format: OFS", "#Source: $/game/MENU.OFS",
        "$/ofs/MENU.txt"},
       "warning",
       2,
       "its format \"pak\" is none of PAK, OFS, FNT"},
      {"a format name that would drive the terminal",
       {"#Format: \x1b]0;X\x07", "#Source: $/game/DATA.MTD", "x", "#Format: OFS",
        "#Source: $/game/MENU.OFS", "$/ofs/MENU.txt"},
       "warning",
       2,
       "its format \"\\x1B]0;X\\x07\" is none of PAK, OFS, FNT"},
      {"a false tag that would drive the terminal",
       {"#Format: OFS", "#Source: $/game/MENU.OFS", "$/ofs/MENU.txt", "#Format:\x1b[2J"},
       "warning",
       4,
       "\"#Format:\\x1B[2J\" looks like a tag but is none"},
      {"a log that rebuilds nothing",
       {"#Format: pak", "#Source: $/game/DATA.MTD", "x"},
       "error",
       0,
       "rebuilds nothing"},
      {"a line that looks like a tag but is none",
       {"#Format: OFS", "#Source: $/game/MENU.OFS", "$/ofs/MENU.txt", "#Format:PAK"},
       "warning",
       4,
       "\"#Format:PAK\" looks like a tag but is none"},
      {"a missing edited text",
       {"#Format: OFS", "#Source: $/game/MENU.OFS", "$/none.txt"},
       "error",
       2,
       "Cannot open file $/none.txt"},
      {"a text past what its offsets hold",
       {"#Format: OFS", "#Source: $/game/MENU.OFS", "$/long.txt"},
       "error",
       2,
       "shorten the texts before them by at least"},
      {"a text that cannot come back unchanged",
       {"#Format: OFS", "#Source: $/game/MENU.OFS", "$/cut.txt"},
       "warning",
       2,
       "holds the byte 0x1F"},
      {"a missing glyph sheet",
       {"#Format: FNT", "#Source: $/game/FONT.TAB", "$/none.bmp"},
       "error",
       2,
       "Cannot open file $/none.bmp"},
      {"a missing old atlas",
       {"#Format: FNT", "#Source: $/game/LONE.TAB", "$/fnt/FONT.bmp"},
       "error",
       2,
       "Cannot open file $/game/LONE.bmp"},
      {"a sheet with too few bands",
       {"#Format: FNT", "#Source: $/game/FONT.TAB", "$/few.bmp"},
       "warning",
       2,
       "has no painted band for code"},
      {"glyphs that no longer fit the atlas",
       {"#Format: FNT", "#Source: $/game/FONT.TAB", "$/tall.bmp"},
       "error",
       2,
       "outside the atlas"},
      {"a text rebuilt over its own translation",
       {"#Format: OFS", "#Source: $/game/WORDS.OFS", "$/out/WORDS.bin"},
       "error",
       2,
       "would overwrite the listed file $/out/WORDS.bin"},
      {"a font rebuilt over its own glyph sheet",
       {"#Format: FNT", "#Source: $/game/SHEET.TAB", "$/out/SHEET.TAB"},
       "error",
       2,
       "would overwrite the listed file $/out/SHEET.TAB"},
      {"a text whose output name is an existing folder",
       {"#Format: OFS", "#Source: $/game/FOLDER.OFS", "$/ofs/MENU.txt"},
       "error",
       2,
       "Cannot create file $/out/FOLDER.OFS"},
      {"a package whose output name is an existing folder",
       {"#Format: PAK", "#Source: $/game/FOLDER.MTD", "$/pak/TIM/DATA_A.TIM.bmp"},
       "error",
       2,
       "Cannot create file $/out/FOLDER.MTD"},
      {"a source path ending in /..",
       {"#Format: OFS", "#Source: $/game/MENU.OFS/..", "$/ofs/MENU.txt"},
       "error",
       2,
       "names a folder, not a file"},
      {"a source path ending in /.",
       {"#Format: PAK", "#Source: $/game/.", "$/pak/TIM/DATA_A.TIM.bmp"},
       "error",
       2,
       "names a folder, not a file"},
      {"a source path ending in /",
       {"#Format: FNT", "#Source: $/game/", "$/fnt/FONT.bmp"},
       "error",
       2,
       "names a folder, not a file"},
      {"a working folder that is a plain file",
       {"#Format: OFS", "#Source: $/game/MENU.OFS", "$/ofs/MENU.txt"},
       "error",
       0,
       "Cannot create folder $/afile",
       "afile"},
      {"the output package listed as one of its own images",
       {"#Format: PAK", "#Source: $/game/OWN.MTD", "$/pak/TIM/DATA_A.TIM.bmp", "$/out/OWN.MTD"},
       "error",
       2,
       "would overwrite the listed file $/out/OWN.MTD"},
      {"a text saved as UTF-16",
       {"#Format: OFS", "#Source: $/game/MENU.OFS", "$/utf16.txt"},
       "error",
       2,
       "utf16.txt: no entry found, but MENU.OFS has 2; it starts with a UTF-16 byte-order mark"},
      {"an atlas given as the metrics file",
       {"#Format: FNT", "#Source: $/game/FONT.bmp", "$/fnt/FONT.bmp"},
       "error",
       2,
       "FONT.bmp would be its own atlas"},
      {"a font without a slot for every letter",
       {"#Format: FNT", "#Source: $/game/SMALL.TAB", "$/fnt/FONT.bmp"},
       "warning",
       2,
       "SMALL.TAB has 70 glyphs, room for 4 of the 32 letters"},
      {"paint below a band's marked rows",
       {"#Format: FNT", "#Source: $/game/FONT.TAB", "$/spilt.bmp"},
       "warning",
       2,
       "spilt.bmp: the paint in rows 9 to 9, below the marked rows 0 to 7"},
      {"a sheet far larger than its header says",
       {"#Format: FNT", "#Source: $/game/FONT.TAB", "$/sparse.bmp"},
       "error",
       2,
       "more than any BMP file of its width and height has"},
      {"a \"#Source:\" line that ends the log",
       {"#Format: OFS", "#Source: $/game/MENU.OFS"},
       "error",
       2,
       "MENU.OFS: List index out of bounds (2)"},
      {"a damaged source package",
       {"#Format: PAK", "#Source: $/game/BROKEN.MTD", "$/pak/TIM/DATA_A.TIM.bmp"},
       "error",
       2,
       "BROKEN.MTD: "},
      {"a file that is no BMP listed as one",
       {"#Format: PAK", "#Source: $/game/DATA.MTD", "$/fake.TIM.bmp"},
       "error",
       2,
       "Bitmap image fake.TIM.bmp is not valid"},
      {"a text that lost an end line",
       {"#Format: OFS", "#Source: $/game/MENU.OFS", "$/joined.txt"},
       "error",
       2,
       "joined.txt: it has 1 entry, but the game's table has 2"},
      {"a text whose first block was deleted",
       {"#Format: OFS", "#Source: $/game/MENU.OFS", "$/shifted.txt"},
       "error",
       2,
       "shifted.txt:1: the header line [00000001] stands where entry 00000000 belongs"},
      {"a text short of the table's last entry",
       {"#Format: OFS", "#Source: $/game/MENU.OFS", "$/short.txt"},
       "warning",
       2,
       "short.txt: it has 1 entry, but MENU.OFS had 2"},
      {"a string block given as the table",
       {"#Format: OFS", "#Source: $/game/MENU.bin", "$/ofs/MENU.txt"},
       "error",
       2,
       "MENU.bin is the string block of a text table, not its offset table; give its offset table "
       "MENU.OFS"},
      {"a msgctxt that would drive the terminal",
       {"#Format: OFS", "#Source: $/game/MENU.OFS", "$/escape.po"},
       "error",
       2,
       "escape.po:1: msgctxt \"\\x1B]0;owned\\x07\" names no entry of the table"},
      {"a PO of another table",
       {"#Format: OFS", "#Source: $/game/MENU.OFS", "$/other.po"},
       "error",
       2,
       "other.po:2: entry 00000000: its msgid is not the game's text \"HELLO\", and neither are 2 "
       "of the 2"},
      {"a PO whose msgid the game changed since",
       {"#Format: OFS", "#Source: $/game/MENU.OFS", "$/older.po"},
       "warning",
       2,
       "older.po:6: entry 00000001: its msgid is not the game's text \"WORLD\"; it inserts its "
       "msgid"},
  };
  // Where the folder takes files after all, these logs would insert without an error and both
  // expectations would fail, so the entries are added on the strength of the probe in SetUp().
  if (locked_refuses) {
    problems.push_back({"a working folder that cannot be written",
                        {"#Format: OFS", "#Source: $/game/MENU.OFS", "$/ofs/MENU.txt"},
                        "error",
                        2,
                        "Cannot create file $/locked/MENU.OFS: the folder is read-only",
                        "locked"});
    // The refusal is expected to name the atlas FONT.bmp, not the FONT.TAB given as the source: a
    // font is rebuilt into two files.
    problems.push_back({"a font rebuilt into a folder that cannot be written",
                        {"#Format: FNT", "#Source: $/game/FONT.TAB", "$/fnt/FONT.bmp"},
                        "error",
                        2,
                        "Cannot create file $/locked/FONT.bmp: the folder is read-only",
                        "locked"});
  }
  // Names Windows keeps for devices: the rebuilt file would take one.
  if (kPathSeparator == '\\') {
    problems.push_back({"a text table named NUL.ofs",
                        {"#Format: OFS", "#Source: $/game/NUL.ofs", "$/ofs/MENU.txt"},
                        "error",
                        2,
                        "keeps that name for a device"});
    // Lower case and an ordinary extension are chosen on purpose: Windows matches device names in
    // either case and with an extension after them, so a test for the exact name "AUX" would miss
    // this one.
    problems.push_back({"a text table named aux.txt",
                        {"#Format: OFS", "#Source: $/game/aux.txt", "$/ofs/MENU.txt"},
                        "error",
                        2,
                        "keeps that name for a device"});
  }
  return problems;
}

// Does for an expected message what Log() does for a log's lines, with the same condition that the
// folder's path holds no "$".
std::string WithFolder(std::string text, const std::string& folder) {
  for (std::size_t at = text.find('$'); at != std::string::npos; at = text.find('$'))
    text.replace(at, 1, folder);
  return text;
}

// Has to be applied to both sides of a comparison. It also turns the backslash of a shown escape
// such as \x1B into a slash, which does no harm as long as expected and actual text are changed
// alike.
std::string Slashed(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// Adds the damaged, misplaced and hand-edited files that the logs of Problems() refer to, and
// finds out whether a read-only folder can be tested on this system.
class CheckProblemsTest : public CheckTest {
 protected:
  void SetUp() override {
    // The base has to come first, since the files below are made from its game files and from the
    // texts, images and sheets it extracted.
    CheckTest::SetUp();
    // The source lies in the output folder itself, so the rebuilt package would get the very path
    // it is read from.
    dir.Write("out/SELF.MTD", test::ReadFile(dir / "game/DATA.MTD"));
    // Files a hand-edited log lists where the rebuild writes.
    dir.Write("game/WORDS.OFS", test::ReadFile(dir / "game/MENU.OFS"));
    // A table WORDS.OFS is rebuilt together with its string block WORDS.bin, and here that second
    // output is the file the log lists as the translation. The content is a valid text, so nothing
    // but the clash of paths is at fault.
    dir.Write("out/WORDS.bin", test::ReadFile(dir / "ofs/MENU.txt"));
    dir.Write("game/SHEET.TAB", test::ReadFile(dir / "game/FONT.TAB"));
    dir.Write("game/SHEET.bmp", test::ReadFile(dir / "game/FONT.bmp"));
    // The glyph sheet is a BMP under the name SHEET.TAB, the place where the rebuilt metrics would
    // go. The game's own SHEET.TAB and SHEET.bmp are complete, which leaves the clash as the one
    // problem.
    dir.Write("out/SHEET.TAB", test::ReadFile(dir / "fnt/FONT.bmp"));
    dir.Write("game/OWN.MTD", test::ReadFile(dir / "game/DATA.MTD"));
    dir.Write("out/OWN.MTD", test::ReadFile(dir / "pak/TIM/DATA_B.TIM.bmp"));
    dir.Write("game/FOLDER.OFS", test::ReadFile(dir / "game/MENU.OFS"));
    dir.Write("game/FOLDER.MTD", test::ReadFile(dir / "game/DATA.MTD"));
    // Folders that bear the names of the rebuilt files: no file can be created there, though out/
    // itself can be written.
    fs::create_directories(dir / "out/FOLDER.OFS");
    fs::create_directories(dir / "out/FOLDER.MTD");
    dir.Write("afile", "not a folder");
    // The extracted image is copied into a 24-bit bitmap, because a bitmap with a palette could
    // not take a colour outside it. One pure red pixel is then enough to make the image impossible
    // to store with its old palette.
    Bitmap red = DecodeBmp(test::ReadFile(dir / "pak/TIM/DATA_A.TIM.bmp"));
    Bitmap direct(red.Width(), red.Height(), PixelFormat::kRgb24);
    direct.CopyRect(0, 0, red, {0, 0, red.Width(), red.Height()});
    direct.SetPixel(0, 0, Rgb(255, 0, 0));
    dir.Write("red.TIM.bmp", EncodeBmp(direct));
    // The package's own images are made with 8 as the first argument; 16 gives the other depth
    // that the warning "8-bit image replaced by a 16-bit one" speaks of.
    dir.Write("deep.tim", MakeTim(16, 4, 2, 1));
    std::string text;
    // Forty texts of 2,000 letters make 80,000 letters, well past what the table's offsets can
    // reach. Every entry is well formed and numbered in order, so the size is what gets refused.
    for (int k = 0; k < 40; ++k)
      text += EntryHeaderLine(k) + "\r\n" + std::string(2000, 'x') + "\r\n[########]\r\n";
    dir.Write("long.txt", text);
    // The literal is split after \x1F because a hex escape takes every hex digit that follows:
    // written in one piece, the letter B would become part of the escape.
    dir.Write("cut.txt",
              "[00000000]\r\nA\x1F"
              "B\r\n[########]\r\n[00000001]\r\nC\r\n[########]\r\n");
    // Zero rows give a sheet without any band, so glyph codes go unpainted, which is a warning.
    // The 300 rows of the next sheet give a glyph too tall for the atlas, which is an error.
    dir.Write("few.bmp", Sheet(0));
    dir.Write("tall.bmp", Sheet(300));
    // These are the byte-order mark FF FE and the four characters "[00]" of two bytes each, 10
    // bytes in all. The length is passed because the string would otherwise end at the first zero
    // byte, and the literal is split so that \0 and the digit 0 after it do not merge into one
    // octal escape.
    dir.Write("utf16.txt", std::string("\xFF\xFE[\0"
                                       "0\0"
                                       "0\0]\0",
                                       10));
    // The 98 glyphs of the other font just hold the 32 letters, so 66 slots come before them. With
    // 70 glyphs, 70 - 66 = 4 letters find room, the number the warning is expected to give.
    const samplekit::Font small = MakeFont(70, 6, 8, 8);
    dir.Write("game/SMALL.TAB", small.metrics);
    dir.Write("game/SMALL.bmp", small.atlas);
    Bitmap spilt = DecodeBmp(Sheet(8));
    // The band of this sheet covers rows 0 to 7, so a pixel in row 9, the last of the 10, is paint
    // outside it. Row 8 stays empty, hence the expected "rows 9 to 9".
    spilt.SetPixel(20, 9, Rgb(255, 0, 0));
    dir.Write("spilt.bmp", EncodeBmp(spilt));
    // The file grows to 40 MiB while its header still says 40 by 10 pixels, which need 1,200 bytes
    // at 24 bits. A reader that trusted the file's size would load all of it; the check has to
    // refuse it by the header.
    fs::resize_file(dir.Write("sparse.bmp", Sheet(8)), std::uint64_t{40} << 20);
    // A package cut short inside its directory of entries.
    dir.Write("game/BROKEN.MTD", test::ReadFile(dir / "game/DATA.MTD").substr(0, 12));
    dir.Write("fake.TIM.bmp", "not a bitmap");
    // The end line of the first entry is gone, so the second header is taken as part of the first
    // text and one entry is left. That is an error, whereas short.txt below, also with one entry
    // but properly closed, gets a warning.
    dir.Write("joined.txt", "[00000000]\r\nHI\r\n[00000001]\r\nYOU\r\n[########]\r\n");
    // With the first block deleted, the text starts at entry 1. Its number is compared with its
    // position, so it is refused rather than inserted as entry 0.
    dir.Write("shifted.txt", "[00000001]\r\nYOU\r\n[########]\r\n");
    dir.Write("short.txt", "[00000000]\r\nHI\r\n[########]\r\n");
    // The doubled backslashes put the escapes themselves into the PO file. Reading it turns them
    // into the control bytes 0x1B and 0x07, and the message has to show them as escapes again.
    dir.Write("escape.po", "msgctxt \"\\x1b]0;owned\\a\"\nmsgid \"HELLO\"\nmsgstr \"\"\n");
    // Neither msgid fits the game's HELLO and WORLD, so the PO is taken for another table's and
    // refused.
    dir.Write("other.po",
              "msgctxt \"00000000\"\nmsgid \"GOODBYE\"\nmsgstr \"\"\n\n"
              "msgctxt \"00000001\"\nmsgid \"MOON\"\nmsgstr \"\"\n");
    dir.Write("older.po",
              "msgctxt \"00000000\"\nmsgid \"HELLO\"\nmsgstr \"\"\n\n"
              "msgctxt \"00000001\"\nmsgid \"EARTH\"\nmsgstr \"\"\n");
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", kWriteBits, fs::perm_options::remove);
    // Taking the write permission away proves nothing by itself: root ignores it, and Windows lets
    // files be created in a folder marked read-only. The attempt decides.
    locked_refuses = !FolderTakesAFile(dir / "locked");
  }

  // The permission is given back before the fixture's temporary folder is destroyed, since a
  // folder without it would keep its content from being deleted on POSIX systems.
  void TearDown() override { fs::permissions(dir / "locked", kWriteBits, fs::perm_options::add); }

  static constexpr fs::perms kWriteBits =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

  // Tries for real, as only a test may.
  static bool FolderTakesAFile(const std::string& folder) {
    std::error_code ignored;
    const std::string probe = JoinPath(folder, "probe");
    // The stream is a temporary that closes at the end of this statement, so the probe file is no
    // longer open when it is removed below; Windows would refuse to delete an open file.
    if (!std::ofstream(probe).is_open()) return false;
    fs::remove(probe, ignored);
    return true;
  }

  // Set at the end of SetUp() and handed to Problems() by the tests; it stays false until the
  // probe has run.
  bool locked_refuses = false;
};

// The list of result lines is compared as a whole, so an additional warning fails the test as
// surely as a missing one. The sheet's bands 1 to 32 answer to the codes 0xC0 to 0xDF, which are
// 32 letters.
TEST_F(CheckTest, AnExtractedProjectChecksCleanAndWritesNothing) {
  const auto before = Snapshot(dir.Path());
  EXPECT_EQ(Replay({dir / "pak/result.log", dir / "ofs/result.log", dir / "fnt/result.log"}, true),
            RunEnd::kCompleted);
  // The unedited text counts as untranslated; HELLO and WORLD are 5 glyphs
  // of 6 pixels, which hold their own gap. The unedited sheet would give
  // the letters the font's own glyphs.
  EXPECT_EQ(observer.Channel("result:"),
            (std::vector<std::string>{
                "MENU.OFS: 0 of 2 entries translated (0%), 0 fuzzy, 2 untranslated",
                (dir / "fnt/result.log") + ":2: warning: FONT.TAB: FONT.bmp: bands 1 to 32 (" +
                    Cp1251ToUtf8("\xC0") + " to " + Cp1251ToUtf8("\xDF") +
                    ") still hold the font's own glyphs as extracted, which their "
                    "letters would show; paint each letter over its band",
                "MENU.OFS: 2 entries measured in FONT.TAB, the widest 30 px (entry "
                "00000000), 0 overflow their box.",
                "Check finished: 0 errors, 1 warning."}));
  EXPECT_EQ(Snapshot(dir.Path()), before);
}

TEST_F(CheckProblemsTest, EveryProblemOfEveryLogIsReportedInOneRunAndNothingIsWritten) {
  std::vector<std::string> logs;
  std::vector<Problem> problems = Problems(locked_refuses);
  // One run has one working folder: the problems of another are left to the next test.
  std::erase_if(problems, [](const Problem& p) { return std::string(p.work) != "out"; });
  // Logs are named by their index after the filtering above, so logs[i] belongs to problems[i] in
  // the loop that looks for the messages.
  for (std::size_t i = 0; i < problems.size(); ++i) {
    logs.push_back(Log("logs/" + std::to_string(i) + ".log", problems[i].log));
  }
  // A log that does not exist comes last, after all the faulty ones, and is one more error than
  // the problems count.
  logs.push_back(dir / "logs/missing.log");
  // Taken after the logs are written, or the test's own files would appear as changes made by the
  // check.
  const auto before = Snapshot(dir.Path());
  // Errors in the logs do not change how a check ends: it has completed once every log was looked
  // at.
  EXPECT_EQ(Replay(logs, true), RunEnd::kCompleted);
  EXPECT_EQ(Snapshot(dir.Path()), before);

  const std::vector<std::string> lines = observer.Channel("result:");
  int errors = 0;
  int warnings = 0;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const Problem& p = problems[i];
    // Paths are compared with one separator: a log's paths are echoed as
    // written, the outputs' as the system joins them.
    const std::string at_line = p.line == 0 ? "" : ":" + std::to_string(p.line);
    const std::string place = Slashed(logs[i] + at_line + ": " + p.kind + ": ");
    const std::string text = Slashed(WithFolder(p.text, dir.Path()));
    // Place and text must be found in the same line. Looked for separately, the text of one
    // problem could be vouched for by the message of another log.
    const bool found = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return Slashed(line).starts_with(place) && Slashed(line).find(text) != std::string::npos;
    });
    EXPECT_TRUE(found) << p.what << ": no line starting " << place << " holding " << text;
    (std::string(p.kind) == "error" ? errors : warnings) += 1;
  }
  const std::string missing = Slashed(dir / "logs/missing.log");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return Slashed(line) == missing + ": error: Cannot open file " + missing;
  }));
  // Some problems are several lines: every entry too long, every band missing.
  EXPECT_GE(state.CheckErrors(), errors + 1);
  EXPECT_GE(state.CheckWarnings(), warnings);
  EXPECT_EQ(lines.back(), CheckSummary(state.CheckErrors(), state.CheckWarnings()));
}

// What the check calls an error, the insertion fails on; a log with warnings
// only inserts.
TEST_F(CheckProblemsTest, TheCheckAndTheInsertionAgree) {
  // Each problem is replayed alone, first as a check and then as an insertion, since an insertion
  // ends at its first error and would hide the problems after it.
  for (const Problem& p : Problems(locked_refuses)) {
    SCOPED_TRACE(p.what);
    const std::string log = Log("one.log", p.log);
    RunReporter check(observer, &stop);
    // The problem's own working folder is used, so the entries for "afile" and "locked" are tried
    // here.
    RunRequest request{{log}, RunMode::ReplayLogs(), {}, dir / p.work};
    request.check_only = true;
    // Without this, a line left from an earlier problem could satisfy the search below.
    observer.events.clear();
    RunProcess(check, request);
    const bool check_error = check.CheckErrors() > 0;
    EXPECT_EQ(check_error, std::string(p.kind) == "error");
    const std::string text = Slashed(WithFolder(p.text, dir.Path()));
    const std::vector<std::string> lines = observer.Channel("result:");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const std::string& line) {
                              return Slashed(line).find(text) != std::string::npos;
                            }))
        << "no line holding " << text << "\n"
        << testing::PrintToString(lines);
    RunReporter insertion(observer, &stop);
    // The same request is run again with just this flag changed, so log, options and folder cannot
    // be the cause of a difference between check and insertion.
    request.check_only = false;
    bool insert_failed = false;
    try {
      RunProcess(insertion, request);
    } catch (const Error&) {
      insert_failed = true;
    }
    EXPECT_EQ(insert_failed, check_error);
  }
}

// A log whose rebuilt file would take the log's own name is refused by
// both, and stays as it was.
TEST_F(CheckTest, ARebuildNeverWritesOverTheLogItReplays) {
  // The table is stored under the name MENU.log and the working folder below is logs/, so the
  // rebuilt table would land on logs/MENU.log, the log being replayed.
  dir.Write("game/MENU.log", test::ReadFile(dir / "game/MENU.OFS"));
  const std::string log =
      Log("logs/MENU.log", {"#Format: OFS", "#Source: $/game/MENU.log", "$/ofs/MENU.txt"});
  const std::string before = test::ReadFile(log);
  for (const bool check : {true, false}) {
    SCOPED_TRACE(check ? "check" : "insert");
    RunReporter run(observer, &stop);
    RunRequest request{{log}, RunMode::ReplayLogs(), {}, dir / "logs"};
    request.check_only = check;
    if (check) {
      RunProcess(run, request);
      EXPECT_EQ(run.CheckErrors(), 1);
    } else {
      EXPECT_THROW(RunProcess(run, request), Error);
    }
    EXPECT_EQ(test::ReadFile(log), before);
    // The string block would not clash with anything, yet it must not be left behind: the refusal
    // has to come before the first of the two outputs is written.
    EXPECT_FALSE(fs::exists(dir / "logs/MENU.bin"));
  }
  EXPECT_TRUE(
      std::any_of(observer.events.begin(), observer.events.end(), [&](const std::string& e) {
        // The events of both runs are still in the observer, so this asks that at least one of
        // them named the log.
        return e.find("would overwrite the project log " + log) != std::string::npos;
      }));
}

// An insertion that fails after writing files never says that nothing was
// written, and names the logs it did not come to.
TEST_F(CheckTest, AFailedInsertionSaysWhatBecameOfTheRest) {
  dir.Write("game/WORDS.OFS", test::ReadFile(dir / "game/MENU.OFS"));
  dir.Write("out/WORDS.bin", test::ReadFile(dir / "ofs/MENU.txt"));
  const std::string bad =
      Log("bad.log", {"#Format: OFS", "#Source: $/game/WORDS.OFS", "$/out/WORDS.bin"});
  // The failing log is second of four: one source is rebuilt before it and two logs are left,
  // which makes both halves of the message testable.
  RunRequest request{{dir / "ofs/result.log", bad, dir / "pak/result.log", dir / "fnt/result.log"},
                     RunMode::ReplayLogs(),
                     {},
                     dir / "out"};
  try {
    RunProcess(state, request);
    FAIL() << "the insertion wrote over its own input";
  } catch (const Error& error) {
    const std::string message = error.what();
    EXPECT_TRUE(message.starts_with("WORDS.OFS: the rebuilt file ")) << message;
    // Each log by its path: both are called result.log.
    EXPECT_TRUE(
        message.ends_with("Nothing of it was written; the 1 file rebuilt before it stay; "
                          "not processed: " +
                          dir / "pak/result.log" + ", " + dir / "fnt/result.log"))
        << message;
  }
  // What was rebuilt before the failure is kept, not rolled back, while the package of the third
  // log was not started.
  EXPECT_TRUE(fs::exists(dir / "out/MENU.OFS"));
  EXPECT_FALSE(fs::exists(dir / "out/DATA.MTD"));
}

// Two game files of one name (or one file named twice) would be rebuilt
// into one output, the second replacing the first: the check and the
// insertion both refuse, naming both sources, and nothing is written.
TEST_F(CheckTest, TwoSourcesAreNeverRebuiltIntoOneFile) {
  // The name differs from MENU.OFS in case, so the comparison of output names has to ignore case,
  // even on a system where both files could stand side by side.
  dir.Write("game/B/menu.ofs", test::ReadFile(dir / "game/MENU.OFS"));
  dir.Write("game/B/menu.bin", test::ReadFile(dir / "game/MENU.bin"));
  struct Case {
    const char* what;
    Lines second;  // the log replayed after ofs/result.log
    const char* source;
  };
  for (const Case& c : {
           Case{"a table of the same name in another folder",
                {"#Format: OFS", "#Source: $/game/B/menu.ofs", "$/ofs/MENU.txt"},
                "/game/B/menu.ofs"},
           Case{"the same table through another path",
                {"#Format: OFS", "#Source: $/game/../game/MENU.OFS", "$/ofs/MENU.txt"},
                "/game/../game/MENU.OFS"},
       }) {
    SCOPED_TRACE(c.what);
    const std::string second = Log("second.log", c.second);
    // Taken anew for each case, because second.log has just been written or replaced.
    const auto before = Snapshot(dir.Path());
    observer.events.clear();
    Replay({dir / "ofs/result.log", second}, true);
    EXPECT_EQ(state.CheckErrors(), 1);
    const std::vector<std::string> lines = observer.Channel("result:");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.starts_with(second + ":2: error: ") &&
             line.find("Two sources would be rebuilt into one file") != std::string::npos &&
             line.find(dir / "game/MENU.OFS") != std::string::npos &&
             line.find(dir.Path() + c.source) != std::string::npos;
    })) << testing::PrintToString(lines);
    try {
      Replay({dir / "ofs/result.log", second}, false);
      // Records the failure without leaving the function, so the comparison of snapshots and the
      // remaining case still run.
      ADD_FAILURE() << "one output was written twice";
    } catch (const Error& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(dir / "game/MENU.OFS"), std::string::npos) << message;
      EXPECT_NE(message.find(dir.Path() + c.source), std::string::npos) << message;
    }
    // Covers the insertion as well as the check. Even the first source, which is fine by itself,
    // must not have been rebuilt, so the clash has to be found before anything is written.
    EXPECT_EQ(Snapshot(dir.Path()), before);
  }
}

TEST_F(CheckTest, AStoppedCheckWritesNothingEither) {
  const auto before = Snapshot(dir.Path());
  // Raises the stop flag from inside the run, at the first status text that names DATA.MTD. The
  // stop thus comes while the first log is being checked, at the same point in every run and
  // without a second thread.
  struct StopAtOnce : test::RecordingObserver {
    std::atomic<bool>* stop = nullptr;
    void StatusChanged(std::string_view text) override {
      // The base still records the text; the override adds to it and replaces nothing.
      RecordingObserver::StatusChanged(text);
      if (text.find("DATA.MTD") != std::string_view::npos) stop->store(true);
    }
  } stopping;
  // Points to the fixture's flag, the same one the reporter below is given, so that setting it
  // here is seen by the run. It has to be set before the run, as the observer uses it unchecked.
  stopping.stop = &stop;
  RunReporter stoppable(stopping, &stop);
  RunRequest request{
      {dir / "pak/result.log", dir / "ofs/result.log"}, RunMode::ReplayLogs(), {}, dir / "out"};
  request.check_only = true;
  // A stopped check ends with a result of its own, unlike one that found errors, which counts as
  // completed.
  EXPECT_EQ(RunProcess(stoppable, request), RunEnd::kStopped);
  EXPECT_EQ(Snapshot(dir.Path()), before);
  // Not "Check finished": what it did not look at may hold errors.
  EXPECT_TRUE(stopping.Channel("result:").back().starts_with("Check stopped before its end: "))
      << stopping.Channel("result:").back();
}

}  // namespace
}  // namespace eitool
