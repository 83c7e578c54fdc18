// Runs the eitool binary as scripts do and checks its output, files and exit codes.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/bitmap/bmp_codec.h"
#include "core/formats/format_table.h"
#include "core/platform/lines.h"
#include "core/platform/output_file.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;
using samplekit::MakePackage;
using samplekit::MakeTim;

struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class CliTest : public ::testing::Test {
 protected:
  // Runs eitool with `args` (already quoted where needed) from the test folder.
  Outcome Eitool(const std::string& args) {
    const std::string err_file = dir / ".stderr";
    const std::string command = "cd " + Quote(dir.Path()) + " && " + Quote(EITOOL_BINARY) + " " + args +
                                " 2>" + Quote(err_file) + " </dev/null";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.out.append(buffer, got);
    const int status = pclose(pipe);
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.err = test::ReadFile(err_file);
    fs::remove(err_file);
    return outcome;
  }

  std::string CopySample(const std::string& name) {
    fs::create_directories(dir / "game");
    fs::copy_file(std::string(EITOOL_SAMPLES) + "/" + name, dir / ("game/" + name));
    return dir / ("game/" + name);
  }

  test::TempDir dir;
};

TEST_F(CliTest, UsageErrorsExitWithTwo) {
  const char* cases[] = {
      "",
      "extract game/DATA.MTD",
      "extract --format xyz game/DATA.MTD",
      "extract --format pak",
      "insert",
      "insert a.log --list b.lst",
      "frobnicate",
  };
  for (const char* args : cases) {
    const Outcome outcome = Eitool(args);
    EXPECT_EQ(outcome.exit_code, 2) << args;
    EXPECT_EQ(outcome.out, "") << args;
    EXPECT_NE(outcome.err, "") << args;
  }
}

TEST_F(CliTest, HelpAndVersion) {
  const Outcome help = Eitool("--help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("extract"), std::string::npos);
  EXPECT_NE(help.out.find("insert"), std::string::npos);
  const Outcome version = Eitool("--version");
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("eitool ", 0), 0u) << version.out;
}

// Every row of the table of formats is a --format value: a missing file of
// that kind is a run that fails (exit 1), not a usage error (exit 2), and its
// section in a log is replayed by its own inserter.
TEST_F(CliTest, EveryFormatOfTheTableIsOffered) {
  for (const FormatRow& row : Formats()) {
    const std::string name(row.CliName);
    SCOPED_TRACE(name);
    const Outcome missing = Eitool("extract --format " + name + " -C W nothing.here");
    EXPECT_EQ(missing.exit_code, 1) << missing.err;
    EXPECT_NE(missing.err.find("Cannot open file"), std::string::npos) << missing.err;
    const Outcome help = Eitool("extract --help");
    EXPECT_NE(help.out.find(name), std::string::npos) << help.out;

    const std::string log = dir.Write(name + ".log", "#Format: " + std::string(row.LogName) +
                                                         "\r\n#Source: " + (dir / "none") +
                                                         "\r\n" + (dir / "edited") + "\r\n");
    const Outcome replay = Eitool("insert -C out " + Quote(log));
    EXPECT_EQ(replay.exit_code, 1) << name;
    EXPECT_NE(replay.err.find("Cannot open file"), std::string::npos) << replay.err;
  }
}

TEST_F(CliTest, TimImagesGoOutAsBmpAndComeBackAsTheyWere) {
  const std::string data = CopySample("DATA.MTD");
  const Outcome extracted = Eitool("extract --format pak --tim-as-bmp -C W game/DATA.MTD");
  ASSERT_EQ(extracted.exit_code, 0) << extracted.err;
  const Lines log = LoadLines(dir / "W/result.log");
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[2], dir / "W/TIM/DATA_LOGO.TIM.bmp");
  EXPECT_EQ(log[5], dir / "W/TIM/DATA_TITLE.BMP");
  EXPECT_NO_THROW(DecodeBmp(test::ReadFile(dir / "W/TIM/DATA_LOGO.TIM.bmp")));
  const Outcome inserted = Eitool("insert -C out W/result.log");
  ASSERT_EQ(inserted.exit_code, 0) << inserted.err;
  EXPECT_EQ(inserted.out, "");
  EXPECT_EQ(test::ReadFile(dir / "out/DATA.MTD"), test::ReadFile(data));

  const Outcome misused = Eitool("extract --format ofs --tim-as-bmp -C W game/MENU.OFS");
  EXPECT_EQ(misused.exit_code, 2);
  EXPECT_EQ(misused.err, "eitool: --tim-as-bmp is for formats that hold TIM images, not --format ofs\n");
}

TEST_F(CliTest, ExtractionAndRebuildOfTheSamplesRoundTrip) {
  const std::string data = CopySample("DATA.MTD");
  const std::string menu = CopySample("MENU.MAD");
  const Outcome extracted = Eitool("extract --format pak -C W/nested game/DATA.MTD game/MENU.MAD");
  ASSERT_EQ(extracted.exit_code, 0) << extracted.err;
  EXPECT_EQ(extracted.out,
            "LOGO.TIM extracted.\nFACE.TIM extracted.\nSKY.TIM extracted.\nTITLE.BMP extracted.\n"
            "BACK.TIM extracted.\nCURSOR.bmp extracted.\n");
  EXPECT_EQ(extracted.err, "");
  const std::string work = dir / "W/nested";
  const Lines log = LoadLines(work + "/result.log");
  ASSERT_EQ(log.size(), 10u);
  EXPECT_EQ(log[0], "#Format: PAK");
  EXPECT_EQ(log[1], "#Source: " + data);  // relative inputs are logged as full paths
  EXPECT_EQ(log[2], work + "/TIM/DATA_LOGO.TIM");
  EXPECT_EQ(log[7], "#Source: " + menu);
  EXPECT_TRUE(fs::exists(work + "/TIM/DATA_TITLE.bmp"));

  const Outcome rebuilt = Eitool("insert -C OUT W/nested/result.log");
  ASSERT_EQ(rebuilt.exit_code, 0) << rebuilt.err;
  EXPECT_EQ(rebuilt.out, "");
  EXPECT_EQ(test::ReadFile(dir / "OUT/DATA.MTD"), test::ReadFile(data));
  EXPECT_EQ(test::ReadFile(dir / "OUT/MENU.MAD"), test::ReadFile(menu));

  // The same through a list file, whose lines may be relative to the working folder.
  dir.Write("LIST/project.lst", "nested/result.log\r\n");
  const Outcome listed = Eitool("insert -C W --list LIST/project.lst");
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(test::ReadFile(dir / "W/DATA.MTD"), test::ReadFile(data));
}

TEST_F(CliTest, TextTablesGoOutAndComeBackWithCyrillicLetters) {
  const std::string table = CopySample("MENU.OFS");
  const std::string block = CopySample("MENU.bin");
  const Outcome extracted = Eitool("extract --format ofs -C W game/MENU.OFS");
  ASSERT_EQ(extracted.exit_code, 0) << extracted.err;
  EXPECT_EQ(extracted.out, "Text from MENU.bin extacted.\n");
  EXPECT_EQ(LoadLines(dir / "W/result.log"),
            (Lines{"#Format: OFS", "#Source: " + table, dir / "W/MENU.txt"}));

  const Outcome unchanged = Eitool("insert -C OUT W/result.log");
  ASSERT_EQ(unchanged.exit_code, 0) << unchanged.err;
  EXPECT_EQ(unchanged.out, "Text inserted to MENU.bin\n");
  EXPECT_EQ(test::ReadFile(dir / "OUT/MENU.OFS"), test::ReadFile(table));
  EXPECT_EQ(test::ReadFile(dir / "OUT/MENU.bin"), test::ReadFile(block));

  // "New Game" becomes "Новая игра" (Windows-1251).
  std::string text = test::ReadFile(dir / "W/MENU.txt");
  text.replace(text.find("New Game"), 8, "\xCD\xEE\xE2\xE0\xFF \xE8\xE3\xF0\xE0");
  samplekit::WriteFile(dir / "W/MENU.txt", text);
  ASSERT_EQ(Eitool("insert -C OUT W/result.log").exit_code, 0);
  const std::string rebuilt = test::ReadFile(dir / "OUT/MENU.bin");
  EXPECT_EQ(rebuilt.substr(0, 11), std::string("\x51\x52\x46\x44\x63\x01\x4C\x47\x54\x44\x00", 11));
}

TEST_F(CliTest, FontsGoOutAsASheetAndComeBackWithThePaintedGlyphs) {
  const std::string font = CopySample("FONT.TAB");
  CopySample("FONT.bmp");
  const Outcome extracted = Eitool("extract --format fnt -C W game/FONT.TAB");
  ASSERT_EQ(extracted.exit_code, 0) << extracted.err;
  EXPECT_EQ(extracted.out, "Font from FONT.bmp extacted.\n");
  EXPECT_EQ(LoadLines(dir / "W/result.log"), (Lines{"#Format: FNT", "#Source: " + font, dir / "W/FONT.bmp"}));

  // The first band gets a wider glyph: code 99 takes it.
  Bitmap sheet = LoadBmp(dir / "W/FONT.bmp");
  sheet.FillRect({2, 2, 20, 8}, Rgb(255, 0, 0));
  SaveBmp(sheet, dir / "W/FONT.bmp");
  const Outcome rebuilt = Eitool("insert -C OUT W/result.log");
  ASSERT_EQ(rebuilt.exit_code, 0) << rebuilt.err;
  EXPECT_EQ(rebuilt.out, "Font inserted to FONT.bmp\n");
  const std::string metrics = test::ReadFile(dir / "OUT/FONT.TAB");
  ASSERT_EQ(metrics.size(), test::ReadFile(font).size());
  EXPECT_EQ(metrics.substr(0, 16 + 66 * 8), test::ReadFile(font).substr(0, 16 + 66 * 8));
  EXPECT_EQ(static_cast<unsigned char>(metrics[16 + 66 * 8 + 4]), 18);  // painted columns 2 to 19
  EXPECT_EQ(LoadBmp(dir / "OUT/FONT.bmp").Width(), LoadBmp(dir / "game/FONT.bmp").Width());

  // Rebuilt into the folder of its own sheet, the new atlas would overwrite it.
  const Outcome refused = Eitool("insert -C W W/result.log");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("would overwrite the glyph sheet"), std::string::npos) << refused.err;
}

TEST_F(CliTest, RebuildingIntoTheSourceFolderFailsAndKeepsTheSource) {
  const std::string data = CopySample("DATA.MTD");
  const std::string before = test::ReadFile(data);
  ASSERT_EQ(Eitool("extract --format pak -C W game/DATA.MTD").exit_code, 0);
  const Outcome outcome = Eitool("insert -C game W/result.log");
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.err, "eitool: Cannot create file " + data + "\n");
  EXPECT_EQ(test::ReadFile(data), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "game"), {}), 1);
}

// Runs eitool in the test folder with the shell redirections `streams`
// (which may close descriptors) and returns its exit code.
int ExitCodeWith(const std::string& folder, const std::string& args, const std::string& streams) {
  const std::string command =
      "cd " + Quote(folder) + " && " + Quote(EITOOL_BINARY) + " " + args + " " + streams;
  const int status = std::system(("bash -c " + Quote(command)).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// With a standard stream closed, the first file opened would take its
// descriptor: a message or journal line must never land in a game file.
TEST_F(CliTest, ClosedStandardStreamsNeverReachAGameFile) {
  const std::string data = CopySample("DATA.MTD");
  const std::string before = test::ReadFile(data);
  ASSERT_EQ(Eitool("extract --format pak -C W game/DATA.MTD").exit_code, 0);
  for (int closed = 1; closed < 8; ++closed) {
    std::string streams;
    if ((closed & 1) != 0) streams += " <&-";
    if ((closed & 2) != 0) streams += " >&-";
    if ((closed & 4) != 0) streams += " 2>&-";
    SCOPED_TRACE(streams);
    // The rebuild into the package's own folder fails: its message goes to stderr.
    EXPECT_EQ(ExitCodeWith(dir.Path(), "insert -C game W/result.log", streams), 1);
    EXPECT_EQ(test::ReadFile(data), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "game"), {}), 1);
    // An extraction writes its journal into the null device and succeeds.
    EXPECT_EQ(ExitCodeWith(dir.Path(), "extract --format pak -C W game/DATA.MTD", streams), 0);
    EXPECT_EQ(test::ReadFile(data), before);
  }
}

TEST_F(CliTest, AJournalThatCannotBeWrittenFailsTheRun) {
  CopySample("DATA.MTD");
  // A full device: the journal is lost, so the run is no success.
  EXPECT_EQ(ExitCodeWith(dir.Path(), "extract --format pak -C W game/DATA.MTD",
                         ">/dev/full 2>" + Quote(dir / "err.txt")),
            1);
  EXPECT_EQ(test::ReadFile(dir / "err.txt"),
            "eitool: cannot write the journal: No space left on device\n");
  // A reader that goes away: the run ends with an error, never by a signal,
  // and leaves no working file behind.
  EXPECT_EQ(ExitCodeWith(dir.Path(), "extract --format pak -C V game/DATA.MTD",
                         "2>" + Quote(dir / "err.txt") + " | true; exit ${PIPESTATUS[0]}"),
            1);
  for (const fs::directory_entry& entry : fs::directory_iterator(dir / "V/TIM")) {
    EXPECT_FALSE(IsWorkingFileName(entry.path().filename().string())) << entry.path();
  }
}

TEST_F(CliTest, ATruncatedPackageFailsWithoutAPartialImage) {
  const std::string bytes = MakePackage({{"A.TIM", MakeTim(8, 16, 16)}});
  dir.Write("game/CUT.MTD", bytes.substr(0, bytes.size() - 10));
  const Outcome outcome = Eitool("extract --format pak -C W game/CUT.MTD");
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.err, "eitool: Stream read error\n");
  EXPECT_FALSE(fs::exists(dir / "W/TIM/CUT_A.tim"));
  EXPECT_FALSE(fs::exists(dir / "W/result.log"));
}

TEST_F(CliTest, AnEscapingEntryNameIsRefused) {
  dir.Write("game/EVIL.MTD", MakePackage({{"../../PWN.TIM", "x"}}));
  const Outcome outcome = Eitool("extract --format pak -C W game/EVIL.MTD");
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_NE(outcome.err.find("not a plain file name"), std::string::npos) << outcome.err;
  EXPECT_FALSE(fs::exists(dir / "PWN.TIM"));
  EXPECT_FALSE(fs::exists(dir / "W/PWN.TIM"));
}

}  // namespace
}  // namespace eitool
