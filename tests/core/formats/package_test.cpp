/*
 * Exercises taking images out of a package, an archive that opens with a directory of 24-byte
 * entries, and putting them back. Extraction writes the image entries to the TIM folder below the
 * work folder and logs a path for each; a rebuild pairs those log lines, in order, with the
 * package's image entries and copies the rest from the source. The fixtures build on each other:
 * the first holds folder, observer and bench, the second adds helpers that extract and then
 * rebuild, the third the variant that writes TIMs as BMPs. The log carries the state between the
 * two halves, so a cycle test extracts first.
 */
#include "core/formats/package/package.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <span>

#include "core/bitmap/bmp_codec.h"
#include "core/bitmap/tim_codec.h"
#include "core/platform/bytes.h"
#include "core/platform/error.h"
#include "core/run/replay.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;
using samplekit::Item;
using samplekit::MakeBmp24;
using samplekit::MakePackage;
using samplekit::MakeTim;

// Counts the direct children of a folder, subfolders included but not what they hold. A missing
// folder, or a plain file of that name, gives 0 and no exception, so a test can expect 0 without
// caring whether extraction got as far as creating the folder.
std::size_t FilesIn(const std::string& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return 0;
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// One entry of 24 bytes, for directories that the builder would not write.
std::string RawEntry(std::string name, std::uint32_t offset, std::uint32_t size) {
  // A shorter name is padded with zero bytes and a longer one cut, so the numbers land at bytes 16
  // and 20 whatever the name. Offset and size are not checked against anything, which lets a test
  // state false ones.
  name.resize(16, '\0');
  unsigned char numbers[8];
  WriteU32LE(numbers, offset);
  WriteU32LE(numbers + 4, size);
  return name + std::string(reinterpret_cast<char*>(numbers), 8);
}

// Each test gets its own folder, observer and bench. Packages are written to dir and extracted
// files go below dir/work, so the two can be counted apart.
class PackageTest : public ::testing::Test {
 protected:
  PackageTest() : bench(observer) {
    bench.WorkDir = dir / "work";
    fs::create_directory(bench.WorkDir);
  }

  std::string Work(const std::string& name) const { return test::InFolder(bench.WorkDir, name); }

  // The order of these members matters: bench is constructed with observer, so observer has to
  // come before it. Destruction runs backwards, so bench and any stream it still holds are gone
  // before dir is destroyed.
  test::TempDir dir;
  test::RecordingObserver observer;
  test::HandlerBench bench;
};

// ---- Extraction -----------------------------------------------------------

TEST_F(PackageTest, ExtractsImagesInDirectoryOrderWithTheirLines) {
  const std::string logo = MakeTim(4, 8, 4, 1);
  const std::string face = MakeTim(16, 3, 3, 2);
  const std::string title = MakeBmp24(5, 2);
  const std::string path =
      dir.Write("DATA.MTD",
                MakePackage({{"LOGO.TIM", logo}, {"FACE.TIM", face}, {"TITLE.BMP", title}}));
  test::Extract(bench, ExtractPackage, path);
  // The file gets a lower-case extension, while the logged path below keeps the letter case stored
  // in the package: LOGO.TIM is written as DATA_LOGO.tim but logged as DATA_LOGO.TIM.
  EXPECT_EQ(test::ReadFile(Work("TIM/DATA_LOGO.tim")), logo);
  EXPECT_EQ(test::ReadFile(Work("TIM/DATA_FACE.tim")), face);
  EXPECT_EQ(test::ReadFile(Work("TIM/DATA_TITLE.bmp")), title);
  EXPECT_EQ(bench.ResultLog, (Lines{Work("TIM/DATA_LOGO.TIM"), Work("TIM/DATA_FACE.TIM"),
                                    Work("TIM/DATA_TITLE.BMP")}));
  EXPECT_EQ(observer.Channel("result:"),
            (std::vector<std::string>{"LOGO.TIM extracted.", "FACE.TIM extracted.",
                                      "TITLE.BMP extracted."}));
  // The percentage is that of the entries already done, rounded down: 0/3, 1/3 and 2/3 give 0, 33
  // and 66. A final 100 is not reported.
  EXPECT_EQ(observer.Channel("progress:"), (std::vector<std::string>{"0", "33", "66"}));
  EXPECT_EQ(observer.Channel("status:"), (std::vector<std::string>{"Processing DATA.MTD..."}));
}

// The name alone decides, by the text after its last dot and without regard to letter case.
// E.TIM.DAT therefore ends in DAT and fails, and TIM has no dot and so no extension.
TEST_F(PackageTest, OnlyTimAndBmpNamesAreImages) {
  struct Case {
    const char* name;
    bool image;
  };
  const Case cases[] = {{"a.TIM", true}, {"B.Bmp", true},  {"c.tim", true},      {"C.TIM2", false},
                        {"D.TI", false}, {"NOEXT", false}, {"E.TIM.DAT", false}, {"TIM", false}};
  for (const Case& c : cases) {
    PackageEntry entry;
    entry.Name = c.name;
    EXPECT_EQ(IsImageEntry(entry), c.image) << c.name;
  }
}

// The base is the package's name up to its first dot, so DATA.V2.MTD gives DATA; a name with no
// dot gives an empty base, hence _A.tim. Stored names are Windows-1251 bytes: cb ce c3 ce comes
// out as ЛОГО.
TEST_F(PackageTest, FileNamesComeFromThePackageBaseAndTheStoredName) {
  struct Case {
    const char* package;
    const char* entry;
    const char* file;    // as written
    const char* logged;  // as logged
  };
  const Case cases[] = {
      {"DATA.MTD", "LOGO.Tim", "TIM/DATA_LOGO.tim", "TIM/DATA_LOGO.Tim"},
      {"DATA.V2.MTD", "A.BMP", "TIM/DATA_A.bmp", "TIM/DATA_A.BMP"},
      {"NODOT", "A.TIM", "TIM/_A.tim", "TIM/_A.TIM"},
      {"FULL.MTD", "ABCDEFGHIJKL.TIM", "TIM/FULL_ABCDEFGHIJKL.tim", "TIM/FULL_ABCDEFGHIJKL.TIM"},
      {"RU.MTD", "\xcb\xce\xc3\xce.TIM", "TIM/RU_ЛОГО.tim", "TIM/RU_ЛОГО.TIM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Extraction appends to the log, so without this the second case would still find the first
    // one's line there.
    bench.ResultLog.clear();
    test::Extract(bench, ExtractPackage, dir.Write(c.package, MakePackage({{c.entry, "img"}})));
    EXPECT_EQ(test::ReadFile(Work(c.file)), "img");
    EXPECT_EQ(bench.ResultLog, Lines{Work(c.logged)});
  }
}

// Twelve letters and .TIM fill the 16-byte name field and leave no zero byte to end it. The reader
// has to stop at the field's width, or the bytes of the offset would join the name.
TEST_F(PackageTest, ANameFillingAll16BytesIsTakenWhole) {
  const std::string path = dir.Write("D.MTD", MakePackage({{"ABCDEFGHIJKL.TIM", "x"}}));
  test::Extract(bench, ExtractPackage, path);
  EXPECT_EQ(observer.Channel("result:"), (std::vector<std::string>{"ABCDEFGHIJKL.TIM extracted."}));
}

// Three entries are read, but the others are passed over in silence: the one file, the one logged
// path and the one message all belong to B.TIM.
TEST_F(PackageTest, NonImagesLeaveNoTrace) {
  test::Extract(bench, ExtractPackage,
                dir.Write("D.MTD", MakePackage({{"A.DAT", "x"}, {"B.TIM", "y"}, {"C", "z"}})));
  EXPECT_EQ(FilesIn(Work("TIM")), 1u);
  EXPECT_EQ(bench.ResultLog.size(), 1u);
  EXPECT_EQ(observer.Channel("result:").size(), 1u);
}

TEST_F(PackageTest, DirectorySizeComesFromTheFirstOffset) {
  // Entry 0 at offset 100: four entries; bytes 96 to 99 belong to none.
  std::string bytes = RawEntry("A.TIM", 100, 1) + RawEntry("B.TIM", 101, 1) +
                      RawEntry("C.TIM", 102, 1) + RawEntry("D.TIM", 103, 1) + "gap!" + "abcd";
  // 100 / 24 rounds down to 4, so the first entry's offset alone gives the count and the four
  // spare bytes do not matter. D.TIM, the last entry, takes its one byte at 103, which is d.
  test::Extract(bench, ExtractPackage, dir.Write("D.MTD", bytes));
  EXPECT_EQ(bench.ResultLog.size(), 4u);
  EXPECT_EQ(test::ReadFile(Work("TIM/D_D.tim")), "d");

  // An offset below 24 means an empty directory; the image folder still appears.
  fs::remove_all(Work("TIM"));
  // The checks below expect nothing logged and a single progress value, so what the first half
  // left in the log and in the events has to go.
  bench.ResultLog.clear();
  observer.events.clear();
  // 23 / 24 gives no entries, so not even A.TIM is taken, though its name and size are there. The
  // initial progress of 0 is still reported.
  test::Extract(bench, ExtractPackage, dir.Write("E.MTD", RawEntry("A.TIM", 23, 1)));
  EXPECT_TRUE(bench.ResultLog.empty());
  EXPECT_TRUE(fs::is_directory(Work("TIM")));
  EXPECT_EQ(observer.Channel("progress:"), (std::vector<std::string>{"0"}));
}

// An entry of size 0 still counts as an image: its file is created and logged. The five bytes of
// the older file have to vanish, so writing over it in place without cutting it would fail here.
TEST_F(PackageTest, AnEmptyImageGivesAnEmptyFileAndExistingFilesAreReplaced) {
  dir.Write("work/TIM/D_A.tim", "older");
  test::Extract(bench, ExtractPackage, dir.Write("D.MTD", MakePackage({{"A.TIM", ""}})));
  EXPECT_EQ(test::ReadFile(Work("TIM/D_A.tim")), "");
  EXPECT_EQ(bench.ResultLog, Lines{Work("TIM/D_A.TIM")});
}

// No image may be written even when the first one is whole. In the package cut short, A.TIM is
// complete and only B.TIM lacks its last byte, yet no file appears: the later entries have to be
// checked before the first image is written.
TEST_F(PackageTest, DamagedPackagesAreReadErrorsAndYieldNoImage) {
  const std::string good = MakePackage({{"A.TIM", "aaaa"}, {"B.TIM", "bbbb"}});
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The whole package has 56 bytes: two entries of 24 and two images of 4. Its first offset, 48,
  // promises two entries, so 30 bytes hold too little directory. In the last case offset 24 is
  // exactly the end of the file, and the size is 0x7fffffff, or 2147483647 bytes that are not
  // there.
  const Case cases[] = {
      {"empty file", ""},
      {"shorter than one entry", good.substr(0, 23)},
      {"directory past the end", good.substr(0, 30)},
      {"last image cut short", good.substr(0, good.size() - 1)},
      {"offset past the end",
       RawEntry("A.TIM", 24, 0).substr(0, 16) + std::string("\x18\0\0\0\xff\xff\xff\x7f", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A file left by an earlier case would spoil the count below.
    fs::remove_all(Work("TIM"));
    const std::string package = dir.Write("BAD.MTD", c.bytes);
    EXPECT_EQ(test::MessageOf([&] { test::Extract(bench, ExtractPackage, package); }),
              "Stream read error: " + package);
    EXPECT_EQ(FilesIn(Work("TIM")), 0u);
  }
}

TEST_F(PackageTest, ATextTableGivenAsAPackageIsNamedForWhatItIs) {
  // The message depends on the string block lying beside the table, so both files are written
  // under one base name. Two bytes are also too few for a directory entry, so this check has to
  // come before the plain read error that short packages get.
  dir.Write("MENU.bin", std::string("\x22\0", 2));
  const std::string table = dir.Write("MENU.OFS", std::string("\0\0", 2));
  EXPECT_EQ(
      test::MessageOf([&] { test::Extract(bench, ExtractPackage, table); }),
      "MENU.OFS is a text table (its string block MENU.bin lies beside it); give it to the text "
      "format, OFS, not an image package. Nothing was written");
  EXPECT_EQ(FilesIn(Work("TIM")), 0u);
}

// A stored name becomes part of a path, so separators, a drive colon, control characters and the
// signs Windows reserves are refused. The bad name is entry 1, counted from 0, behind a good
// OK.TIM; since no file may appear at all, the names have to be checked before the first image is
// written.
TEST_F(PackageTest, ImageNamesThatAreNoPlainFileNamesAreRefused) {
  const char* names[] = {"../../x.tim", "a/b.tim", "a\\b.tim", "c:x.tim", "a\x01.tim", "a\x7f.bmp",
                         "a<b.tim",     "a>b.tim", "a\"b.tim", "a|b.tim", "a?b.tim",   "a*b.bmp"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string message = test::MessageOf([&] {
      test::Extract(bench, ExtractPackage,
                    dir.Write("EVIL.MTD", MakePackage({{"OK.TIM", "x"}, {name, "y"}})));
    });
    EXPECT_NE(message.find("EVIL.MTD, entry 1"), std::string::npos) << message;
    EXPECT_NE(message.find("not a plain file name"), std::string::npos) << message;
    EXPECT_EQ(FilesIn(Work("TIM")), 0u);
  }
  EXPECT_EQ(FilesIn(dir.Path()), 2u);  // EVIL.MTD and work: nothing escaped
}

TEST_F(PackageTest, APackageHeldOpenCannotBeExtracted) {
  const std::string path = dir.Write("D.MTD", MakePackage({{"A.TIM", "x"}}));
  // Even a stream opened for shared reading stops the extraction. Nothing uses holder again, but
  // it has to live until the call returns, because its open stream is what blocks the second open.
  FileStream holder = FileStream::Open(path, Access::kReadShared);
  EXPECT_EQ(test::MessageOf([&] { test::Extract(bench, ExtractPackage, path); }),
            "Cannot open file " + path);
}

// The failure to make the TIM folder is not reported by itself. It shows when the first image
// cannot be created inside, so the message names that file and not the folder.
TEST_F(PackageTest, APlainFileNamedTimStopsTheFirstImage) {
  dir.Write("work/TIM", "not a folder");
  EXPECT_EQ(
      test::MessageOf([&] {
        test::Extract(bench, ExtractPackage, dir.Write("D.MTD", MakePackage({{"A.TIM", "x"}})));
      }),
      "Cannot create file " + Work("TIM/D_A.tim"));
}

// File names match without regard to letter case: entries whose names
// differ only in case would share one file, and the rebuild would give both
// the second image. They are kept apart, and the log says where each went.
TEST_F(PackageTest, EntriesDifferingOnlyInLetterCaseKeepTheirOwnImages) {
  const std::string path =
      dir.Write("DATA.MTD",
                MakePackage({{"LOGO.TIM", "upper"}, {"logo.tim", "lower"}, {"Logo.Tim", "mixed"}}));
  test::Extract(bench, ExtractPackage, path);
  // The first entry keeps the usual file name; the later ones get ~2 and ~3 after the package's
  // base. The logged paths carry the same marks, and through them the rebuild finds the right file
  // for each entry.
  EXPECT_EQ(test::ReadFile(Work("TIM/DATA_LOGO.tim")), "upper");
  EXPECT_EQ(test::ReadFile(Work("TIM/DATA~2_logo.tim")), "lower");
  EXPECT_EQ(test::ReadFile(Work("TIM/DATA~3_Logo.tim")), "mixed");
  EXPECT_EQ(bench.ResultLog, (Lines{Work("TIM/DATA_LOGO.TIM"), Work("TIM/DATA~2_logo.tim"),
                                    Work("TIM/DATA~3_Logo.Tim")}));
  EXPECT_EQ(observer.Channel("result:")[1],
            "Warning: DATA.MTD: the entries LOGO.TIM and logo.tim differ only in letter case; "
            "logo.tim is written as DATA~2_logo.tim");

  // Two tag lines and then the paths, as in a real log. Insert is told to start at index 2, the
  // first path.
  bench.LogLines = {"#Format: PAK", "#Source: " + path};
  bench.LogLines.insert(bench.LogLines.end(), bench.ResultLog.begin(), bench.ResultLog.end());
  // The rebuilt package goes into the work folder under the source's name, so a fresh folder is
  // set here. The images stay where they were extracted, and the log still finds them by their
  // full paths.
  bench.WorkDir = dir / "out";
  fs::create_directory(bench.WorkDir);
  bench.SourceFile = path;
  bench.SourceStream = FileStream::Open(path, Access::kReadWriteExclusive);
  test::Insert(bench, test::Format("PAK"), 2);
  bench.SourceStream.Close();
  EXPECT_EQ(test::ReadFile(dir / "out/DATA.MTD"), test::ReadFile(path));
  // The extraction's lines and the rebuilt package's: no warning about the names.
  EXPECT_EQ(observer.Channel("result:").size(), 6u);
  // The six lines are three extracted images, two warnings from the extraction and this closing
  // line.
  EXPECT_EQ(observer.Channel("result:").back(), "Images inserted to DATA.MTD");
}

// The ~2 mark keeps entries of one package apart, not whole packages. DATA.MTD and DATA.MAD both
// have the base DATA, so the second extraction replaces the first one's file and two log lines
// point to it.
TEST_F(PackageTest, TwoPackagesWithOneBaseShareFileNames) {
  test::Extract(bench, ExtractPackage, dir.Write("DATA.MTD", MakePackage({{"A.TIM", "first"}})));
  test::Extract(bench, ExtractPackage, dir.Write("DATA.MAD", MakePackage({{"A.TIM", "second"}})));
  EXPECT_EQ(test::ReadFile(Work("TIM/DATA_A.tim")), "second");
  EXPECT_EQ(bench.ResultLog, (Lines{Work("TIM/DATA_A.TIM"), Work("TIM/DATA_A.TIM")}));
}

// ---- Rebuild ----------------------------------------------------------------

class RebuildTest : public PackageTest {
 protected:
  // Extracts the package, then rebuilds it from the lines of its section.
  void Extract(const std::string& package, ExtractOptions options = {}) {
    // Extraction only adds to the log, so it is emptied first and section holds this package's
    // lines alone. Being a copy, section stays valid when the log is cleared again.
    bench.ResultLog.clear();
    test::Extract(bench, ExtractPackage, package, options);
    section = bench.ResultLog;
  }

  // Runs the rebuild on the lines before the first tag line and returns that line's index. If
  // InsertPackage throws, the Close below is skipped and the source stays open exclusively, so a
  // caller that expects a failure has to close bench.SourceStream itself before it touches the
  // package.
  std::size_t Rebuild(const std::string& package, const Lines& lines, const std::string& output) {
    bench.SourceFile = package;
    bench.SourceStream = FileStream::Open(package, Access::kReadWriteExclusive);
    // The views own no text; they point into lines, which has to stay unchanged until
    // InsertPackage returns.
    std::vector<std::string_view> views(lines.begin(), lines.end());
    const std::size_t end = SectionEnd(views, 0);
    views.resize(end);
    InsertContext context{bench, bench.WorkDir, bench.SourceFile, bench.SourceStream,
                          views, output};
    InsertPackage(context);
    bench.SourceStream.Close();
    return end;
  }

  // The section is followed by the next section's tag line, as in a log of two packages.
  std::string RebuildInto(const std::string& package, Lines lines) {
    const std::string output = dir / "out.mtd";
    // With the old output gone, a rebuild that writes nothing cannot pass on the result of the one
    // before.
    fs::remove(output);
    // The tag is added to this method's own copy, so the caller's section can be used for another
    // rebuild.
    lines.push_back("#Format: PAK");
    Rebuild(package, lines, output);
    return test::ReadFile(output);
  }

  Lines section;
};

// Nothing is edited between extraction and rebuild, so images come back through their files, while
// other entries and gaps come from the source. With no images the section is empty, and the
// rebuild amounts to a copy of the package.
TEST_F(RebuildTest, AnUneditedReplayGivesThePackageBackByteForByte) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"images only", MakePackage({{"A.TIM", MakeTim(4, 8, 2)}, {"B.BMP", MakeBmp24(3, 3)}})},
      {"with other entries", MakePackage({{"X.DAT", "xx"},
                                          {"A.TIM", MakeTim(8, 4, 2)},
                                          {"Y.DAT", "yyy"},
                                          {"B.TIM", MakeTim(16, 2, 2)},
                                          {"Z", "z"}})},
      {"gap after the directory", MakePackage({{"A.TIM", "a"}, {"B.TIM", "b"}}, 7)},
      {"no images", MakePackage({{"X.DAT", "xx"}})},
      {"a BMP name holding TIM data",
       MakePackage({{"LOGO.BMP", MakeTim(4, 8, 2)}, {"B.BMP", MakeBmp24(3, 3)}})},
      // Small images are gathered before writing, large ones copied as they
      // are read: the order must survive the mix.
      {"a large image among small ones", MakePackage({{"A.TIM", MakeTim(4, 8, 2)},
                                                      {"BIG.TIM", std::string(300 << 10, 'q')},
                                                      {"X.DAT", "xx"},
                                                      {"C.TIM", MakeTim(8, 4, 2)}})},
      // Small images are read a block of the package at a time: one of them
      // straddles the end of the first block, and one just too large for
      // reading that way lies in the second.
      {"small images over more than one read block",
       [] {
         // Nineteen entries make a directory of 456 bytes and S.TIM adds one, so the 17 images a
         // to q, 64 KiB each, start at the odd offset 457 and take 1088 KiB together. R.TIM is one
         // byte longer than they are.
         std::vector<Item> items{{"S.TIM", "s"}};
         for (char c = 'a'; c <= 'q'; ++c)
           items.push_back({std::string(1, c) + ".TIM", std::string(64 << 10, c)});
         items.push_back({"R.TIM", std::string((64 << 10) + 1, 'r')});
         return MakePackage(items);
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string package = dir.Write("game/DATA.MTD", c.bytes);
    Extract(package);
    EXPECT_EQ(RebuildInto(package, section), c.bytes);
  }
}

TEST_F(RebuildTest, AGrownImageMovesTheLaterEntries) {
  const std::string package =
      dir.Write("D.MTD", MakePackage({{"A.TIM", "aaaa"}, {"B.TIM", "bb"}, {"C.TIM", "c"}}));
  Extract(package);
  const std::string before = RebuildInto(package, section);
  // A.TIM grows from 4 to 104 bytes. The offsets were 72, 76 and 78 and become 72, 176 and 178:
  // the first image stays right behind the three entries, and the others move by 100.
  samplekit::WriteFile(Work("TIM/D_A.tim"), "aaaa" + std::string(100, '+'));
  const std::string after = RebuildInto(package, section);
  ASSERT_EQ(after.size(), before.size() + 100);
  const auto* b = reinterpret_cast<const unsigned char*>(before.data());
  const auto* a = reinterpret_cast<const unsigned char*>(after.data());
  // Entry k begins at byte 24 * k, with its offset 16 and its size 20 bytes further on.
  EXPECT_EQ(ReadU32LE(a + 20), ReadU32LE(b + 20) + 100);            // its own Size
  EXPECT_EQ(ReadU32LE(a + 24 + 16), ReadU32LE(b + 24 + 16) + 100);  // later offsets
  EXPECT_EQ(ReadU32LE(a + 48 + 16), ReadU32LE(b + 48 + 16) + 100);
  EXPECT_EQ(after.substr(0, 16), before.substr(0, 16));  // names kept
  EXPECT_EQ(after.substr(72 + 104), "bbc");
}

// An empty file replaces the image and does not mean that the old one is kept. The two entries end
// at 48, so A.TIM gets offset 48 with size 0, B.TIM starts at the same place, and the package ends
// at 48 + 2 = 50.
TEST_F(RebuildTest, AnEmptyListedFileGetsSizeZeroAtTheCurrentEnd) {
  const std::string package = dir.Write("D.MTD", MakePackage({{"A.TIM", "aa"}, {"B.TIM", "bb"}}));
  Extract(package);
  samplekit::WriteFile(Work("TIM/D_A.tim"), "");
  const std::string out = RebuildInto(package, section);
  const auto* bytes = reinterpret_cast<const unsigned char*>(out.data());
  EXPECT_EQ(ReadU32LE(bytes + 16), 48u);
  EXPECT_EQ(ReadU32LE(bytes + 20), 0u);
  EXPECT_EQ(ReadU32LE(bytes + 24 + 16), 48u);
  EXPECT_EQ(out.size(), 50u);
}

// Listed files go to the image entries in order, and the entries left over keep their data from
// the source. In the last check the edited D_A.tim still lies in the folder, yet the package comes
// out as it was: the log decides, not the folder.
TEST_F(RebuildTest, FewerListedFilesKeepTheRemainingImagesData) {
  const std::string bytes = MakePackage({{"A.TIM", "aa"}, {"B.TIM", "bb"}});
  const std::string package = dir.Write("D.MTD", bytes);
  Extract(package);
  samplekit::WriteFile(Work("TIM/D_A.tim"), "AAA");
  const std::string out = RebuildInto(package, {section[0]});
  EXPECT_EQ(out.substr(48), "AAAbb");
  EXPECT_EQ(RebuildInto(package, {}), bytes);
}

// The index returned tells where the next section starts. A tag counts with blanks before or after
// it, and #Target counts without a colon. In the last case the section is empty and ends at 0.
TEST_F(RebuildTest, TheSectionEndsAtTheFirstTagLine) {
  const std::string package = dir.Write("D.MTD", MakePackage({{"A.TIM", "aa"}, {"B.TIM", "bb"}}));
  Extract(package);
  const struct {
    Lines lines;
    std::size_t next;
  } cases[] = {
      {{section[0], section[1]}, 2},
      {{section[0], "#Format: PAK", section[1]}, 1},
      {{section[0], "#Format: PAK ", section[1]}, 1},  // a trailing blank still makes a tag
      {{section[0], "#Format: OFS"}, 1},
      {{section[0], "  #Source: /x"}, 1},
      {{section[0], "#Target"}, 1},
      {{"#Format: PAK"}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rebuild(package, c.lines, dir / "out.mtd"), c.next) << c.lines.size();
  }
}

// The start index 1 already lies past the single log line, so Insert hands it back as it is. This
// test sets no source, and none is needed.
TEST_F(RebuildTest, NothingToReadMeansNothingWritten) {
  const std::string package = dir.Write("D.MTD", MakePackage({{"A.TIM", "aa"}}));
  bench.LogLines = {"#Format: PAK"};
  EXPECT_EQ(test::Insert(bench, test::Format("PAK"), 1), 1u);
  EXPECT_FALSE(fs::exists(dir / "out.mtd"));
}

TEST_F(RebuildTest, AListedNameThatDoesNotMatchItsEntryIsWarnedAbout) {
  const std::string package = dir.Write("D.MTD", MakePackage({{"A.TIM", "aa"}, {"B.TIM", "bb"}}));
  Extract(package);
  // Lines and entries are paired by position, so swapped lines swap the images. That earns a
  // warning but is not refused.
  RebuildInto(package, {section[1], section[0]});
  const std::vector<std::string> results = observer.Channel("result:");
  // Two extracted images, a warning for each of the two swapped lines and the closing message make
  // five, so the first warning stands at index 2.
  ASSERT_EQ(results.size(), 5u);
  EXPECT_EQ(results[2], "Warning: D.MTD: entry A.TIM takes " + section[1] +
                            ", whose name does not end with A.TIM");
}

TEST_F(RebuildTest, RefusalsLeaveNoOutputAndTheSourceUntouched) {
  const std::string bytes = MakePackage({{"A.TIM", "aa"}, {"X.DAT", "x"}});
  const std::string package = dir.Write("game/D.MTD", bytes);
  Extract(package);
  const std::string output = dir / "out.mtd";
  const std::string kOwnFolder =
      ": it is the package being rebuilt; rebuild it into a folder other than its own";
  struct Case {
    const char* what;
    Lines lines;
    std::string output;
    std::string message;
  };
  // The last two cases aim at the folder of the package itself. The comparison has to ignore
  // letter case, because d.mtd and D.MTD name the same file where case does not count.
  const Case cases[] = {
      {"more files than image entries",
       {section[0], section[0]},
       output,
       "Package D.MTD: the log lists 2 images, but the package has only 1 image entries; "
       "nothing was written"},
      {"a listed file is missing",
       {dir / "none.tim"},
       output,
       "Cannot open file " + (dir / "none.tim")},
      {"rebuilt into its own folder", section, package,
       "Cannot create file " + package + kOwnFolder},
      {"rebuilt into its own folder, other letter case", section, dir / "game/d.mtd",
       "Cannot create file " + (dir / "game/d.mtd") + kOwnFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(test::MessageOf([&] { Rebuild(package, c.lines, c.output); }), c.message);
    // Rebuild threw before its own Close, so the exclusive stream is still open and would stand in
    // the way of reading the package below.
    bench.SourceStream.Close();
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(test::ReadFile(package), bytes);
    // The last two cases write to this folder and not to output, so the check of output says
    // nothing about them. One file here means that no second one was left behind.
    EXPECT_EQ(FilesIn(dir / "game"), 1u);
  }
}

TEST_F(RebuildTest, AMissingOrDamagedSourceFails) {
  // With a line to read, Insert has to open the source, and the error names that source, not the
  // listed image.
  bench.LogLines = {"x.tim"};
  bench.SourceFile = dir / "NONE.MTD";
  EXPECT_EQ(test::MessageOf([&] { test::Insert(bench, test::Format("PAK"), 0); }),
            "Cannot open file " + (dir / "NONE.MTD"));

  const std::string whole = MakePackage({{"A.TIM", "aa"}, {"X.DAT", "xyz"}});
  const std::string image = dir.Write("a.tim", "aa");
  // The whole package has 53 bytes. The cuts fall inside the first entry, inside the second, and
  // before the last byte of X.DAT. That entry is no image, but its data is copied to the output,
  // so a missing byte there is an error too.
  for (const std::string& bytes :
       {whole.substr(0, 10), whole.substr(0, 40), whole.substr(0, whole.size() - 1)}) {
    const std::string package = dir.Write("BAD.MTD", bytes);
    EXPECT_EQ(test::MessageOf([&] { Rebuild(package, {image}, dir / "out.mtd"); }),
              "Stream read error: " + package);
    bench.SourceStream.Close();
    EXPECT_FALSE(fs::exists(dir / "out.mtd"));
  }
}

TEST_F(RebuildTest, RealTimImagesSurviveTheCycle) {
  const std::string data = test::SharedTestData();
  NEED_SHARED_TEST_DATA(!data.empty());
  std::vector<Item> items;
  for (const fs::directory_entry& entry : fs::directory_iterator(data + "/tim")) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".tim") continue;
    // A name made from the entry's place fits the 16-byte field whatever the real file is called.
    // It also ties the extracted file to its item, since directory_iterator promises no order.
    items.push_back(
        {"T" + std::to_string(items.size()) + ".TIM", test::ReadFile(entry.path().string())});
  }
  // The first item is used below, so at least one .tim file has to have been found.
  ASSERT_FALSE(items.empty());
  const std::string bytes = MakePackage(items);
  const std::string package = dir.Write("REAL.MTD", bytes);
  Extract(package);
  EXPECT_EQ(section.size(), items.size());
  EXPECT_EQ(test::ReadFile(Work("TIM/REAL_T0.tim")), items[0].data);
  EXPECT_EQ(RebuildInto(package, section), bytes);
}

// ---- TIM images as editable BMPs ----------------------------------------------

class EditableTimTest : public RebuildTest {
 protected:
  // With this variant a TIM that can be shown as a bitmap is written as a BMP, logged with
  // .TIM.bmp at its end, and the rebuild turns it back into a TIM.
  static constexpr ExtractOptions kAsBmp{.Variant = &kTimAsBmp};

  // The bytes of a rebuilt package's entry k.
  static std::string EntryData(const std::string& package, std::uint32_t k) {
    // For k = 1 the offset is read at byte 40 and the size at byte 44.
    const auto* bytes = reinterpret_cast<const unsigned char*>(package.data());
    return package.substr(ReadU32LE(bytes + 24 * k + 16), ReadU32LE(bytes + 24 * k + 20));
  }
};

TEST_F(EditableTimTest, RealTimImagesComeBackByteForByteThroughBmp) {
  const std::string data = test::SharedTestData();
  NEED_SHARED_TEST_DATA(!data.empty());
  std::vector<Item> items;
  for (const fs::directory_entry& entry : fs::directory_iterator(data + "/tim")) {
    if (entry.path().extension() != ".tim") continue;
    items.push_back(
        {"T" + std::to_string(items.size()) + ".TIM", test::ReadFile(entry.path().string())});
  }
  // These two come last and are not converted: the first is a BMP already, and the second holds no
  // TIM despite its name, so its bytes are written as they are and the extraction goes on.
  items.push_back({"PLAIN.BMP", MakeBmp24(3, 2)});
  items.push_back({"NOTATIM.TIM", "not a tim"});
  const std::string bytes = MakePackage(items);
  const std::string package = dir.Write("REAL.MTD", bytes);
  Extract(package, kAsBmp);
  ASSERT_EQ(section.size(), items.size());
  EXPECT_EQ(section[0], Work("TIM/REAL_T0.TIM.bmp"));
  EXPECT_EQ(section[items.size() - 2], Work("TIM/REAL_PLAIN.BMP"));
  EXPECT_EQ(section[items.size() - 1], Work("TIM/REAL_NOTATIM.TIM"));
  EXPECT_EQ(test::ReadFile(Work("TIM/REAL_NOTATIM.tim")), "not a tim");
  // Each converted TIM has to be a BMP that decodes. The last two items were not converted and are
  // left out.
  for (std::size_t i = 0; i + 2 < items.size(); ++i) {
    EXPECT_NO_THROW(DecodeBmp(test::ReadFile(section[i]))) << section[i];
  }
  EXPECT_EQ(RebuildInto(package, section), bytes);
}

TEST_F(EditableTimTest, EditsComeBackAsTheyWerePaintedAndNothingElseChanges) {
  const std::string tim = MakeTim(8, 4, 2, 1);
  const std::string package = dir.Write("D.MTD", MakePackage({{"A.TIM", tim}}));
  Extract(package, kAsBmp);
  const std::string unedited = RebuildInto(package, section);

  // One pixel takes another palette entry's colour.
  Bitmap bitmap = DecodeBmp(test::ReadFile(section[0]));
  // The stored value is a palette index, not a colour: the pixel in column 2 of row 1 now refers
  // to entry 7.
  bitmap.SetStoredValue(2, 1, 7);
  samplekit::WriteFile(section[0], EncodeBmp(bitmap));
  const std::string edited = EntryData(RebuildInto(package, section), 0);
  const std::string original = EntryData(unedited, 0);
  ASSERT_EQ(edited.size(), original.size());
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < edited.size(); ++i) {
    if (edited[i] != original[i]) changed.push_back(i);
  }
  // The 4 x 2 pixels of one byte each are the last 8 bytes of the TIM. 1 * 4 + 2 is 6, so the
  // changed byte is the second from the end.
  const std::size_t pixel = original.size() - 8 + 1 * 4 + 2;  // row 1, column 2 of a 4-pixel row
  EXPECT_EQ(changed, std::vector<std::size_t>{pixel});
  EXPECT_EQ(edited[pixel], 7);

  // The same picture saved as 24 bits gives the same TIM.
  Bitmap direct(bitmap.Width(), bitmap.Height(), PixelFormat::kRgb24);
  // A 24-bit bitmap carries colours and no indices, so the rebuild has to find each colour in the
  // TIM's palette again and arrive at the same indices as the edit above.
  direct.CopyRect(0, 0, bitmap, {0, 0, bitmap.Width(), bitmap.Height()});
  samplekit::WriteFile(section[0], EncodeBmp(direct));
  EXPECT_EQ(EntryData(RebuildInto(package, section), 0), edited);
}

TEST_F(EditableTimTest, WhatATimCannotHoldIsRefusedAndNothingIsWritten) {
  const std::string package = dir.Write("D.MTD", MakePackage({{"A.TIM", MakeTim(8, 4, 2, 1)}}));
  Extract(package, kAsBmp);
  const Bitmap bitmap = DecodeBmp(test::ReadFile(section[0]));
  // The copy has 24 bits because an indexed bitmap can show only the colours of its palette, and
  // the test needs one from outside it.
  Bitmap new_colour(bitmap.Width(), bitmap.Height(), PixelFormat::kRgb24);
  new_colour.CopyRect(0, 0, bitmap, {0, 0, bitmap.Width(), bitmap.Height()});
  new_colour.SetPixel(1, 0, Rgb(1, 2, 3));
  Bitmap wrong_size = bitmap;
  wrong_size.SetSize(4, 3);
  const struct {
    const char* what;
    Bitmap edited;
    std::string message;
  } cases[] = {
      {"a colour the palette lacks", new_colour,
       "D_A.TIM.bmp: pixel (1, 0) has the colour #010203, which the image's palette does not "
       "hold; use only the palette's colours. Nothing was written"},
      {"another size", wrong_size,
       "D_A.TIM.bmp: the image is 4 x 3, but the original image is 4 x 2; keep the original "
       "size. Nothing was written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    samplekit::WriteFile(section[0], EncodeBmp(c.edited));
    // The output lies in the work folder, away from the package, so the refusal for rebuilding a
    // package into its own folder cannot come first.
    const std::string output = Work("D.MTD");
    EXPECT_EQ(test::MessageOf([&] { Rebuild(package, section, output); }), c.message);
    bench.SourceStream.Close();
    EXPECT_FALSE(fs::exists(output));
  }
}

// A BMP has a single colour table, so the second palette cannot be shown. The extraction says so
// ahead of its usual message, and the rebuild still has to return the whole package, second
// palette included.
TEST_F(EditableTimTest, ATimWithSeveralPalettesShowsItsFirstAndSaysSo) {
  // An 8-bit TIM whose CLUT holds two palettes of 256 entries.
  std::string tim = MakeTim(8, 4, 2, 1);
  auto* bytes = reinterpret_cast<unsigned char*>(tim.data());
  const std::string clut(tim.substr(20, 512));
  tim.insert(20 + 512, clut);
  WriteU32LE(bytes + 8, ReadU32LE(bytes + 8) + 512);
  bytes = reinterpret_cast<unsigned char*>(tim.data());
  WriteU16LE(bytes + 18, 2);
  ASSERT_TRUE(IsWellFormedTim(tim));
  const std::string package = dir.Write("D.MTD", MakePackage({{"A.TIM", tim}}));
  Extract(package, kAsBmp);
  EXPECT_EQ(observer.Channel("result:"),
            (std::vector<std::string>{"Warning: D_A.TIM holds 2 palettes; D_A.TIM.bmp shows the "
                                      "first, and the rebuild keeps the others as they are",
                                      "A.TIM extracted."}));
  EXPECT_EQ(RebuildInto(package, section), test::ReadFile(package));
}

// A TIM whose pixels reach past its CLUT cannot be shown as a bitmap: it is
// written as it stands, with a warning, and comes back unchanged.
TEST_F(EditableTimTest, ATimWhosePixelsRunPastItsPaletteIsWrittenAsItStands) {
  // An 8-bit TIM cut down to a CLUT of 16 entries; pixel (15, 0) holds 16.
  std::string tim = MakeTim(8, 32, 2, 1);
  // The CLUT's entries begin at byte 20 and take two bytes each: the first 16, or 32 bytes, stay,
  // and the 240 after them, or 480 bytes, go.
  tim.erase(20 + 16 * 2, (256 - 16) * 2);
  auto* bytes = reinterpret_cast<unsigned char*>(tim.data());
  // The fields have to agree with the shortened data: the block length counts its own 12-byte
  // header, so 12 + 32 = 44, and the width becomes 16 entries. That leaves the pixel values as the
  // thing the warning is about.
  WriteU32LE(bytes + 8, 12 + 16 * 2);
  WriteU16LE(bytes + 16, 16);
  const std::string package = dir.Write("D.MTD", MakePackage({{"A.TIM", tim}}));
  Extract(package, kAsBmp);
  EXPECT_EQ(observer.Channel("result:"),
            (std::vector<std::string>{"Warning: TIM image D_A.TIM is not valid: pixel (15, 0) uses "
                                      "palette entry 16, but the CLUT has only 16 entries; it is "
                                      "written as it stands",
                                      "A.TIM extracted."}));
  EXPECT_EQ(test::ReadFile(Work("TIM/D_A.tim")), tim);
  EXPECT_EQ(RebuildInto(package, section), test::ReadFile(package));
}

// The TIM is extracted as it is, and its file is then swapped for a 16-bit one. The rebuild
// compares the new image with the original, but a difference only warns, and the new bytes go in
// unchanged.
TEST_F(EditableTimTest, ATimReplacedByAnotherKindOfTimIsWarnedAboutButWritten) {
  const std::string package = dir.Write("D.MTD", MakePackage({{"A.TIM", MakeTim(8, 4, 2, 1)}}));
  Extract(package);
  const std::string replacement = MakeTim(16, 4, 2, 1);
  samplekit::WriteFile(Work("TIM/D_A.tim"), replacement);
  EXPECT_EQ(EntryData(RebuildInto(package, section), 0), replacement);
  const std::vector<std::string> results = observer.Channel("result:");
  ASSERT_GE(results.size(), 2u);
  EXPECT_EQ(results[1],
            "Warning: D.MTD, A.TIM: 8-bit image replaced by a 16-bit one; the game "
            "expects 8-bit");
}

}  // namespace
}  // namespace eitool
