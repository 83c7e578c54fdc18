#include "core/measure/project_measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/formats/text/text_table.h"
#include "core/platform/lines.h"
#include "core/preview/preview_page.h"
#include "core/run/measure_report.h"
#include "core/run/processing_run.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;

// A project as a translator has it: the samples' kind of font (96 glyphs of
// 6 pixels) extracted with its sheet unedited, whose painted bands become
// the new glyphs, and a table in capitals extracted and translated.
class ProjectMeasureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const samplekit::TextTable table =
        samplekit::MakeTextTable({"NEW GAME", "CONTINUE", "OPTIONS", "SOUND: 100%", "QUIT"});
    dir.Write("game/MENU.OFS", table.offsets);
    dir.Write("game/MENU.bin", table.block);
    const samplekit::Font font = samplekit::MakeFont(96, 6, 8, 8);
    dir.Write("game/FONT.TAB", font.metrics);
    dir.Write("game/FONT.bmp", font.atlas);
    Extract("OFS", "text", "game/MENU.OFS");
    Extract("FNT", "font", "game/FONT.TAB");
    fs::create_directories(dir / "out");
  }

  void Extract(const char* format, const char* folder, const char* file,
               ExtractOptions options = {}) {
    test::RecordingObserver quiet;
    RunReporter extraction(quiet);
    fs::create_directories(dir / folder);
    RunProcess(extraction,
               {{dir / file}, RunMode::Extract(test::Format(format)), options, dir / folder});
  }

  // Replaces the translations of the entries, in order.
  void Translate(const std::vector<std::string>& texts) {
    Lines lines;
    for (std::size_t k = 0; k < texts.size(); ++k) {
      lines.push_back(EntryHeaderLineOf(k));
      lines.push_back(texts[k]);
      lines.push_back("[########]");
    }
    dir.Write("text/MENU.txt", JoinLines(lines));
  }

  static std::string EntryHeaderLineOf(std::size_t k) {
    return "[0000000" + std::to_string(k) + "]";
  }

  std::vector<std::string> Check() {
    RunReporter reporter(observer);
    RunProcess(reporter, {Logs(), RunMode::ReplayLogs(), {}, dir / "out", true});
    return observer.Channel("result:");
  }

  std::vector<std::string> Logs() const {
    return {dir / (text_folder + "/result.log"), dir / "font/result.log"};
  }

  std::string text_folder = "text";

  test::TempDir dir;
  test::RecordingObserver observer;
};

std::vector<std::string> LinesWith(const std::vector<std::string>& lines, std::string_view part) {
  std::vector<std::string> found;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
               [&](const std::string& line) { return line.find(part) != std::string::npos; });
  return found;
}

TEST_F(ProjectMeasureTest, CheckReportsOverflowMissingGlyphsAndLatinSmallLettersAndNothingElse) {
  // SOUND: 100% is the widest source: 10 glyphs of 6 pixels and a space
  // of 3 (half the glyphs' width), spaced by nothing (the glyphs hold their
  // gap): 63. The long entry: 19 glyphs and 2 spaces, 120.
  Translate({"NEW GAME", "CONTINUE AND CONTINUE", "\xA8LKA", "menu", "SOUND: 100%"});
  const std::vector<std::string> journal = Check();
  const std::string text = (dir / "text/MENU.txt");
  EXPECT_EQ(LinesWith(journal, "MENU.OFS: entry"),
            (std::vector<std::string>{
                text + ":4: warning: MENU.OFS: entry 00000001 is 120 px wide, its box 63 px",
                text + ":7: warning: MENU.OFS: entry 00000002 uses \xD0\x81, which the rebuilt "
                       "font FONT.TAB has no glyph for",
                text + ":10: warning: MENU.OFS: entry 00000003 uses the Latin small letters m, e, "
                       "n, u, which the rebuilt font FONT.TAB shows as Cyrillic capitals; write "
                       "Latin in capitals"}));
  EXPECT_EQ(LinesWith(journal, "entries measured"),
            (std::vector<std::string>{"MENU.OFS: 5 entries measured in FONT.TAB, the widest 120 px "
                                      "(entry 00000001), 1 overflows its box."}));
  // Nothing was written, not even the working folder's content.
  EXPECT_TRUE(fs::is_empty(dir / "out"));
}

// The game's own text is no slip of the translator's: a fresh project
// would drown the translations' warnings in thousands of these.
TEST_F(ProjectMeasureTest, OnlyATranslatedEntrysSmallLettersAreReported) {
  const samplekit::TextTable table = samplekit::MakeTextTable({"Quit", "Menu"});
  dir.Write("game/MENU.OFS", table.offsets);
  dir.Write("game/MENU.bin", table.block);
  Translate({"Quit", "Exit"});
  EXPECT_EQ(LinesWith(Check(), "Latin small letter"),
            (std::vector<std::string>{
                (dir / "text/MENU.txt") +
                ":4: warning: MENU.OFS: entry 00000001 uses the "
                "Latin small letters x, i, t, which the rebuilt font FONT.TAB shows as "
                "Cyrillic capitals; write Latin in capitals"}));
}

// The letters of "%d" and "%s" are filled in by the game, not shown; a
// translation whose conversions are not its source's would show wrong
// values, in the check and the insertion alike.
TEST_F(ProjectMeasureTest, PrintfConversionsAreNoLatinLettersAndMustMatchTheSource) {
  // A literal "%%" takes no argument: a translation may drop it.
  const samplekit::TextTable table =
      samplekit::MakeTextTable({"GOLD: %d", "HP %s", "100%", "SOUND: %d%%"});
  dir.Write("game/MENU.OFS", table.offsets);
  dir.Write("game/MENU.bin", table.block);
  Translate({"\xC7\xCE\xCB\xCE\xD2\xCE: %d", "%s \xC6\xC8\xC7\xCD\xC8 %dx", "100% \xC7\xCE",
             "\xC7\xC2\xD3\xCA: %d"});
  const std::vector<std::string> journal = Check();
  const std::string text = dir / "text/MENU.txt";
  EXPECT_EQ(LinesWith(journal, "Latin small"),
            (std::vector<std::string>{
                text + ":4: warning: MENU.OFS: entry 00000001 uses the Latin small letter x, "
                       "which the rebuilt font FONT.TAB shows as Cyrillic capital; write Latin "
                       "in capitals"}));
  const std::string conversions =
      "MENU.txt:4: entry 00000001: its printf conversions (%s %d) are not its "
      "source's (%s); the game fills them in in order, so it would show wrong values or fail";
  EXPECT_EQ(LinesWith(journal, "printf"),
            (std::vector<std::string>{(dir / "text/result.log") +
                                      ":2: warning: MENU.OFS: " + conversions}));
  observer.events.clear();
  RunReporter insertion(observer);
  RunProcess(insertion, {Logs(), RunMode::ReplayLogs(), {}, dir / "out"});
  EXPECT_EQ(LinesWith(observer.Channel("result:"), "printf"),
            (std::vector<std::string>{"Warning: " + conversions}));
}

// Fuzzy and untranslated entries insert their source: what is measured is
// that, and the messages say so; the preview shows the fuzzy translation
// beside the source it inserts.
TEST_F(ProjectMeasureTest, FuzzyAndUntranslatedEntriesAreMeasuredOnTheirSourceAndSaySo) {
  text_folder = "po";
  Extract("OFS", "po", "game/MENU.OFS", ExtractOptions{.Variant = &kTextAsPo});
  std::string po = test::ReadFile(dir / "po/MENU.po");
  const std::string new_game = "msgid \"NEW GAME\"\nmsgstr \"\"";
  ASSERT_NE(po.find(new_game), std::string::npos);
  po.replace(po.find(new_game), new_game.size(), "msgid \"NEW GAME\"\nmsgstr \"NG\"");
  po.replace(po.find("msgctxt \"00000000\""), 0, "#, fuzzy\n");
  dir.Write("po/MENU.po", po);
  dir.Write("po/measure.ini", "[MENU.OFS 0-1]\nbox = 44\n");
  const std::vector<std::string> problems = LinesWith(Check(), "MENU.OFS: entry");
  ASSERT_EQ(problems.size(), 2u) << testing::PrintToString(problems);
  EXPECT_TRUE(problems[0].ends_with(
      "MENU.OFS: entry 00000000 is 45 px wide, its box 44 px (fuzzy: its source "
      "text, which it inserts, is measured)"))
      << problems[0];
  EXPECT_TRUE(problems[1].ends_with(
      "MENU.OFS: entry 00000001 is 48 px wide, its box 44 px (untranslated: its "
      "source text is measured)"))
      << problems[1];
  const MeasuredProject project = MeasureProject(dir / "out", Logs());
  ASSERT_EQ(project.tables.size(), 1u);
  const MeasuredEntry& fuzzy = project.tables[0].entries.at(0);
  EXPECT_EQ(fuzzy.shown, "NEW GAME");
  EXPECT_EQ(fuzzy.fuzzy_shown, "NG");
  EXPECT_EQ(fuzzy.fuzzy_width, 12);
  EXPECT_NE(PreviewPage(project).find(",\"4e47\",12]"), std::string::npos);
}

TEST_F(ProjectMeasureTest, SettingsBesideTheTextSetTheBoxAndMakeOverflowAnError) {
  Translate({"NEW GAME", "CONTINUE", "OPTIONS", "SOUND: 100%", "QUIT"});
  dir.Write("text/measure.ini",
            "[MENU.OFS]\nbox = 40\noverflow = error\n[MENU.OFS 3]\nbox = 100\nspacing = 1\n");
  const std::vector<std::string> problems = LinesWith(Check(), "MENU.OFS: entry");
  // NEW GAME: 7 glyphs and a space, 45 px; OPTIONS 42 px; CONTINUE 48 px.
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_NE(problems[0].find(":1: error: MENU.OFS: entry 00000000 is 45 px wide, its box 40 px"),
            std::string::npos);
  EXPECT_NE(problems[1].find("entry 00000001 is 48 px wide"), std::string::npos);
  EXPECT_NE(problems[2].find("entry 00000002 is 42 px wide"), std::string::npos);
}

// The insertion measures as the check does before it writes anything: it
// refuses what the check calls an error and warns of what it warns of.
TEST_F(ProjectMeasureTest,
       TheInsertionRefusesAnOverflowErrorAndWarnsOfMissingGlyphsAsTheCheckDoes) {
  Translate({"NEW GAME", "CONTINUE", "\xA8LKA", "SOUND: 100%", "QUIT"});
  dir.Write("text/measure.ini", "[MENU.OFS]\nbox = 40\noverflow = error\n");
  EXPECT_EQ(LinesWith(Check(), ": error: MENU.OFS: entry").size(), 3u);
  RunReporter insertion(observer);
  observer.events.clear();
  const std::string message = test::MessageOf([&] {
    RunProcess(insertion, {Logs(), RunMode::ReplayLogs(), {}, dir / "out"});
  });
  EXPECT_EQ(message,
            "3 lines overflow their box where measure.ini makes that an error (listed above): "
            "MENU.txt:1: MENU.OFS: entry 00000000 is 45 px wide, its box 40 px (untranslated: its "
            "source text is "
            "measured), and 2 more. Nothing was written");
  EXPECT_TRUE(fs::is_empty(dir / "out"));

  dir.Write("text/measure.ini", "[MENU.OFS]\nbox = 100\n");
  observer.events.clear();
  RunReporter second(observer);
  RunProcess(second, {Logs(), RunMode::ReplayLogs(), {}, dir / "out"});
  EXPECT_EQ(LinesWith(observer.Channel("result:"), "Warning: MENU"),
            (std::vector<std::string>{
                "Warning: MENU.txt:7: MENU.OFS: entry 00000002 uses \xD0\x81, which the "
                "rebuilt font FONT.TAB has no glyph for"}));
  EXPECT_TRUE(fs::exists(dir / "out/MENU.OFS"));
}

TEST_F(ProjectMeasureTest, APoTranslationIsHeldAgainstTheBoxOfTheGamesOwnLines) {
  text_folder = "po";
  Extract("OFS", "po", "game/MENU.OFS", ExtractOptions{.Variant = &kTextAsPo});
  std::string po = test::ReadFile(dir / "po/MENU.po");
  const std::string continue_entry = "msgid \"CONTINUE\"\nmsgstr \"\"";
  ASSERT_NE(po.find(continue_entry), std::string::npos);
  po.replace(po.find(continue_entry), continue_entry.size(),
             "msgid \"CONTINUE\"\nmsgstr \"CONTINUE AND CONTINUE\"");
  dir.Write("po/MENU.po", po);
  const std::vector<std::string> problems = LinesWith(Check(), "MENU.OFS: entry");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("MENU.po:"), std::string::npos);
  EXPECT_NE(problems[0].find("entry 00000001 is 120 px wide, its box 63 px"), std::string::npos);
}

// The check measures what its replay read and rebuilt; the preview reads
// and rebuilds for itself. Both must come to the same widths and problems.
TEST_F(ProjectMeasureTest, TheCheckAndThePreviewMeasureAlike) {
  Translate({"NEW GAME", "CONTINUE AND CONTINUE", "\xA8LKA", "menu", "SOUND: 100%"});
  dir.Write("text/measure.ini", "[MENU.OFS 2-3]\nspacing = 2\nspace = 5\n");
  test::RecordingObserver preview_observer;
  RunReporter preview_reporter(preview_observer);
  preview_reporter.StartRun(true);
  ReportMeasurements(preview_reporter, MeasureProject(dir / "out", Logs(), false));
  const std::vector<std::string> from_check = LinesWith(Check(), "MENU.OFS: ");
  EXPECT_EQ(from_check.size(), 5u);  // three entries, the table's line, the progress line
  EXPECT_EQ(LinesWith(from_check, "MENU.OFS: entry"),
            LinesWith(preview_observer.Channel("result:"), "MENU.OFS: entry"));
  EXPECT_EQ(LinesWith(from_check, "entries measured"),
            LinesWith(preview_observer.Channel("result:"), "entries measured"));
}

// Control characters from a user's files reach no terminal as they are,
// and a character that does not show is named in words.
TEST_F(ProjectMeasureTest, HiddenCharactersAreShownInMessages) {
  Translate({"NEW\xA0GAME"});
  dir.Write("text/measure.ini", "[MENU.OFS]\noverflow = \x1B[2J\nfont\x07 = X\n");
  const std::vector<std::string> journal = Check();
  EXPECT_EQ(LinesWith(journal, "which the rebuilt font FONT.TAB has no glyph"),
            (std::vector<std::string>{
                (dir / "text/MENU.txt") +
                ":1: warning: MENU.OFS: entry 00000000 uses U+00A0 "
                "no-break space, which the rebuilt font FONT.TAB has no glyph for"}));
  EXPECT_EQ(LinesWith(journal, "overflow takes").at(0).substr((dir / "text/measure.ini").size()),
            ":2: warning: overflow takes error or warning, not \"\\x1B[2J\"; the line is left out");
  EXPECT_EQ(LinesWith(journal, "unknown setting").at(0).substr((dir / "text/measure.ini").size()),
            ":3: warning: unknown setting \"font\\x07\" (known: box, lines, space, spacing, break, "
            "font, overflow); "
            "the line is left out");
  for (const std::string& line : journal)
    EXPECT_EQ(line.find_first_of("\x1B\x07"), std::string::npos) << line;
}

TEST_F(ProjectMeasureTest, ATableIsNotMeasuredWhenItsFontIsUnknown) {
  Translate({"NEW GAME"});
  dir.Write("text/measure.ini", "[MENU.OFS]\nfont = OTHER.TAB\nwidth = 3\n");
  const std::vector<std::string> journal = Check();
  EXPECT_EQ(LinesWith(journal,
                      "MENU.OFS: not measured: its font OTHER.TAB is not among the project's fonts")
                .size(),
            1u);
  EXPECT_EQ(LinesWith(journal, "measure.ini:3: warning: unknown setting \"width\"").size(), 1u);
}

}  // namespace
}  // namespace eitool
