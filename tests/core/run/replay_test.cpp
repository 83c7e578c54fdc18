/*
 * Replays project logs through ProcessLog and checks both the rebuilt files and what the observer
 * hears. A "#Format:" line sets the format in force, a "#Source:" line opens a game file, and the
 * image lines after it go to the inserter, which hands back the line where reading goes on. The
 * fixture normally keeps logs and sources outside the working folder "out", so what turns up there
 * is a result unless the test put it there. The stop tests use observers that raise the shared
 * flag from inside a callback, so the request lands at a known point.
 */
#include "core/run/replay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "core/platform/error.h"
#include "core/platform/paths.h"
#include "support/test_files.h"
#include "support/test_support.h"

namespace eitool {
namespace {

using samplekit::Item;
using samplekit::MakePackage;
using samplekit::MakeTim;

TEST(ProjectLogTags, FormatNamesAreLookedUpExactly) {
  struct Case {
    const char* name;
    const char* format;  // the log name of the row found, or null
  };
  // Lookup is by whole name and exact case: "pak" and "PAK2" miss although "PAK" exists, and an
  // empty name finds no row.
  const Case cases[] = {
      {"PAK", "PAK"}, {"OFS", "OFS"},    {"FNT", "FNT"},   {"pak", nullptr},
      {"", nullptr},  {"PAK2", nullptr}, {"LOG", nullptr},
  };
  for (const Case& c : cases) {
    const FormatRow* row = FormatByLogName(c.name);
    if (c.format == nullptr) {
      EXPECT_EQ(row, nullptr) << c.name;
    } else {
      // ASSERT rather than EXPECT, because the next line dereferences row.
      ASSERT_NE(row, nullptr) << c.name;
      EXPECT_EQ(row->LogName, c.format);
    }
  }
}

class ProcessLogTest : public ::testing::Test {
 protected:
  // The reporter keeps using observer and stop, so both are declared before it and outlive it.
  ProcessLogTest() : state(observer, &stop) {}

  void SetUp() override { std::filesystem::create_directory(dir / "out"); }

  // The log lies beside "out", not in it, so it never counts among the outputs.
  std::string WriteLog(const Lines& lines) { return dir.Write("project.log", JoinLines(lines)); }

  // A package of two images and its two image files in the folder "TIM".
  std::string WritePackage(const std::string& name) {
    // The loose images have the same bytes as the packed ones, so a correct rebuild equals the
    // source package byte for byte.
    dir.Write("TIM/" + name + "_A.TIM", MakeTim(4, 8, 2, 1));
    dir.Write("TIM/" + name + "_B.TIM", MakeTim(8, 4, 2, 2));
    return dir.Write("game/" + name,
                     MakePackage({{"A.TIM", MakeTim(4, 8, 2, 1)}, {"B.TIM", MakeTim(8, 4, 2, 2)}}));
  }

  // Replays a log that hands nothing to any inserter: everything it does is
  // done, and then it ends as an error.
  void ReplayRebuildingNothing(const Lines& lines) {
    // The error must begin with the log's full path and this wording; an Error of another kind,
    // such as a file that cannot be opened, fails the check.
    const std::string log = WriteLog(lines);
    try {
      Replay(log);
      ADD_FAILURE() << "a log that rebuilds nothing was taken";
    } catch (const Error& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(log + " rebuilds nothing")) << error.what();
    }
  }

  void Replay(const std::string& log) { ProcessLog(state, dir / "out", log, tally); }

  // A rebuilt file lands directly in "out" under its source's file name.
  bool Rebuilt(const std::string& name) const {
    return std::filesystem::exists(dir / ("out/" + name));
  }

  test::TempDir dir;
  test::RecordingObserver observer;
  std::atomic<bool> stop{false};
  RunReporter state;
  ReplayTally tally;
};

TEST_F(ProcessLogTest, AnEmptyLogDispatchesNothing) {
  ReplayRebuildingNothing({});
  EXPECT_EQ(observer.events,
            (std::vector<std::string>{"status:Processing project.log...", "total:0"}));
}

TEST_F(ProcessLogTest, TotalAndProgressMoveOncePerExaminedLine) {
  ReplayRebuildingNothing({"a", "b", "c", "d", "e"});
  // The first 0 is the start of the replay; then each line reports index * 100 / (count - 1), so
  // of five lines the second gives 1 * 100 / 4 = 25.
  EXPECT_EQ(observer.Channel("total:"),
            (std::vector<std::string>{"0", "0", "25", "50", "75", "100"}));
  EXPECT_EQ(observer.Channel("progress:"), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

TEST_F(ProcessLogTest, ALogOfOneLineShowsTotalAtItsEnd) {
  ReplayRebuildingNothing({"#Format: PAK"});
  // With one line, count - 1 is zero, so the share cannot be computed that way and the total goes
  // straight to 100.
  EXPECT_EQ(observer.Channel("total:"), (std::vector<std::string>{"0", "100"}));
}

TEST_F(ProcessLogTest, ProgressStaysAtItsMaximum) {
  // The replay counts on from the progress it finds: the first line moves 99 to 100, and the other
  // two report nothing more.
  state.SetProgress(99);
  ReplayRebuildingNothing({"a", "b", "c"});
  EXPECT_EQ(observer.Channel("progress:"), (std::vector<std::string>{"99", "100"}));
}

// The format in force shows in how a source on the log's last line fares:
// a text table's one line is missing, where a package has nothing to do.
TEST_F(ProcessLogTest, TheFirstWordOfAFormatNameCountsAndTheLogStaysAsItWas) {
  const Lines lines = {"#Format:   OFS   more", "plain line", "#Target here",
                       "#Source: " + (dir / "game/TABLE.OFS")};
  const std::string log = WriteLog(lines);
  // The four lines have indexes 0 to 3; the table's text path is looked for at index 4, just after
  // its source. Neither "plain line" nor "#Target here" changes the format in force.
  EXPECT_EQ(test::MessageOf([&] { Replay(log); }), "List index out of bounds (4)");
  EXPECT_EQ(test::ReadFile(log), JoinLines(lines));
}

TEST_F(ProcessLogTest, UnknownOrMissingFormatNamesRebuildNothingUntilAKnownOne) {
  const std::string first = WritePackage("ONE.MTD");
  const std::string second = WritePackage("TWO.MTD");
  // The first section names an unknown format and the second none, so only the third reaches an
  // inserter; that one is enough for the replay to end without an error.
  Replay(WriteLog({"#Format: pak", "#Source: " + first, dir / "TIM/ONE.MTD_A.TIM",
                   "#Format:", "#Source: " + first, "#Format: PAK", "#Source: " + second,
                   dir / "TIM/TWO.MTD_A.TIM", dir / "TIM/TWO.MTD_B.TIM"}));
  EXPECT_FALSE(Rebuilt("ONE.MTD"));
  EXPECT_TRUE(Rebuilt("TWO.MTD"));
}

TEST_F(ProcessLogTest, SourcesWithoutAFormatOpenTheirFileAndRebuildNothing) {
  const std::string package = WritePackage("DATA.MTD");
  ReplayRebuildingNothing({"#Source: " + package, dir / "TIM/DATA.MTD_A.TIM"});
  EXPECT_FALSE(Rebuilt("DATA.MTD"));
  // The log's name is shown at the start and again for each examined line; the source's name comes
  // between, as its file is opened even with no format in force.
  EXPECT_EQ(observer.Channel("status:"),
            (std::vector<std::string>{"Processing project.log...", "Processing project.log...",
                                      "Processing DATA.MTD...", "Processing project.log..."}));
  EXPECT_EQ(tally.source_in_hand, package);
  EXPECT_EQ(tally.rebuilt_files, 0);
}

TEST_F(ProcessLogTest, TheExampleLogRebuildsBothPackagesAndExaminesTheReturnedLine) {
  const std::string first = WritePackage("DATA.MTD");
  const std::string second = WritePackage("MENU.MAD");
  Replay(WriteLog({"#Format: PAK", "#Source: " + first, dir / "TIM/DATA.MTD_A.TIM",
                   dir / "TIM/DATA.MTD_B.TIM", "#Format: PAK", "#Source: " + second,
                   dir / "TIM/MENU.MAD_A.TIM"}));
  EXPECT_EQ(test::ReadFile(dir / "out/DATA.MTD"), test::ReadFile(first));
  // This section lists only image A, so image B must carry over from the source for the bytes to
  // match.
  EXPECT_EQ(test::ReadFile(dir / "out/MENU.MAD"), test::ReadFile(second));
  // Lines 0, 1, 4 and 5 are examined; the image lines belong to the inserter.
  EXPECT_EQ(observer.Channel("total:"), (std::vector<std::string>{"0", "0", "16", "66", "83"}));
  EXPECT_EQ(tally.rebuilt_files, 2);
}

TEST_F(ProcessLogTest, ASectionWithoutItsOwnFormatLineFollowsTheFormatInForce) {
  const std::string first = WritePackage("DATA.MTD");
  const std::string second = WritePackage("MENU.MAD");
  Replay(WriteLog({"#Format: PAK", "#Source: " + first, dir / "TIM/DATA.MTD_A.TIM",
                   "#Source: " + second, dir / "TIM/MENU.MAD_A.TIM"}));
  EXPECT_TRUE(Rebuilt("DATA.MTD"));
  EXPECT_TRUE(Rebuilt("MENU.MAD"));
}

TEST_F(ProcessLogTest, ASourceOnTheLastLineWritesNothing) {
  const std::string package = WritePackage("DATA.MTD");
  // Unlike a log with no usable format, this returns normally, though no image line follows and no
  // file is written.
  Replay(WriteLog({"#Format: PAK", "#Source: " + package}));
  EXPECT_FALSE(Rebuilt("DATA.MTD"));
}

TEST_F(ProcessLogTest, SourcesThatCannotBeOpenedEndTheRun) {
  // A folder exists under that path but cannot be read as a file, so it must give the same message
  // as a missing one.
  std::filesystem::create_directory(dir / "folder.mtd");
  EXPECT_EQ(test::MessageOf([&] {
              Replay(WriteLog({"#Format: PAK", "#Source: " + (dir / "folder.mtd"), "x"}));
            }),
            "Cannot open file " + (dir / "folder.mtd"));
  EXPECT_EQ(test::MessageOf([&] {
              Replay(WriteLog({"#Format: PAK", "#Source: " + (dir / "none.mtd"), "x"}));
            }),
            "Cannot open file " + (dir / "none.mtd"));
}

// A source is only read, so it is opened read-only: a game file that may
// not be written (a copy from a disc) still serves, and stays untouched.
TEST_F(ProcessLogTest, AReadOnlySourceServesAndStaysUntouched) {
  const std::string package = WritePackage("DATA.MTD");
  const std::string before = test::ReadFile(package);
  test::MakeReadOnly(package);
  Replay(WriteLog({"#Format: PAK", "#Source: " + package, dir / "TIM/DATA.MTD_A.TIM"}));
  EXPECT_TRUE(Rebuilt("DATA.MTD"));
  EXPECT_EQ(test::ReadFile(package), before);
}

TEST_F(ProcessLogTest, RelativePathsResolveAgainstTheWorkingFolder) {
  const std::string package = MakePackage({{"A.TIM", MakeTim(4, 8, 2, 1)}});
  dir.Write("out/game/DATA.MTD", package);
  dir.Write("out/TIM/DATA_A.TIM", MakeTim(4, 8, 2, 1));
  dir.Write("out/project.log",
            JoinLines({"#Format: PAK", "#Source: game/DATA.MTD", "TIM/DATA_A.TIM"}));
  // The log's own name, the source and the image are all relative here, and all three are found
  // under "out".
  Replay("project.log");
  EXPECT_EQ(test::ReadFile(dir / "out/DATA.MTD"), package);
}

TEST_F(ProcessLogTest, AStopRequestIsHonouredBetweenSections) {
  const std::string first = WritePackage("DATA.MTD");
  const std::string second = WritePackage("MENU.MAD");
  struct StopAfterFirstRebuild : test::RecordingObserver {
    std::atomic<bool>* stop = nullptr;
    void TotalChanged(int position) override {
      // Six lines divide by 5: index 1 reports 20, the inserter takes index 2, and index 3 reports
      // 60, the first value to reach 50.
      RecordingObserver::TotalChanged(position);
      // Half the lines are done: the second section's "#Format:" line is next.
      if (position >= 50) stop->store(true);
    }
  } stopping;
  stopping.stop = &stop;
  RunReporter stoppable(stopping, &stop);
  ProcessLog(stoppable, dir / "out",
             WriteLog({"#Format: PAK", "#Source: " + first, dir / "TIM/DATA.MTD_A.TIM",
                       "#Format: PAK", "#Source: " + second, dir / "TIM/MENU.MAD_A.TIM"}),
             tally);
  EXPECT_TRUE(Rebuilt("DATA.MTD"));
  EXPECT_FALSE(Rebuilt("MENU.MAD"));
  // A stop between sections makes ProcessLog return normally, so the caller learns of it from
  // Stopped().
  EXPECT_TRUE(stoppable.Stopped());
}

TEST_F(ProcessLogTest, AStopInsideARebuildAbandonsItAndLeavesTheEarlierOutput) {
  const std::string first = WritePackage("DATA.MTD");
  dir.Write("out/DATA.MTD", "an earlier rebuild");
  struct StopAtTheRebuildsStart : test::RecordingObserver {
    std::atomic<bool>* stop = nullptr;
    void ProgressChanged(int position) override {
      RecordingObserver::ProgressChanged(position);
      // Examined lines count up from 1, so a 0 can only come from the rebuild resetting progress
      // as it begins.
      if (position == 0) stop->store(true);
    }
  } stopping;
  stopping.stop = &stop;
  RunReporter stoppable(stopping, &stop);
  EXPECT_THROW(
      ProcessLog(stoppable, dir / "out",
                 WriteLog({"#Format: PAK", "#Source: " + first, dir / "TIM/DATA.MTD_A.TIM"}),
                 tally),
      FileAbandoned);
  EXPECT_EQ(test::ReadFile(dir / "out/DATA.MTD"), "an earlier rebuild");
  // The earlier rebuild is the only entry left, so the abandoned one leaves no partial or working
  // file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "out"), {}), 1);
}

// Windows Notepad saves UTF-8 with a byte-order mark; the log reads as without it.
TEST_F(ProcessLogTest, AByteOrderMarkIsNoPartOfTheFirstLine) {
  const std::string package = WritePackage("DATA.MTD");
  const std::string log =
      dir.Write("bom.log", "\xEF\xBB\xBF" + JoinLines({"#Format: PAK", "#Source: " + package,
                                                       dir / "TIM/DATA.MTD_A.TIM"}));
  // If the mark stayed on the line, "#Format:" would not be recognised and the source below would
  // have no format to be rebuilt with.
  EXPECT_EQ(LoadProjectLines(log, kLogLimit).front(), "#Format: PAK");
  Replay(log);
  EXPECT_TRUE(Rebuilt("DATA.MTD"));
}

}  // namespace
}  // namespace eitool
