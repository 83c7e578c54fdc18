// An extraction into a folder that already holds work: what it may replace,
// what result.log keeps, and that no two outputs of one run share a file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/formats/package/package.h"
#include "core/formats/text/text_table.h"
#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
#include "core/platform/lines.h"
#include "core/platform/paths.h"
#include "core/run/processing_run.h"
#include "core/run/replay.h"
#include "support/test_support.h"

namespace eitool {
namespace {

using test::InLog;

using samplekit::MakePackage;
using samplekit::MakeTim;

// Builds small packages and text tables under a temporary folder, extracts them into its `work`
// folder through `RunProcess`, and then looks at what stands on disk, in result.log and among the
// reported messages. The tests usually extract once to set the scene, change a file or the log,
// and extract again, so the state of `work` carries over from call to call within a test.
// `observer` does not carry over: `Extract` clears it first, so its messages belong to the latest
// run, even one that threw.
class ExtractionOutputsTest : public ::testing::Test {
 protected:
  ExtractionOutputsTest() { std::filesystem::create_directories(dir / "work"); }

  // Images packed together share one size and one `variant`, so within a package they differ by
  // name alone. The returned path is what `Extract` takes as a source.
  std::string Package(const std::string& name, const std::vector<std::string>& images,
                      int variant = 0) {
    std::vector<samplekit::Item> items;
    for (const std::string& image : images) items.push_back({image, MakeTim(4, 8, 2, variant)});
    return dir.Write(name, MakePackage(items));
  }

  // `name` must end in a dot and three letters, since four characters are cut off to name the
  // block file: game/MENU.OFS gets game/MENU.bin beside it. The path returned is that of the
  // offsets; the block is not passed to `Extract`.
  std::string Text(const std::string& name, const std::vector<std::string>& texts) {
    const samplekit::TextTable table = samplekit::MakeTextTable(texts);
    dir.Write(std::string(name.substr(0, name.size() - 4)) + ".bin", table.block);
    return dir.Write(name, table.offsets);
  }

  // With `overwrite` left false, a run that would cost edited work throws `ReplacementRefused`,
  // which passes through to the test. A returned `RunEnd` therefore means that the run was not
  // refused.
  RunEnd Extract(const std::vector<std::string>& files, const char* format = "PAK",
                 bool overwrite = false, ExtractOptions options = {}) {
    observer = {};
    RunReporter state(observer);
    RunRequest request{files, RunMode::Extract(test::Format(format)), options, dir / "work"};
    request.overwrite = overwrite;
    return RunProcess(state, request);
  }

  // Reads the file anew at each call, so a test sees the log as the latest run, or its own edit,
  // left it.
  Lines Log() { return SplitLines(test::ReadFile(dir / "work/result.log")); }

  // The output lines of result.log: the files its sections point at.
  std::vector<std::string> LoggedOutputs() {
    std::vector<std::string> outputs;
    for (const std::string& line : Log()) {
      // Format and source lines carry a tag; a line without one names an output. A log of two
      // sections with one image apiece has six lines and gives two outputs here.
      if (TagOf(line) == LogTag::kNone) outputs.push_back(line);
    }
    return outputs;
  }

  test::TempDir dir;
  test::RecordingObserver observer;
};

TEST_F(ExtractionOutputsTest, AnEditedOutputStopsTheExtractionBeforeItWritesAnything) {
  const std::string data = Package("game/DATA.MTD", {"LOGO.TIM", "BACK.TIM"});
  ASSERT_EQ(Extract({data}), RunEnd::kCompleted);
  // Taken before the edit, so that the refused run can be shown to have left the log byte for byte
  // as it was.
  const std::string log_before = test::ReadFile(dir / "work/result.log");
  dir.Write("work/TIM/DATA_BACK.tim", "painted by the translator");
  // A package listed before the edited one writes nothing either.
  const std::string menu = Package("game/MENU.MAD", {"MENU.TIM"});
  try {
    Extract({menu, data});
    FAIL() << "the edited image was replaced";
  } catch (const ReplacementRefused& refused) {
    // The refusal names files relative to the working folder, with the platform's separator.
    const std::string shown = std::string("TIM") + kPathSeparator + "DATA_BACK.tim";
    // DATA_LOGO.tim is also there already, but it equals what the run would write, so the edited
    // image stands alone in the list.
    EXPECT_EQ(refused.Files(), (std::vector<std::string>{shown}));
    const std::string message = refused.what();
    // The line breaks on both sides make this match a whole indented line, not a part of a longer
    // path.
    EXPECT_NE(message.find("\n  " + shown + "\n"), std::string::npos) << message;
    EXPECT_NE(message.find("another working folder"), std::string::npos) << message;
  }
  EXPECT_EQ(test::ReadFile(dir / "work/TIM/DATA_BACK.tim"), "painted by the translator");
  EXPECT_FALSE(std::filesystem::exists(dir / "work/TIM/MENU_MENU.tim"));
  EXPECT_EQ(test::ReadFile(dir / "work/result.log"), log_before);
  // `Extract` cleared the observer before the refused run, so this speaks of that run and not of
  // the successful one before it.
  EXPECT_TRUE(observer.Channel("result:").empty());

  // Told to, it replaces them.
  EXPECT_EQ(Extract({menu, data}, "PAK", true), RunEnd::kCompleted);
  EXPECT_EQ(test::ReadFile(dir / "work/TIM/DATA_BACK.tim"), MakeTim(4, 8, 2));
}

// The first round creates the files; the second is the real check, as it meets them with
// `overwrite` false and would throw if equal contents counted as an edit.
TEST_F(ExtractionOutputsTest, FilesIdenticalToWhatItWritesAreNoProblem) {
  const std::string data = Package("game/DATA.MTD", {"LOGO.TIM"});
  const std::string menu = Text("game/MENU.OFS", {"New game"});
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Extract({data}, "PAK", false, {.Variant = &kTimAsBmp}), RunEnd::kCompleted);
    EXPECT_EQ(Extract({menu}, "OFS"), RunEnd::kCompleted);
  }
}

TEST_F(ExtractionOutputsTest, EveryKindOfOutputIsComparedBeforeItIsReplaced) {
  struct Case {
    const char* what;
    const char* format;
    ExtractOptions options;
    const char* output;
  };
  const std::string data = Package("game/DATA.MTD", {"LOGO.TIM"});
  const std::string menu = Text("game/MENU.OFS", {"New game"});
  for (const Case& c :
       {Case{"an image copied", "PAK", {}, "TIM/DATA_LOGO.tim"},
        Case{"an image converted", "PAK", {.Variant = &kTimAsBmp}, "TIM/DATA_LOGO.TIM.bmp"},
        Case{"a text", "OFS", {}, "MENU.txt"}}) {
    SCOPED_TRACE(c.what);
    // A fresh folder: the edit of one case is no output of the next.
    std::filesystem::remove_all(dir / "work");
    std::filesystem::create_directories(dir / "work");
    // The cast to a string makes this compare text; two `const char*` would be compared by
    // address.
    const std::string source = std::string(c.format) == "OFS" ? menu : data;
    ASSERT_EQ(Extract({source}, c.format, false, c.options), RunEnd::kCompleted);
    // Appending keeps the start of the file as extracted, so a comparison that stopped at the end
    // of the new contents would miss the edit.
    const std::string edited = test::ReadFile(dir / std::string("work/") + c.output) + "edited";
    dir.Write(std::string("work/") + c.output, edited);
    EXPECT_THROW(Extract({source}, c.format, false, c.options), ReplacementRefused);
    EXPECT_EQ(test::ReadFile(dir / std::string("work/") + c.output), edited);
    // A shorter file differs as well.
    dir.Write(std::string("work/") + c.output, "");
    EXPECT_THROW(Extract({source}, c.format, false, c.options), ReplacementRefused);
  }
}

// Kept sections come first and this run's follow. Extracting DATA and then MENU logs them in that
// order; extracting DATA again drops its old section and adds a new one at the end, which gives
// MENU, DATA.
TEST_F(ExtractionOutputsTest, ResultLogKeepsTheSectionsOfSourcesNotExtractedAgain) {
  const std::string data = Package("game/DATA.MTD", {"LOGO.TIM"});
  const std::string menu = Package("game/MENU.MAD", {"MENU.TIM"});
  ASSERT_EQ(Extract({data}), RunEnd::kCompleted);
  ASSERT_EQ(Extract({menu}), RunEnd::kCompleted);
  EXPECT_EQ(Log(), (Lines{"#Format: PAK", "#Source: " + data, InLog("TIM/DATA_LOGO.TIM"),
                          "#Format: PAK", "#Source: " + menu, InLog("TIM/MENU_MENU.TIM")}));
  EXPECT_EQ(observer.Channel("result:").back(),
            "result.log keeps what an earlier extraction logged for 1 other file: DATA.MTD.");

  // A source extracted again has one section, this run's.
  ASSERT_EQ(Extract({data}), RunEnd::kCompleted);
  EXPECT_EQ(Log(), (Lines{"#Format: PAK", "#Source: " + menu, InLog("TIM/MENU_MENU.TIM"),
                          "#Format: PAK", "#Source: " + data, InLog("TIM/DATA_LOGO.TIM")}));
  ASSERT_EQ(Extract({data, menu}), RunEnd::kCompleted);
  // Two sections of three lines: format, source and one image. A section kept by mistake for
  // either source would make it nine.
  EXPECT_EQ(Log().size(), 6u);
  // Both sources belong to this run, so nothing is kept and the last message is about the last
  // image, not about kept sections.
  EXPECT_EQ(observer.Channel("result:").back(), "MENU.TIM extracted.");
}

// The names actually written are compared, across the whole run and with
// letter case folded: no two outputs share a file, and the log never points
// twice at one.
TEST_F(ExtractionOutputsTest, NoTwoOutputsOfARunShareAFile) {
  struct Case {
    const char* what;
    const char* format;
    ExtractOptions options;
    std::vector<std::string> sources;
    std::vector<const char*> written;  // besides result.log
  };
  // Converted to BMP, LOGO.TIM takes the name LOGO.TIM.bmp, which is the next entry's own name but
  // for letter case. The two clash although their names in the package differ.
  samplekit::Item tim{"LOGO.TIM", MakeTim(4, 8, 2)};
  samplekit::Item bmp{"LOGO.TIM.BMP", samplekit::MakeBmp24(4, 4)};
  const std::string both = dir.Write("game/BOTH.MTD", MakePackage({tim, bmp}));
  const std::string mtd = Package("game/DATA.MTD", {"LOGO.TIM"}, 1);
  const std::string mad = Package("game/DATA.MAD", {"logo.tim"}, 2);
  const std::string twins = Package("game/TWINS.MTD", {"A.TIM", "a.tim"}, 3);
  const std::string a_menu = Text("game/A/MENU.OFS", {"one"});
  const std::string b_menu = Text("game/B/menu.ofs", {"two"});
  // The number counts outputs whose names fold to the same one, across sources. TWINS.MTD gives
  // TWINS_A.tim and then TWINS~2_a.tim; the A.TIM of TWINS.MAD is the third and becomes
  // TWINS~3_A.tim. The mark follows the source's base name, not the image's.
  for (const Case& c : {
           Case{"a TIM written as BMP and a BMP entry of that name",
                "PAK",
                {.Variant = &kTimAsBmp},
                {both},
                {"TIM/BOTH_LOGO.TIM.bmp", "TIM/BOTH~2_LOGO.TIM.bmp"}},
           Case{"two packages of one base name",
                "PAK",
                {},
                {mtd, mad},
                {"TIM/DATA_LOGO.tim", "TIM/DATA~2_logo.tim"}},
           Case{"twins in letter case and a package of the same base name",
                "PAK",
                {},
                {twins, Package("game/TWINS.MAD", {"A.TIM"}, 4)},
                {"TIM/TWINS_A.tim", "TIM/TWINS~2_a.tim", "TIM/TWINS~3_A.tim"}},
           Case{"two text tables of one name in two folders",
                "OFS",
                {},
                {a_menu, b_menu},
                {"MENU.txt", "menu~2.txt"}},
       }) {
    SCOPED_TRACE(c.what);
    // A log left by the case before would keep its sections, and the names they point at are
    // avoided, which would shift the numbers expected here.
    std::filesystem::remove_all(dir / "work");
    std::filesystem::create_directories(dir / "work");
    ASSERT_EQ(Extract(c.sources, c.format, false, c.options), RunEnd::kCompleted);
    std::set<std::string> on_disk;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "work")) {
      if (entry.is_regular_file() && entry.path().filename() != "result.log") {
        // Generic form gives forward slashes on every platform, as the expected names have.
        on_disk.insert(entry.path().lexically_relative(dir / "work").generic_string());
      }
    }
    EXPECT_EQ(on_disk, std::set<std::string>(c.written.begin(), c.written.end()));
    std::set<std::string> folded;
    for (const std::string& output : LoggedOutputs()) {
      // The log may spell an extension .TIM where the file on disk has .tim, so an exact lookup
      // could fail on a file system that tells case apart.
      EXPECT_TRUE(FindExistingIgnoringCase(ResolveAgainst(dir / "work", output))) << output;
      // Inserting the folded name fails if an earlier line named the same file in other letter
      // case.
      EXPECT_TRUE(folded.insert(FoldedName(output)).second) << "logged twice: " << output;
    }
    // Together with the check for repeats, this shows that the log names as many different files
    // as were written.
    EXPECT_EQ(folded.size(), c.written.size());
  }
}

// A file that a kept section of the earlier log points at is the
// translator's too: a later extraction writes beside it.
TEST_F(ExtractionOutputsTest, AnOutputNeverTakesAFileThatAKeptSectionPointsAt) {
  const std::string a_menu = Text("game/A/MENU.OFS", {"one"});
  const std::string b_menu = Text("game/B/MENU.OFS", {"two"});
  ASSERT_EQ(Extract({a_menu}, "OFS"), RunEnd::kCompleted);
  // The edit belongs to a source that the next run does not extract. That run must neither refuse
  // nor replace it, but choose another name.
  dir.Write("work/MENU.txt", "translated");
  ASSERT_EQ(Extract({b_menu}, "OFS"), RunEnd::kCompleted);
  EXPECT_EQ(test::ReadFile(dir / "work/MENU.txt"), "translated");
  EXPECT_EQ(Log(), (Lines{"#Format: OFS", "#Source: " + a_menu, InLog("MENU.txt"), "#Format: OFS",
                          "#Source: " + b_menu, InLog("MENU~2.txt")}));
  EXPECT_EQ(observer.Channel("result:").front(),
            "Warning: MENU.txt is the name of another output of this run, or of a file that "
            "result.log keeps from an earlier extraction; it is written as MENU~2.txt");
}

// A source extracted again in another form, or whose log line the
// translator edited, gets a section that names other files: the files the
// earlier section named leave the project. Those the translator changed
// stop the extraction, as an edited file of the same name does.
TEST_F(ExtractionOutputsTest, AReExtractionNeverDropsTheTranslatorsWorkFromTheProject) {
  struct Case {
    const char* what;
    const char* format;
    ExtractOptions first;
    ExtractOptions again;
    // Spelled as in the log, with forward slashes; null leaves the extracted file untouched.
    const char* edited;    // the file the translator changes after the first extraction
    const char* log_edit;  // the log line naming it is changed to name this file, if given
    bool refused;
  };
  const std::string data = Package("game/DATA.MTD", {"LOGO.TIM"});
  const std::string menu = Text("game/MENU.OFS", {"New game"});
  // The last two cases extract in the same form both times, so the output names do not change.
  // What leaves the project there is the file that the edited log line points at.
  for (const Case& c : {
           Case{"a translated PO, text extracted again",
                "OFS",
                {.Variant = &kTextAsPo},
                {},
                "MENU.po",
                nullptr,
                true},
           Case{"an edited image, extracted again as BMP",
                "PAK",
                {},
                {.Variant = &kTimAsBmp},
                "TIM/DATA_LOGO.TIM",
                nullptr,
                true},
           Case{"an edited BMP, extracted again as TIM",
                "PAK",
                {.Variant = &kTimAsBmp},
                {},
                "TIM/DATA_LOGO.TIM.bmp",
                nullptr,
                true},
           Case{"an untouched PO, text extracted again",
                "OFS",
                {.Variant = &kTextAsPo},
                {},
                nullptr,
                nullptr,
                false},
           Case{"a renamed PO named in the log",
                "OFS",
                {.Variant = &kTextAsPo},
                {.Variant = &kTextAsPo},
                "MENU_ru.po",
                "MENU_ru.po",
                true},
           Case{"a log line naming an edited image elsewhere",
                "PAK",
                {},
                {},
                "edited/LOGO.TIM",
                "edited/LOGO.TIM",
                true},
       }) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir / "work");
    std::filesystem::create_directories(dir / "work");
    const std::string source = std::string(c.format) == "OFS" ? menu : data;
    ASSERT_EQ(Extract({source}, c.format, false, c.first), RunEnd::kCompleted);
    if (c.log_edit != nullptr) {
      Lines log = Log();
      // The source gives one output, so the last line of the log is the one that names it.
      log.back() = dir / (std::string("work/") + c.log_edit);
      dir.Write("work/result.log", JoinLines(log));
      dir.Write(std::string("work/") + c.log_edit, "the translator's copy");
    } else if (c.edited != nullptr) {
      // The file the log line names, in the letter case it has on disk.
      const std::string named = dir / (std::string("work/") + c.edited);
      // Writing to the log's spelling could create a second file beside DATA_LOGO.tim where case
      // matters, leaving the extracted one unedited. The name as given serves when no match is
      // found.
      samplekit::WriteFile(FindExistingIgnoringCase(named).value_or(named),
                           "the translator's work");
    }
    // Read after any edit of the log line, so the later comparison covers that edit too.
    const std::string log_before = test::ReadFile(dir / "work/result.log");
    if (!c.refused) {
      EXPECT_EQ(Extract({source}, c.format, false, c.again), RunEnd::kCompleted);
      // The run goes ahead since the PO is as extracted, and the log changes because its section
      // now names the text file instead.
      EXPECT_NE(test::ReadFile(dir / "work/result.log"), log_before);
      continue;
    }
    try {
      Extract({source}, c.format, false, c.again);
      // Unlike `FAIL`, this does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << "the translator's file left the project";
    } catch (const ReplacementRefused& refused) {
      std::string shown = c.edited;
      std::replace(shown.begin(), shown.end(), '/', kPathSeparator);
      // `Leaving` lists files that the new section would no longer name, while `Files` in the
      // first test lists those that would be replaced. The name keeps the log's letter case, here
      // DATA_LOGO.TIM for a file that is DATA_LOGO.tim on disk.
      EXPECT_EQ(refused.Leaving(), (std::vector<std::string>{shown}));
      EXPECT_NE(std::string(refused.what()).find("\n  " + shown + "\n"), std::string::npos)
          << refused.what();
    }
    EXPECT_EQ(test::ReadFile(dir / "work/result.log"), log_before);
    // Told to, it goes ahead; the file itself is never removed.
    EXPECT_EQ(Extract({source}, c.format, true, c.again), RunEnd::kCompleted);
    EXPECT_TRUE(FindExistingIgnoringCase(dir / (std::string("work/") + c.edited)));
  }
}

}  // namespace
}  // namespace eitool
