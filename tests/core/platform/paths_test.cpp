#include "core/platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/platform/case_lookup.h"
#include "support/test_support.h"

namespace eitool {
namespace {

struct NameCase {
  const char* path;
  const char* file_name;
  const char* folder;
  const char* extension;
};

TEST(Paths, FileNameFolderAndExtension) {
  const NameCase cases[] = {
      {"/game/DATA.MTD", "DATA.MTD", "/game", ".MTD"},
      {"/game/DATA.V2.MTD", "DATA.V2.MTD", "/game", ".MTD"},
      {"DATA", "DATA", "", ""},
      {"/game.dir/DATA", "DATA", "/game.dir", ""},  // a "." followed by a separator is no extension
      {"/DATA.bin", "DATA.bin", "/", ".bin"},
      {"/game/", "", "/game", ""},
      {"name.", "name.", "", "."},
      {".hidden", ".hidden", "", ".hidden"},
      {"", "", "", ""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileNamePart(c.path), c.file_name);
    EXPECT_EQ(FolderPart(c.path), c.folder);
    EXPECT_EQ(ExtensionOf(c.path), c.extension);
  }
}

TEST(Paths, ChangeExtensionReplacesOrAppends) {
  struct Case {
    const char* path;
    const char* extension;
    const char* expected;
  };
  const Case cases[] = {
      {"/w/TIM/DATA_LOGO.TIM", ".tim", "/w/TIM/DATA_LOGO.tim"},
      {"/w/TABLE.ofs", ".bin", "/w/TABLE.bin"},
      {"/w/NOEXT", ".bin", "/w/NOEXT.bin"},
      {"/w.d/NOEXT", ".bin", "/w.d/NOEXT.bin"},
      {"a.b.c", ".x", "a.b.x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChangeExtension(c.path, c.extension), c.expected) << c.path;
  }
}

// Joins use the system's own separator ('\\' on Windows), and a separator
// already there is not doubled.
TEST(Paths, JoinAndResolve) {
  const std::string sep(1, kPathSeparator);
  EXPECT_EQ(JoinPath("/work", "result.log"), "/work" + sep + "result.log");
  EXPECT_EQ(JoinPath("/work/", "result.log"), "/work/result.log");
  EXPECT_EQ(JoinPath("/", "x"), "/x");
  EXPECT_EQ(JoinPath("", "x"), "x");
  EXPECT_EQ(ResolveAgainst("/work", "TIM/a.tim"), "/work" + sep + "TIM/a.tim");
  // "/abs" alone is not absolute on Windows (it depends on the current drive).
  const std::string absolute = IsAbsolutePath("/abs/a.tim") ? "/abs/a.tim" : "C:\\abs\\a.tim";
  EXPECT_EQ(ResolveAgainst("/work", absolute), absolute);
  EXPECT_EQ(ResolveAgainst("", "rel"), "rel");
}

TEST(Paths, SameNameIgnoringCase) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"DATA_LOGO.TIM", "data_logo.tim", true},
      {"DATA_LOGO.TIM", "DATA_LOGO.TIM2", false},
      {"Шрифт.tab", "шрифт.TAB", true},  // Cyrillic letters fold too
      {"ЁЛКА", "ёлка", true},
      // Every other pair of letters a Windows-1251 name can hold, as Windows folds them.
      {"Ґ.TIM", "ґ.tim", true},
      {"ЂЃЄЅІЇЈЉЊЋЌЎЏ", "ђѓєѕіїјљњћќўџ", true},
      {"ä", "Ä", true},
      {"a", "b", false},
      {"\xff", "\xff", true},  // bytes that are no UTF-8 still compare
      {"\xc3", "\xc3\x84", false},
      {"a\xc3\xa4",
       "\xc3\xa4"
       "a",
       false},  // same length, letters in another order
      {"\xff"
       "A",
       "\xff"
       "a",
       true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameNameIgnoringCase(c.a, c.b), c.same) << c.a << " vs " << c.b;
    EXPECT_EQ(FoldedName(c.a) == FoldedName(c.b), c.same) << c.a << " vs " << c.b;
  }
  EXPECT_EQ(FoldedName("Шрифт_LOGO.Tab"), "шрифт_logo.tab");
  // Folded names become file names: an overlong form of "/" or of a 0 byte
  // must keep its own bytes rather than turn into the real one.
  for (const std::string& hostile : {std::string("a\xe0\x80\xaf"
                                                 "b"),
                                     std::string("a\xc0\xaf"
                                                 "b"),
                                     std::string("a\xe0\x80\x80"
                                                 "b",
                                                 5)}) {
    EXPECT_EQ(FoldedName(hostile), hostile);
  }
}

// Long ASCII names are folded eight bytes at a time: every ASCII byte, in
// every place of such a step and after a non-ASCII byte, folds as the rule
// for one byte says (capitals, and only they, become small letters).
TEST(Paths, FoldsEveryAsciiByteInEveryPlace) {
  for (int byte = 1; byte < 0x80; ++byte) {
    const char c = static_cast<char>(byte);
    const char folded = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
    for (std::size_t place = 0; place < 20; ++place) {
      std::string name(20, 'Q');
      name[place] = c;
      std::string expected(20, 'q');
      expected[place] = folded;
      ASSERT_EQ(FoldedName(name), expected) << "byte " << byte << " at " << place;
      ASSERT_EQ(FoldedName("Ж" + name), "ж" + expected) << "byte " << byte << " at " << place;
    }
  }
}

// Every part of a path is spelt as it exists, also where the system itself
// would find the file through folders spelt otherwise (Windows).
TEST(Paths, FindsEntriesFolderByFolderWithoutRegardToCase) {
  test::TempDir dir;
  dir.Write("Work/TIM/DATA_LOGO.tim", "x");
  struct Case {
    const char* given;
    const char* found;  // nullptr: nothing
  };
  const Case cases[] = {
      {"Work/TIM/DATA_LOGO.tim", "Work/TIM/DATA_LOGO.tim"},
      {"WORK/tim/DATA_LOGO.TIM", "Work/TIM/DATA_LOGO.tim"},
      {"WORK/tim/DATA_LOGO.tim", "Work/TIM/DATA_LOGO.tim"},  // only the folders differ
      {"work/TIM/DATA_LOGO.tim", "Work/TIM/DATA_LOGO.tim"},
      {"Work/tim", "Work/TIM"},
      {"work", "Work"},
      {"WORK/TIM/OTHER.TIM", nullptr},
      {"NOPE/TIM/DATA_LOGO.TIM", nullptr},
      {"Work/TIM/DATA_LOGO.tim/x", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> found = FindExistingIgnoringCase(dir / c.given);
    if (c.found == nullptr) {
      EXPECT_FALSE(found) << c.given << " -> " << found.value_or("");
    } else {
      EXPECT_EQ(found, dir / c.found) << c.given;
    }
  }
  // One lookup serving many paths resolves each folder once, and the same.
  CaseLookup lookup;
  for (const Case& c : cases) {
    if (c.found != nullptr) {
      EXPECT_EQ(lookup.FindExisting(dir / c.given), dir / c.found) << c.given;
    }
  }
}

TEST(Paths, ChoosesTheExactNameThenTheFirstInByteOrder) {
  test::TempDir dir;
  dir.Write("b.TXT", "1");
  dir.Write("B.txt", "2");
  dir.Write("b.txt", "3");
  if (std::distance(std::filesystem::directory_iterator(dir.Path()), {}) < 3) {
    GTEST_SKIP() << "this file system keeps one file per name whatever its letter case (Windows)";
  }
  EXPECT_EQ(FindExistingIgnoringCase(dir / "b.txt"), dir / "b.txt");
  EXPECT_EQ(FindExistingIgnoringCase(dir / "B.TXT"), dir / "B.txt");
  // One lookup, its listing made by the first question, answers the same.
  CaseLookup lookup;
  for (const char* name : {"B.TXT", "b.txt", "b.TXT", "B.txt", "B.Txt"}) {
    const std::string expected =
        std::string(name) == "B.TXT" || std::string(name) == "B.Txt" ? "B.txt" : name;
    EXPECT_EQ(lookup.FindExisting(dir / name), dir / expected) << name;
  }
}

TEST(Paths, CreationReusesAnEntryThatDiffersInCaseOnly) {
  test::TempDir dir;
  dir.Write("Out/RESULT.LOG", "old");
  EXPECT_EQ(PathForCreation(dir / "out/result.log"), dir / "Out/RESULT.LOG");
  EXPECT_EQ(PathForCreation(dir / "OUT/new.bin"), dir / "Out/new.bin");
  EXPECT_EQ(PathForCreation(dir / "OUT/RESULT.LOG"), dir / "Out/RESULT.LOG");
  EXPECT_EQ(PathForCreation(dir / "missing/new.bin"), dir / "missing/new.bin");
}

}  // namespace
}  // namespace eitool

namespace eitool {
namespace {

TEST(CaseLookup, KnowsTheFilesItCreatedWithoutListingAgain) {
  test::TempDir dir;
  dir.Write("TIM/OLD.tim", "x");
  CaseLookup lookup;
  EXPECT_EQ(lookup.PathForCreation(dir / "tim/NEW.TIM"), dir / "TIM/NEW.TIM");
  lookup.NoteCreated(dir / "TIM/NEW.TIM");
  // The file is not written yet, but a name differing in case goes to it.
  EXPECT_EQ(lookup.PathForCreation(dir / "TIM/new.tim"), dir / "TIM/NEW.TIM");
  EXPECT_EQ(lookup.FindExisting(dir / "TIM/old.TIM"), dir / "TIM/OLD.tim");
  // Names the listing lacks are looked at afresh.
  dir.Write("TIM/LATE.tim", "y");
  EXPECT_EQ(lookup.FindExisting(dir / "TIM/LATE.tim"), dir / "TIM/LATE.tim");
}

// A folder of thousands of images is listed once; every one of them is then
// found in any letter case, and names created later join the listing.
TEST(CaseLookup, AListingOfManyNamesFindsEachInAnyLetterCase) {
  test::TempDir dir;
  constexpr int kImages = 600;
  for (int i = 0; i < kImages; ++i) dir.Write("TIM/DATA_Шрифт" + std::to_string(i) + ".tim", "x");
  CaseLookup lookup;
  for (int i = 0; i < kImages; ++i) {
    const std::string name = "DATA_ШРИФТ" + std::to_string(i) + ".TIM";
    ASSERT_EQ(lookup.FindExisting(dir / ("TIM/" + name)),
              dir / ("TIM/DATA_Шрифт" + std::to_string(i) + ".tim"))
        << name;
  }
  EXPECT_FALSE(lookup.FindExisting(dir / ("TIM/DATA_Шрифт" + std::to_string(kImages) + ".tim")));
  for (int i = kImages; i < 2 * kImages; ++i) {
    lookup.NoteCreated(dir / ("TIM/NEW" + std::to_string(i) + ".tim"));
  }
  for (int i = kImages; i < 2 * kImages; ++i) {
    const std::string name = "new" + std::to_string(i) + ".TIM";
    ASSERT_EQ(lookup.PathForCreation(dir / ("TIM/" + name)),
              dir / ("TIM/NEW" + std::to_string(i) + ".tim"))
        << name;
  }
}

}  // namespace
}  // namespace eitool
