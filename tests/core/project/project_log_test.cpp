#include "core/project/project_log.h"

#include <gtest/gtest.h>

#include "core/platform/paths.h"
#include "support/test_support.h"

namespace eitool {
namespace {

TEST(ProjectLogTags, ATagIsTheWholeFirstWordInExactCase) {
  struct Case {
    const char* line;
    LogTag tag;
  };
  const Case cases[] = {
      {"#Format: PAK", LogTag::kFormat},
      {"#Format:", LogTag::kFormat},
      {"#Format:PAK", LogTag::kNone},  // the name glued to the tag makes another word
      {"#format: PAK", LogTag::kNone},
      {"  \t#Source: /g/DATA.MTD", LogTag::kSource},
      {"#Source:\t/g/DATA.MTD", LogTag::kSource},
      {"#Target", LogTag::kTarget},
      {"#Target /x", LogTag::kTarget},
      {"#Target: /x", LogTag::kNone},
      {"/w/TIM/DATA_LOGO.TIM", LogTag::kNone},
      {"", LogTag::kNone},
      {"   ", LogTag::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(TagOf(c.line), c.tag) << '"' << c.line << '"';
}

TEST(ProjectLogTags, CuttingRemovesTheTagAndOneCharacterFromTheLineStart) {
  struct Case {
    const char* line;
    LogTag tag;
    const char* rest;
  };
  const Case cases[] = {
      {"#Source: /g/DATA.MTD", LogTag::kSource, "/g/DATA.MTD"},
      {"#Source:  /g/DATA.MTD", LogTag::kSource, " /g/DATA.MTD"},  // second blank stays
      {"#Source: /g/my data.mtd ", LogTag::kSource, "/g/my data.mtd "},
      {"  #Source: /g/DATA.MTD", LogTag::kSource,
       ": /g/DATA.MTD"},  // cut counts from the first character
      {"#Source:", LogTag::kSource, ""},
      {"#Format:\tOFS", LogTag::kFormat, "OFS"},
      {"#Target", LogTag::kTarget, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CutTag(c.line, c.tag), c.rest) << c.line;
}

TEST(ProjectLogTags, LinesThatLookLikeTagsButAreNone) {
  for (const char* line : {"#Source /g/DATA.MTD", "#Format:PAK", "#source: /g/DATA.MTD",
                           " #FORMAT: OFS", "#Target:"}) {
    EXPECT_TRUE(LooksLikeTag(line)) << line;
  }
  for (const char* line :
       {"#Source: /g/DATA.MTD", "#Format: PAK", "#Target", "/w/#Source", "", "# note"}) {
    EXPECT_FALSE(LooksLikeTag(line)) << line;
  }
}

// A list file's relative lines name logs in the list file's own folder, so a
// project folder moved with its list keeps working; absolute lines and empty
// ones stay as they are. The byte-order mark Notepad writes is no part of
// the first line.
TEST(ListFile, RelativeLinesAreTakenFromTheListFilesFolder) {
  test::TempDir dir;
  const std::string absolute = dir / "elsewhere/result.log";
  const std::string list =
      dir.Write("project/p.lst",
                "\xEF\xBB\xBF"
                "result.log\r\nfonts/result.log\r\n../text/result.log\r\n\r\n" +
                    absolute + "\r\n");
  const std::string folder = dir / "project";
  const Lines expected = {folder + kPathSeparator + "result.log",
                          folder + kPathSeparator + "fonts/result.log",
                          folder + kPathSeparator + "../text/result.log", "", absolute};
  EXPECT_EQ(LoadListFile(list), expected);
}

// A section knows the format name in force, its source as the replay opens
// it (blanks kept) and as the merge compares it (blanks left out), and
// where its "#Source:" line is in the log.
TEST(ProjectLogSections, ASectionNamesItsFormatItsSourceAndItsPlace) {
  const Lines log = {"note",
                     "#Format: OFS  x",
                     "#Source: /g/MENU.OFS ",
                     "MENU.txt",
                     "#Source: /g/A.OFS",
                     "#Format: FNT",
                     "#Source:\t/g/FONT.TAB",
                     "FONT.bmp",
                     ""};
  const std::vector<LogSection> sections = SectionsOf(log);
  ASSERT_EQ(sections.size(), 3u);
  struct Expected {
    const char* format;
    const char* as_written;
    const char* source;
    std::size_t first_line;
    std::size_t lines;
  };
  const Expected expected[] = {
      {"OFS", "/g/MENU.OFS ", "/g/MENU.OFS", 2, 2},
      {"OFS", "/g/A.OFS", "/g/A.OFS", 4, 1},
      {"FNT", "/g/FONT.TAB", "/g/FONT.TAB", 6, 3},
  };
  for (std::size_t i = 0; i < sections.size(); ++i) {
    EXPECT_EQ(FormatNameOf(sections[i]), expected[i].format) << i;
    EXPECT_EQ(SourceAsWritten(sections[i]), expected[i].as_written) << i;
    EXPECT_EQ(sections[i].source, expected[i].source) << i;
    EXPECT_EQ(sections[i].first_line, expected[i].first_line) << i;
    EXPECT_EQ(sections[i].lines.size(), expected[i].lines) << i;
  }
}

// The head lines an extraction writes for a source, and the section of a
// source that ended before it wrote anything, which leaves the log again.
TEST(ProjectLogSections, AnEmptyLastSectionIsDroppedAndOnlyThat) {
  Lines log;
  AppendSection(log, "OFS", "/g/MENU.OFS");
  EXPECT_EQ(log, (Lines{"#Format: OFS", "#Source: /g/MENU.OFS"}));
  log.push_back("MENU.txt");
  AppendSection(log, "OFS", "/g/A.OFS");
  DropEmptyLastSection(log);
  EXPECT_EQ(log, (Lines{"#Format: OFS", "#Source: /g/MENU.OFS", "MENU.txt"}));
  DropEmptyLastSection(log);
  EXPECT_EQ(log.size(), 3u);
}

}  // namespace
}  // namespace eitool
