// Runs the eitool binary as scripts do and checks its output, files and exit codes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/bitmap/bmp_codec.h"
#include "core/formats/format_table.h"
#include "core/formats/text/character_table.h"
#include "core/platform/lines.h"
#include "core/platform/native_path.h"
#include "core/platform/output_file.h"
#include "core/platform/paths.h"
#include "support/program_run.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;
using samplekit::MakePackage;
using samplekit::MakeTim;
using test::StreamUse;

using test::InLog;

struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// The words of `args`, split at spaces (tests spell no argument with a space
// there), then `more` as they are.
std::vector<std::string> Arguments(const std::string& args, const std::vector<std::string>& more) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < args.size()) {
    const std::size_t end = std::min(args.find(' ', start), args.size());
    if (end > start) words.push_back(args.substr(start, end - start));
    start = end + 1;
  }
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

// Runs eitool in `folder` with the standard streams set up as given.
test::ProgramOutcome RunEitool(const std::string& folder, const std::vector<std::string>& arguments,
                               test::StreamSetup input, test::StreamSetup output,
                               test::StreamSetup error) {
  return test::RunProgram({EITOOL_BINARY, arguments, folder, input, output, error});
}

class CliTest : public ::testing::Test {
 protected:
  // Runs eitool with the words of `args` and then `more` from the test folder.
  Outcome Eitool(const std::string& args, const std::vector<std::string>& more = {}) {
    const test::ProgramOutcome run =
        RunEitool(dir.Path(), Arguments(args, more), {StreamUse::kNullDevice}, {}, {});
    return {run.exit_code, run.output, run.error};
  }

  std::string CopySample(const std::string& name) {
    fs::create_directories(ToNativePath(dir / "game"));
    fs::copy_file(ToNativePath(std::string(EITOOL_SAMPLES) + "/" + name),
                  ToNativePath(dir / ("game/" + name)));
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
  EXPECT_EQ(version.out,
            "eitool " EITOOL_EXPECTED_VERSION " (commit " EITOOL_EXPECTED_COMMIT ")\n");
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
                                                         "\r\n#Source: " + (dir / "none") + "\r\n" +
                                                         (dir / "edited") + "\r\n");
    const Outcome replay = Eitool("insert -C out", {log});
    EXPECT_EQ(replay.exit_code, 1) << name;
    EXPECT_NE(replay.err.find("Cannot open file"), std::string::npos) << replay.err;
  }
}

// A translator's folders have Cyrillic names, and a deep project passes the
// 260 characters that old Windows calls stop at.
TEST_F(CliTest, CyrillicFoldersAndLongPathsWork) {
  std::string folder = dir / "\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB2\xD0\xBE\xD0\xB4";  // Перевод
  while (folder.size() < 300)
    folder += "/\xD0\xB3\xD0\xBB\xD1\x83\xD0\xB1\xD0\xB6\xD0\xB5";  // глубже
  fs::create_directories(ToNativePath(folder));
  const std::string package = folder + "/DATA.MTD";
  fs::copy_file(ToNativePath(std::string(EITOOL_SAMPLES) + "/DATA.MTD"), ToNativePath(package));
  const Outcome extracted = Eitool("extract --format pak -C", {folder + "/work", package});
  ASSERT_EQ(extracted.exit_code, 0) << extracted.err;
  const Outcome inserted = Eitool("insert -C", {folder + "/out", folder + "/work/result.log"});
  ASSERT_EQ(inserted.exit_code, 0) << inserted.err;
  EXPECT_EQ(fs::file_size(ToNativePath(folder + "/out/DATA.MTD")),
            fs::file_size(ToNativePath(package)));
  EXPECT_EQ(test::ReadFile(folder + "/out/DATA.MTD"), test::ReadFile(package));
}

// Windows' long-path prefix names the very folder it prefixes.
TEST_F(CliTest, AWorkingFolderWithTheLongPathPrefixIsThatFolder) {
  if (kPathSeparator != '\\') GTEST_SKIP() << "\\\\?\\ is a Windows path prefix";
  const std::string data = CopySample("DATA.MTD");
  const Outcome extracted = Eitool("extract --format pak -C", {"\\\\?\\" + dir / "W", data});
  ASSERT_EQ(extracted.exit_code, 0) << extracted.err;
  const Lines log = LoadLines(dir / "W/result.log");
  ASSERT_GE(log.size(), 3u);
  // The image lies in that folder, and the log names it relative to itself.
  EXPECT_EQ(log[2], std::string("TIM") + kPathSeparator + "DATA_LOGO.TIM");
  EXPECT_TRUE(fs::exists(ToNativePath(dir / "W/TIM/DATA_LOGO.TIM")));
}

TEST_F(CliTest, AWorkingFolderInAnotherLetterCaseIsTheExistingOne) {
  CopySample("MENU.MAD");
  fs::create_directory(dir / "work");
  const Outcome outcome = Eitool("extract --format pak -C WORK game/MENU.MAD");
  ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_TRUE(fs::exists(dir / "work/result.log"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 2);  // game and work
}

// `path` as a rooted path with "/" separators and no drive letter:
// "C:\a\b" is "/a/b", on the drive of the working folder.
std::string RootedWithSlashes(std::string path) {
  if (path.size() >= 2 && path[1] == ':') path.erase(0, 2);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

// On every system a leading "/" starts a path, not an option (Windows
// programs often take "/x" for an option), in every place a path goes.
// Windows takes a rooted path to the working folder's drive; Wine takes one
// for a path of the host's own file system (scripts/test-windows.sh runs the
// samples so): where the rooted path is another folder than the test's, the
// run fails to find its files instead, but never with a usage error.
TEST_F(CliTest, ArgumentsStartingWithASlashArePaths) {
  CopySample("DATA.MTD");
  const std::string rooted = RootedWithSlashes(dir.Path());
  ASSERT_EQ(rooted.front(), '/') << rooted;
  std::error_code ec;
  const bool same_folder =
      fs::equivalent(fs::absolute(ToNativePath(rooted)), ToNativePath(dir.Path()), ec);
  dir.Write("LIST/project.lst", rooted + "/W/result.log\r\n");
  const char* cases[] = {
      "extract --format pak -C {}/W {}/game/DATA.MTD",
      "check -C {}/OUT {}/W/result.log",
      "insert -C {}/OUT {}/W/result.log",
      "insert -C {}/LISTED --list {}/LIST/project.lst",
  };
  for (std::string args : cases) {
    for (std::size_t at; (at = args.find("{}")) != std::string::npos;) args.replace(at, 2, rooted);
    const Outcome outcome = Eitool(args);
    if (same_folder) {
      EXPECT_EQ(outcome.exit_code, 0) << args << "\n" << outcome.err;
    } else {
      EXPECT_EQ(outcome.exit_code, 1) << args << "\n" << outcome.err;
      EXPECT_NE((outcome.out + outcome.err).find("Cannot open file"), std::string::npos)
          << args << "\n"
          << outcome.out << outcome.err;
    }
  }
  if (!same_folder) return;
  EXPECT_EQ(test::ReadFile(dir / "OUT/DATA.MTD"), test::ReadFile(dir / "game/DATA.MTD"));
  EXPECT_EQ(test::ReadFile(dir / "LISTED/DATA.MTD"), test::ReadFile(dir / "game/DATA.MTD"));
}

TEST_F(CliTest, TimImagesGoOutAsBmpAndComeBackAsTheyWere) {
  const std::string data = CopySample("DATA.MTD");
  const Outcome extracted = Eitool("extract --format pak --tim-as-bmp -C W game/DATA.MTD");
  ASSERT_EQ(extracted.exit_code, 0) << extracted.err;
  const Lines log = LoadLines(dir / "W/result.log");
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[2], InLog("TIM/DATA_LOGO.TIM.bmp"));
  EXPECT_EQ(log[5], InLog("TIM/DATA_TITLE.BMP"));
  EXPECT_NO_THROW(DecodeBmp(test::ReadFile(dir / "W/TIM/DATA_LOGO.TIM.bmp")));
  const Outcome inserted = Eitool("insert -C out W/result.log");
  ASSERT_EQ(inserted.exit_code, 0) << inserted.err;
  EXPECT_EQ(inserted.out, "Images inserted to DATA.MTD\n");
  EXPECT_EQ(test::ReadFile(dir / "out/DATA.MTD"), test::ReadFile(data));

  const Outcome misused = Eitool("extract --format ofs --tim-as-bmp -C W game/MENU.OFS");
  EXPECT_EQ(misused.exit_code, 2);
  EXPECT_EQ(misused.err,
            "eitool: --tim-as-bmp is for formats that hold TIM images, not --format ofs\n");
}

TEST_F(CliTest, TextGoesOutAsPoAndComesBackCountedAndChecked) {
  CopySample("MENU.OFS");
  CopySample("MENU.bin");
  const Outcome extracted = Eitool("extract --format ofs --text-as-po -C W game/MENU.OFS");
  ASSERT_EQ(extracted.exit_code, 0) << extracted.err;
  EXPECT_EQ(extracted.out, "Text from MENU.bin extacted to MENU.po.\n");
  const Lines log = LoadLines(dir / "W/result.log");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "MENU.po");

  std::string po = test::ReadFile(dir / "W/MENU.po");
  po.replace(po.find("msgstr \"\"", po.find("msgctxt \"00000000\"")), 9, "msgstr \"Новая игра\"");
  dir.Write("W/MENU.po", po);
  const Outcome checked = Eitool("check -C out W/result.log");
  EXPECT_EQ(checked.exit_code, 0) << checked.err;
  EXPECT_EQ(checked.out,
            "MENU.OFS: 1 of 5 entries translated (20%), 0 fuzzy, 4 untranslated\n"
            "Check finished: 0 errors, 0 warnings.\n");
  const Outcome inserted = Eitool("insert -C out W/result.log");
  ASSERT_EQ(inserted.exit_code, 0) << inserted.err;
  EXPECT_EQ(inserted.out,
            "MENU.OFS: 1 of 5 entries translated (20%), 0 fuzzy, 4 untranslated\nText inserted to "
            "MENU.bin\n");

  po.replace(po.find("Новая"), 10, "→");
  dir.Write("W/MENU.po", po);
  const Outcome refused = Eitool("check -C refused W/result.log");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.out.find(": error: MENU.OFS: MENU.po:19: entry 00000000: \"→\" (U+2192) has no "
                             "Windows-1251 byte\n"),
            std::string::npos)
      << refused.out;
  EXPECT_EQ(Eitool("insert -C refused W/result.log").exit_code, 1);
  EXPECT_FALSE(fs::exists(dir / "refused/MENU.OFS"));

  const Outcome misused = Eitool("extract --format pak --text-as-po -C W game/MENU.OFS");
  EXPECT_EQ(misused.exit_code, 2);
  EXPECT_EQ(misused.err, "eitool: --text-as-po is for text tables, not --format pak\n");
}

// The insertion measures the texts as the check does: it refuses an
// overflow the settings make an error and warns of a missing glyph; after
// --check-first, whose check has said so, it says nothing twice.
TEST_F(CliTest, TheInsertionMeasuresTheTextsAsTheCheckDoes) {
  test::ExtractTextAndFontProject(dir.Path(), {"NEW GAME", "QUIT"});
  dir.Write("text/MENU.txt",
            "[00000000]\r\nNEW\xA0GAME\r\n[########]\r\n[00000001]\r\nQUIT\r\n[########]\r\n");
  const std::string missing =
      "MENU.OFS: entry 00000000 uses U+00A0 no-break space, which the rebuilt font "
      "FONT.TAB has no glyph for";
  const Outcome inserted = Eitool("insert -C out text/result.log font/result.log");
  ASSERT_EQ(inserted.exit_code, 0) << inserted.err;
  EXPECT_NE(inserted.out.find("Warning: MENU.txt:1: " + missing + "\n"), std::string::npos)
      << inserted.out;
  const Outcome checked_first =
      Eitool("insert --check-first -C first text/result.log font/result.log");
  ASSERT_EQ(checked_first.exit_code, 0) << checked_first.err;
  const std::size_t at = checked_first.out.find(missing);
  ASSERT_NE(at, std::string::npos) << checked_first.out;
  EXPECT_EQ(checked_first.out.find(missing, at + 1), std::string::npos) << checked_first.out;

  dir.Write("text/measure.ini", "[MENU.OFS]\nbox = 30\noverflow = error\n");
  const Outcome refused = Eitool("insert -C refused text/result.log font/result.log");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("its box 30 px"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(dir / "refused/MENU.OFS"));
  EXPECT_FALSE(fs::exists(dir / "refused/FONT.TAB"));
}

// The PO header's Language names the project's language: Russian unless
// --language names another; a text that is no language code is refused
// before anything is written.
TEST_F(CliTest, ThePoHeaderNamesTheLanguageGiven) {
  CopySample("MENU.OFS");
  CopySample("MENU.bin");
  const struct {
    const char* args;
    int exit_code;
    const char* header_or_error;
  } cases[] = {
      {"extract --format ofs --text-as-po -C W game/MENU.OFS", 0, "\"Language: ru\\n\"\n"},
      {"extract --format ofs --text-as-po --language uk -C W game/MENU.OFS", 0,
       "\"Language: uk\\n\"\n"},
      {"extract --format ofs --text-as-po --language sr@latin -C W game/MENU.OFS", 0,
       "\"Language: sr@latin\\n\"\n"},
      {"extract --format ofs --text-as-po --language Russian -C W game/MENU.OFS", 2,
       "eitool: --language \"Russian\": not a language code (such as ru, uk, pt_BR or sr@latin)\n"},
      {"extract --format ofs --language uk -C W game/MENU.OFS", 2,
       "eitool: --language names the language of PO files: it goes with --text-as-po\n"},
  };
  for (const auto& c : cases) {
    fs::remove_all(ToNativePath(dir / "W"));
    const Outcome outcome = Eitool(c.args);
    EXPECT_EQ(outcome.exit_code, c.exit_code) << c.args << "\n" << outcome.err;
    if (c.exit_code == 0) {
      const std::string po = test::ReadFile(dir / "W/MENU.po");
      EXPECT_NE(po.find(c.header_or_error), std::string::npos) << c.args << "\n" << po;
      EXPECT_EQ(Eitool("check -C out W/result.log").exit_code, 0) << c.args;
    } else {
      EXPECT_EQ(outcome.err, c.header_or_error) << c.args;
      EXPECT_FALSE(fs::exists(dir / "W")) << c.args;
    }
  }
  const Outcome empty =
      Eitool("extract --format ofs --text-as-po -C W game/MENU.OFS", {"--language", ""});
  EXPECT_EQ(empty.exit_code, 2) << empty.err;
}

TEST_F(CliTest, AnEditedFileIsReplacedOnlyWithOverwrite) {
  CopySample("DATA.MTD");
  ASSERT_EQ(Eitool("extract --format pak -C W game/DATA.MTD").exit_code, 0);
  EXPECT_EQ(Eitool("extract --format pak -C W game/DATA.MTD").exit_code, 0);  // identical files
  const std::string extracted = test::ReadFile(dir / "W/TIM/DATA_LOGO.tim");
  dir.Write("W/TIM/DATA_LOGO.tim", "edited");

  const Outcome refused = Eitool("extract --format pak -C W game/DATA.MTD");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_TRUE(
      refused.err.starts_with("eitool: Nothing was extracted: 1 file in " + dir / "W" + " differs"))
      << refused.err;
  EXPECT_NE(refused.err.find("\n  " + std::string("TIM") + kPathSeparator + "DATA_LOGO.tim\n"),
            std::string::npos)
      << refused.err;
  EXPECT_TRUE(refused.err.ends_with("(--overwrite replaces them)\n")) << refused.err;
  EXPECT_EQ(test::ReadFile(dir / "W/TIM/DATA_LOGO.tim"), "edited");

  EXPECT_EQ(Eitool("extract --format pak --overwrite -C W game/DATA.MTD").exit_code, 0);
  EXPECT_EQ(test::ReadFile(dir / "W/TIM/DATA_LOGO.tim"), extracted);
}

// A starter table per language, read back as a table; a table already
// there (a translator's own, perhaps) is kept unless --overwrite is given.
TEST_F(CliTest, TableWritesAStarterTableAndKeepsAnExistingOne) {
  for (const char* language : {"ru", "uk", "be", "bg", "sr", "mk"}) {
    const std::string file = std::string(language) + ".tbl";
    const Outcome written = Eitool("table --template " + std::string(language) + " -o " + file);
    EXPECT_EQ(written.exit_code, 0) << written.err;
    EXPECT_EQ(written.err, "");
    EXPECT_NE(written.out.find(file), std::string::npos) << written.out;
    const CharacterTable table = CharacterTable::Parse(test::ReadFile(dir / file), file);
    EXPECT_EQ(table.Language(), language);
    EXPECT_TRUE(table.Warnings().empty());
  }

  dir.Write("mine.tbl", "44=Б\r\n");
  const Outcome refused = Eitool("table --template uk -o MINE.tbl");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("exists already"), std::string::npos) << refused.err;
  EXPECT_TRUE(refused.err.ends_with("(--overwrite replaces it)\n")) << refused.err;
  EXPECT_EQ(test::ReadFile(dir / "mine.tbl"), "44=Б\r\n");
  EXPECT_EQ(Eitool("table --template uk --overwrite -o MINE.tbl").exit_code, 0);
  EXPECT_EQ(test::ReadFile(dir / "mine.tbl"), test::ReadFile(dir / "uk.tbl"));

  const Outcome unknown = Eitool("table --template pl -o pl.tbl");
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_NE(unknown.err.find("\"pl\""), std::string::npos) << unknown.err;
  EXPECT_NE(unknown.err.find("ru, uk, be, bg, sr or mk"), std::string::npos) << unknown.err;
  EXPECT_FALSE(fs::exists(ToNativePath(dir / "pl.tbl")));
  for (const char* usage : {"table --template uk", "table -o x.tbl", "table --template ru -o"}) {
    EXPECT_EQ(Eitool(usage).exit_code, 2) << usage;
  }
  EXPECT_NE(Eitool("table --help").out.find("ru, uk, be, bg, sr or mk"), std::string::npos);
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
  const Lines log = LoadLines(test::InFolder(work, "result.log"));
  ASSERT_EQ(log.size(), 10u);
  EXPECT_EQ(log[0], "#Format: PAK");
  EXPECT_EQ(log[1], "#Source: " + data);          // relative inputs are logged as full paths
  EXPECT_EQ(log[2], InLog("TIM/DATA_LOGO.TIM"));  // inside the log's folder: relative to it
  EXPECT_EQ(log[7], "#Source: " + menu);
  EXPECT_TRUE(fs::exists(work + "/TIM/DATA_TITLE.bmp"));

  const Outcome rebuilt = Eitool("insert -C OUT W/nested/result.log");
  ASSERT_EQ(rebuilt.exit_code, 0) << rebuilt.err;
  EXPECT_EQ(rebuilt.out, "Images inserted to DATA.MTD\nImages inserted to MENU.MAD\n");
  EXPECT_EQ(test::ReadFile(dir / "OUT/DATA.MTD"), test::ReadFile(data));
  EXPECT_EQ(test::ReadFile(dir / "OUT/MENU.MAD"), test::ReadFile(menu));

  // The same through a list file, whose lines are relative to its own folder.
  dir.Write("LIST/project.lst", "../W/nested/result.log\r\n");
  const Outcome listed = Eitool("insert -C W --list LIST/project.lst");
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(test::ReadFile(dir / "W/DATA.MTD"), test::ReadFile(data));
}

// A list file's relative lines are taken from the list file's own folder,
// whatever the working folder and the current folder are: a project folder
// moved with its list keeps working. An absolute line stays as it is; a line
// relative to the working folder (as lists were read before) now names a
// log beside the list, and the run says which one it cannot open.
TEST_F(CliTest, AListFilesRelativeLinesAreTakenFromItsOwnFolder) {
  CopySample("DATA.MTD");
  ASSERT_EQ(Eitool("extract --format pak -C project/work game/DATA.MTD").exit_code, 0);
  const std::string log = dir / "project/work/result.log";
  const struct {
    const char* what;
    std::string line;
    const char* args;
    int exit_code;
    std::string error;
  } cases[] = {
      {"beside the list", "work/result.log", "insert -C out --list project/p.lst", 0, ""},
      {"with ../ and -C elsewhere", "../project/work/result.log",
       "insert -C out --list project/../project/p.lst", 0, ""},
      {"absolute", log, "insert -C out --list project/p.lst", 0, ""},
      {"checked", "work/result.log", "check -C out --list project/p.lst", 0, ""},
      {"relative to the working folder", "result.log",
       "insert -C project/work --list project/p.lst", 1,
       "Cannot open file " + (dir / "project/result.log")},
  };
  for (const auto& c : cases) {
    fs::remove_all(ToNativePath(dir / "out"));
    dir.Write("project/p.lst", c.line + "\r\n");
    const Outcome outcome = Eitool(c.args);
    EXPECT_EQ(outcome.exit_code, c.exit_code) << c.what << "\n" << outcome.err;
    if (c.exit_code == 0 && std::string(c.args).starts_with("insert")) {
      EXPECT_EQ(test::ReadFile(dir / "out/DATA.MTD"), test::ReadFile(dir / "game/DATA.MTD"))
          << c.what;
    }
    EXPECT_NE(outcome.err.find(c.error), std::string::npos) << c.what << "\n" << outcome.err;
  }
}

TEST_F(CliTest, TextTablesGoOutAndComeBackWithCyrillicLetters) {
  const std::string table = CopySample("MENU.OFS");
  const std::string block = CopySample("MENU.bin");
  const Outcome extracted = Eitool("extract --format ofs -C W game/MENU.OFS");
  ASSERT_EQ(extracted.exit_code, 0) << extracted.err;
  EXPECT_EQ(extracted.out, "Text from MENU.bin extacted.\n");
  EXPECT_EQ(LoadLines(dir / "W/result.log"),
            (Lines{"#Format: OFS", "#Source: " + table, "MENU.txt"}));

  const Outcome unchanged = Eitool("insert -C OUT W/result.log");
  ASSERT_EQ(unchanged.exit_code, 0) << unchanged.err;
  EXPECT_EQ(unchanged.out,
            "MENU.OFS: 0 of 5 entries translated (0%), 0 fuzzy, 5 untranslated\nText inserted to "
            "MENU.bin\n");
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

// A project folder copied to start a second language (or kept as a
// backup) and edited there inserts its own translation, never the
// original's: result.log names the files of its folder relative to it. An
// older log that names them by absolute paths reads its own folder's files
// too once it has been copied along with them. The check reads the same
// files.
TEST_F(CliTest, ACopiedProjectInsertsItsOwnTranslation) {
  const std::string table = CopySample("MENU.OFS");
  CopySample("MENU.bin");
  ASSERT_EQ(Eitool("extract --format ofs -C first game/MENU.OFS").exit_code, 0);
  const std::string second = dir / "second";
  fs::copy(ToNativePath(dir / "first"), ToNativePath(second), fs::copy_options::recursive);
  // "New Game" becomes "Новая игра" (Windows-1251) in the copy only.
  std::string text = test::ReadFile(dir / "second/MENU.txt");
  text.replace(text.find("New Game"), 8, "\xCD\xEE\xE2\xE0\xFF \xE8\xE3\xF0\xE0");
  samplekit::WriteFile(dir / "second/MENU.txt", text);
  const Lines absolute_log{"#Format: OFS", "#Source: " + table, dir / "first/MENU.txt"};
  for (const bool older_log : {false, true}) {
    SCOPED_TRACE(older_log ? "a log with absolute paths" : "a log as extracted");
    if (older_log) samplekit::WriteFile(dir / "second/result.log", JoinLines(absolute_log));
    fs::remove_all(ToNativePath(dir / "OUT"));
    const Outcome checked = Eitool("check -C OUT second/result.log");
    EXPECT_EQ(checked.exit_code, 0) << checked.err;
    EXPECT_NE(checked.out.find("MENU.OFS: 1 of 5 entries translated"), std::string::npos)
        << checked.out;
    const Outcome inserted = Eitool("insert -C OUT second/result.log");
    ASSERT_EQ(inserted.exit_code, 0) << inserted.err;
    EXPECT_EQ(test::ReadFile(dir / "OUT/MENU.bin").substr(0, 11),
              std::string("\x51\x52\x46\x44\x63\x01\x4C\x47\x54\x44\x00", 11));
    // An older log is told to have moved.
    EXPECT_EQ(inserted.out.find("result.log was written in " + (dir / "first")) !=
                  std::string::npos,
              older_log)
        << inserted.out;
  }
  // The original project still inserts its own, untranslated text.
  ASSERT_EQ(Eitool("insert -C OUT2 first/result.log").exit_code, 0);
  EXPECT_EQ(test::ReadFile(dir / "OUT2/MENU.bin"), test::ReadFile(dir / "game/MENU.bin"));
}

// A preview of a log that is not there is an error, as in a check, and
// writes no page.
TEST_F(CliTest, APreviewOfAMissingLogFails) {
  const Outcome previewed = Eitool("preview -o view gone.log");
  EXPECT_EQ(previewed.exit_code, 1);
  EXPECT_NE(previewed.err.find("Cannot open file " + (dir / "gone.log")), std::string::npos)
      << previewed.err;
  EXPECT_FALSE(fs::exists(ToNativePath(dir / "view/preview.html")));
}

TEST_F(CliTest, FontsGoOutAsASheetAndComeBackWithThePaintedGlyphs) {
  const std::string font = CopySample("FONT.TAB");
  CopySample("FONT.bmp");
  const Outcome extracted = Eitool("extract --format fnt -C W game/FONT.TAB");
  ASSERT_EQ(extracted.exit_code, 0) << extracted.err;
  EXPECT_EQ(extracted.out, "Font from FONT.bmp extacted.\n");
  EXPECT_EQ(LoadLines(dir / "W/result.log"),
            (Lines{"#Format: FNT", "#Source: " + font, "FONT.bmp"}));

  // The first band gets a wider glyph: code 99 takes it.
  Bitmap sheet = LoadBmp(dir / "W/FONT.bmp");
  sheet.FillRect({2, 2, 20, 8}, Rgb(255, 0, 0));
  SaveBmp(sheet, dir / "W/FONT.bmp");
  const Outcome rebuilt = Eitool("insert -C OUT W/result.log");
  ASSERT_EQ(rebuilt.exit_code, 0) << rebuilt.err;
  // The samples' font has 96 glyphs: the last two letters have no place in it.
  // Only А is painted: the other letters' bands still hold the font's glyphs.
  EXPECT_EQ(
      rebuilt.out,
      "Warning: FONT.bmp: bands 2 to 30 (\xD0\x91 to \xD0\xAD) still hold the font's own glyphs "
      "as extracted, which their letters would show; paint each letter over its band\n"
      "Warning: FONT.TAB has 96 glyphs, room for 30 of the 32 letters; the bands of FONT.bmp "
      "for \xD0\xAE (rows 660 to 671), \xD0\xAF (rows 682 to 693) have no glyph and are left "
      "out\nFont inserted to FONT.bmp\n");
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
  EXPECT_EQ(outcome.err, "eitool: Cannot create file " + data +
                             ": it is the package being rebuilt; rebuild it into a folder other "
                             "than its own\n");
  EXPECT_EQ(test::ReadFile(data), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "game"), {}), 1);
}

// With a standard stream closed, the first file opened would take its
// descriptor: a message or journal line must never land in a game file.
// (On Windows the streams are handles and the program starts without them.)
TEST_F(CliTest, ClosedStandardStreamsNeverReachAGameFile) {
  const std::string data = CopySample("DATA.MTD");
  const std::string before = test::ReadFile(data);
  ASSERT_EQ(Eitool("extract --format pak -C W game/DATA.MTD").exit_code, 0);
  const auto use = [](int closed, int bit) {
    return test::StreamSetup{(closed & bit) != 0 ? StreamUse::kClosed : StreamUse::kNullDevice};
  };
  for (int closed = 1; closed < 8; ++closed) {
    SCOPED_TRACE("closed streams: " + std::to_string(closed));
    const auto run = [&](const std::string& args) {
      return RunEitool(dir.Path(), Arguments(args, {}), use(closed, 1), use(closed, 2),
                       use(closed, 4))
          .exit_code;
    };
    // The rebuild into the package's own folder fails: its message goes to stderr.
    EXPECT_EQ(run("insert -C game W/result.log"), 1);
    EXPECT_EQ(test::ReadFile(data), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(ToNativePath(dir / "game")), {}), 1);
    // An extraction writes its journal into the null device and succeeds.
    EXPECT_EQ(run("extract --format pak -C W game/DATA.MTD"), 0);
    EXPECT_EQ(test::ReadFile(data), before);
  }
}

TEST_F(CliTest, AJournalThatCannotBeWrittenFailsTheRun) {
  CopySample("DATA.MTD");
  // A reader that goes away: the run ends with an error, never by a signal,
  // and leaves no working file behind.
  const test::ProgramOutcome gone =
      RunEitool(dir.Path(), Arguments("extract --format pak -C V game/DATA.MTD", {}),
                {StreamUse::kNullDevice}, {StreamUse::kReaderGone}, {});
  EXPECT_EQ(gone.exit_code, 1);
  EXPECT_EQ(gone.error.rfind("eitool: cannot write the journal: ", 0), 0u) << gone.error;
  for (const fs::directory_entry& entry : fs::directory_iterator(ToNativePath(dir / "V/TIM"))) {
    EXPECT_FALSE(IsWorkingFileName(FromNativePath(entry.path().filename()))) << entry.path();
  }
  // A full device: the journal is lost, so the run is no success.
  if (!fs::exists("/dev/full"))
    GTEST_SKIP() << "no device that is always full here (Linux's /dev/full)";
  const test::ProgramOutcome full =
      RunEitool(dir.Path(), Arguments("extract --format pak -C W game/DATA.MTD", {}),
                {StreamUse::kNullDevice}, {StreamUse::kFile, "/dev/full"}, {});
  EXPECT_EQ(full.exit_code, 1);
  EXPECT_EQ(full.error, "eitool: cannot write the journal: No space left on device\n");
}

TEST_F(CliTest, ATruncatedPackageFailsWithoutAPartialImage) {
  const std::string bytes = MakePackage({{"A.TIM", MakeTim(8, 16, 16)}});
  dir.Write("game/CUT.MTD", bytes.substr(0, bytes.size() - 10));
  const Outcome outcome = Eitool("extract --format pak -C W game/CUT.MTD");
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.err, "eitool: Stream read error: " + (dir / "game/CUT.MTD") + "\n");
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
