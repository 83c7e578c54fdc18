#include "core/run/processing_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>

#include "core/platform/error.h"
#include "core/platform/fault_injection.h"
#include "core/platform/lines.h"
#include "core/platform/paths.h"
#include "core/platform/size_limits.h"
#include "support/test_support.h"

namespace eitool {
namespace {

using test::InLog;

using samplekit::MakePackage;
using samplekit::MakeTim;

class ProcessingRunTest : public ::testing::Test {
 protected:
  ProcessingRunTest() : state(observer, &stop) {}

  std::string Package(const std::string& name, const std::vector<std::string>& images) {
    std::vector<samplekit::Item> items;
    for (const std::string& image : images) items.push_back({image, MakeTim(4, 8, 2)});
    return dir.Write("game/" + name, MakePackage(items));
  }

  // An extraction of packages, or a replay in `mode`.
  RunEnd Run(const std::vector<std::string>& files,
             RunMode mode = RunMode::Extract(test::Format("PAK"))) {
    return RunProcess(state, {files, mode, {}, dir / "work"});
  }

  test::TempDir dir;
  test::RecordingObserver observer;
  std::atomic<bool> stop{false};
  RunReporter state;
};

TEST_F(ProcessingRunTest, AnExtractionRunWritesOneSectionPerFileToResultLog) {
  std::filesystem::create_directory(dir / "work");
  dir.Write("work/result.log", "an older log that is replaced");
  const std::string first = Package("DATA.MTD", {"LOGO.TIM", "FONT.BMP"});
  const std::string second = Package("MENU.MAD", {"BACK.TIM"});
  EXPECT_EQ(Run({first, second}), RunEnd::kCompleted);
  EXPECT_EQ(test::ReadFile(dir / "work/result.log"),
            "#Format: PAK\r\n#Source: " + first + "\r\n" + InLog("TIM/DATA_LOGO.TIM") + "\r\n" +
                InLog("TIM/DATA_FONT.BMP") + "\r\n#Format: PAK\r\n#Source: " + second + "\r\n" +
                InLog("TIM/MENU_BACK.TIM") + "\r\n");
}

// result.log lies beside outputs written into the working folder itself
// (text tables, fonts), which the run holds while it writes them: written
// at the end and after an error alike.
TEST_F(ProcessingRunTest, ResultLogIsWrittenBesideOutputsInTheWorkingFolderItself) {
  const std::string table = dir.Write("game/TABLE.OFS", std::string(2, '\0'));
  dir.Write("game/TABLE.bin", std::string("\x29\x46", 2) + '\0');
  const std::string missing = dir / "game/NONE.OFS";
  struct Case {
    const char* name;
    std::vector<std::string> files;
  };
  for (const Case& c : {Case{"to the end", {table}}, Case{"to an error", {table, missing}}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir / "work");
    std::filesystem::create_directory(dir / "work");
    try {
      RunProcess(state, {c.files, RunMode::Extract(test::Format("OFS")), {}, dir / "work"});
    } catch (const Error&) {
      EXPECT_EQ(c.files.size(), 2u);
    }
    EXPECT_EQ(test::ReadFile(dir / "work/result.log"),
              "#Format: OFS\r\n#Source: " + table + "\r\n" + InLog("TABLE.txt") + "\r\n");
  }
}

TEST_F(ProcessingRunTest, OneFileReportsInThisOrder) {
  std::filesystem::create_directory(dir / "work");
  const std::string package = Package("DATA.MTD", {"LOGO.TIM"});
  Run({package});
  EXPECT_EQ(observer.events,
            (std::vector<std::string>{"cleared", "total:0", "file-started",
                                      "status:Processing DATA.MTD...", "progress:0",
                                      "result:LOGO.TIM extracted.", "file-finished", "total:0",
                                      "status:", "extracted-cleared", "progress:0", "total:0"}));
}

TEST_F(ProcessingRunTest, TotalShowsTheShareOfFilesDoneBeforeTheLast) {
  std::filesystem::create_directory(dir / "work");
  const std::string package = Package("DATA.MTD", {"LOGO.TIM"});
  Run({package, package, package, package});
  EXPECT_EQ(observer.Channel("total:"),
            (std::vector<std::string>{"0", "0", "25", "50", "75", "0"}));
  // The same path listed twice is handled twice, each with its head lines.
  const Lines log = LoadLines(dir / "work/result.log", kLogLimit);
  EXPECT_EQ(std::count(log.begin(), log.end(), "#Source: " + package), 4);
}

TEST_F(ProcessingRunTest, ReplayRunsWriteNoResultLog) {
  std::filesystem::create_directory(dir / "work");
  // A log that rebuilds nothing is an error; neither kind of replay logs anything.
  const std::string log = dir.Write("a.log", "");
  for (RunMode mode : {RunMode::ReplayLogs(), RunMode::ReplayList()}) {
    EXPECT_THROW(Run({log}, mode), Error);
    EXPECT_FALSE(std::filesystem::exists(dir / "work/result.log"));
  }
}

// The log describes exactly the files on disk: those of the finished files,
// so that a replay never pairs an earlier run's log with this run's images;
// what the earlier log says of other sources stays.
TEST_F(ProcessingRunTest, AnErrorEndsTheRunWithoutFinishingAndLogsWhatWasWritten) {
  std::filesystem::create_directory(dir / "work");
  dir.Write("work/result.log", "#Format: PAK\r\n#Source: an earlier package\r\n");
  const std::string good = Package("DATA.MTD", {"LOGO.TIM"});
  const std::string missing = dir / "game/NONE.MTD";
  try {
    Run({good, missing, good});
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot open file " + missing);
  }
  EXPECT_EQ(test::ReadFile(dir / "work/result.log"),
            "#Format: PAK\r\n#Source: an earlier package\r\n#Format: PAK\r\n#Source: " + good +
                "\r\n" + InLog("TIM/DATA_LOGO.TIM") + "\r\n");
  EXPECT_EQ(observer.Channel("result:"),
            (std::vector<std::string>{"LOGO.TIM extracted.",
                                      "result.log keeps what an earlier extraction logged for 1 "
                                      "other file: an earlier package."}));
  EXPECT_EQ(observer.Channel("extracted-cleared").size(), 0u);
  EXPECT_EQ(observer.Channel("file-started").size(), 2u);
  EXPECT_EQ(observer.Channel("file-finished").size(), 1u);
}

// Whatever step of an extraction fails, result.log keeps what an earlier
// extraction logged for other sources; what it logged for the source
// extracted again never outlives a failure to log this run's files.
TEST_F(ProcessingRunTest, AFailureToWriteResultLogKeepsTheSectionsOfOtherSources) {
  const std::string package = Package("DATA.MTD", {"LOGO.TIM", "BACK.TIM"});
  const std::string other = "#Format: PAK\r\n#Source: " + (dir / "game/OTHER.MTD") + "\r\n" +
                            InLog("TIM/OTHER_A.TIM") + "\r\n";
  const std::string stale = "#Format: PAK\r\n#Source: " + package + "\r\nstale.tim\r\n";
  bool cut_down = false;
  for (int step = 1;; ++step) {
    SCOPED_TRACE(step);
    std::filesystem::remove_all(dir / "work");
    std::filesystem::create_directory(dir / "work");
    dir.Write("work/result.log", other + stale);
    observer.events.clear();
    testing::FailNthFileOperation(step, ENOSPC);
    const std::string message = test::MessageOf([&] { Run({package}); });
    testing::FailNthFileOperation(0, 0);
    const std::string log = test::ReadFile(dir / "work/result.log");
    if (message == "(no error)") {
      EXPECT_TRUE(log.starts_with(other) && log.find("stale.tim") == std::string::npos) << log;
      break;
    }
    EXPECT_TRUE(log.starts_with(other)) << message << "\n" << log;
    if (log == other) {
      cut_down = true;
      EXPECT_EQ(
          observer.Channel("result:").back(),
          "result.log was not written; it still holds what an earlier extraction logged for 1 "
          "other file, and nothing of this run.");
    } else if (log.find("stale.tim") != std::string::npos) {
      // Left whole only by a failure before anything of this run was written.
      EXPECT_TRUE(!std::filesystem::exists(dir / "work/TIM") ||
                  std::filesystem::is_empty(dir / "work/TIM"))
          << message;
    }
  }
  EXPECT_TRUE(cut_down) << "no step failed the writing of result.log alone";
}

TEST_F(ProcessingRunTest, AStopRequestEndsTheRunBetweenFilesAndKeepsWhatWasDone) {
  std::filesystem::create_directory(dir / "work");
  const std::string package = Package("DATA.MTD", {"LOGO.TIM"});
  struct StopOnFirstFile : test::RecordingObserver {
    std::atomic<bool>* stop = nullptr;
    void JournalLineAdded(std::string_view line) override {
      RecordingObserver::JournalLineAdded(line);
      stop->store(true);  // the first file's only image is done
    }
  } stopping;
  stopping.stop = &stop;
  RunReporter stoppable(stopping, &stop);
  stop = true;  // an old request is forgotten when the run starts; this one comes at file 1's end
  EXPECT_EQ(RunProcess(stoppable, {{package, package, package},
                                   RunMode::Extract(test::Format("PAK")),
                                   {},
                                   dir / "work"}),
            RunEnd::kStopped);
  EXPECT_EQ(stopping.Channel("file-started").size(), 1u);
  EXPECT_EQ(SplitLines(test::ReadFile(dir / "work/result.log")).size(), 3u);
  EXPECT_EQ(stopping.Channel("result:").back(), kStoppedLine);
}

TEST_F(ProcessingRunTest, AFailureBeforeAnyFileIsWrittenLeavesAnEarlierLogAsItIs) {
  std::filesystem::create_directory(dir / "work");
  const std::string earlier = "#Format: PAK\r\n#Source: an earlier package\r\n";
  dir.Write("work/result.log", earlier);
  EXPECT_THROW(Run({dir / "game/NONE.MTD"}), Error);
  EXPECT_EQ(test::ReadFile(dir / "work/result.log"), earlier);
}

// A stop request inside one long file abandons it: its output is not
// written, the earlier file of its name stays, and the journal names it.
TEST_F(ProcessingRunTest, AStopInsideAFileAbandonsItAndKeepsTheEarlierFile) {
  std::filesystem::create_directory(dir / "work");
  const std::string package = Package("DATA.MTD", {"A.TIM", "B.TIM", "C.TIM"});
  dir.Write("work/TIM/DATA_B.tim", "an earlier B");
  struct StopAfterFirstImage : test::RecordingObserver {
    std::atomic<bool>* stop = nullptr;
    void JournalLineAdded(std::string_view line) override {
      RecordingObserver::JournalLineAdded(line);
      if (line == "A.TIM extracted.") stop->store(true);
    }
  } stopping;
  stopping.stop = &stop;
  RunReporter stoppable(stopping, &stop);
  // Replacing the earlier B is allowed: what matters is that the stop keeps it.
  EXPECT_EQ(RunProcess(stoppable, {{package, package},
                                   RunMode::Extract(test::Format("PAK")),
                                   {},
                                   dir / "work",
                                   false,
                                   true}),
            RunEnd::kStopped);
  EXPECT_EQ(test::ReadFile(dir / "work/TIM/DATA_B.tim"), "an earlier B");
  EXPECT_FALSE(std::filesystem::exists(dir / "work/TIM/DATA_C.tim"));
  EXPECT_EQ(stopping.Channel("result:"),
            (std::vector<std::string>{"A.TIM extracted.",
                                      "Stopped during DATA.MTD: its output was not written, and an "
                                      "earlier file of that name is as it was.",
                                      std::string(kStoppedLine)}));
  EXPECT_EQ(SplitLines(test::ReadFile(dir / "work/result.log")),
            (Lines{"#Format: PAK", "#Source: " + package, InLog("TIM/DATA_A.TIM")}));
  EXPECT_EQ(stopping.Channel("file-started").size(), stopping.Channel("file-finished").size());
}

}  // namespace
}  // namespace eitool
