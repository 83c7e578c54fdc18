#include "core/run/processing_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "core/platform/error.h"
#include "support/test_support.h"

namespace eitool {
namespace {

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
  RunEnd Run(const std::vector<std::string>& files, RunMode mode = RunMode::pmPackage) {
    const FormatRow* format = mode == RunMode::pmPackage ? &test::Format("PAK") : nullptr;
    return RunProcess(state, {files, mode, format, {}, dir / "work"});
  }

  test::TempDir dir;
  test::RecordingObserver observer;
  std::atomic<bool> stop{false};
  RunState state;
};

TEST_F(ProcessingRunTest, AnExtractionRunWritesOneSectionPerFileToResultLog) {
  std::filesystem::create_directory(dir / "work");
  dir.Write("work/result.log", "an older log that is replaced");
  const std::string first = Package("DATA.MTD", {"LOGO.TIM", "FONT.BMP"});
  const std::string second = Package("MENU.MAD", {"BACK.TIM"});
  EXPECT_EQ(Run({first, second}), RunEnd::kCompleted);
  const std::string work = dir / "work";
  EXPECT_EQ(test::ReadFile(work + "/result.log"),
            "#Format: PAK\r\n#Source: " + first + "\r\n" + work + "/TIM/DATA_LOGO.TIM\r\n" + work +
                "/TIM/DATA_FONT.BMP\r\n#Format: PAK\r\n#Source: " + second + "\r\n" + work +
                "/TIM/MENU_BACK.TIM\r\n");
}

TEST_F(ProcessingRunTest, OneFileReportsInThisOrder) {
  std::filesystem::create_directory(dir / "work");
  const std::string package = Package("DATA.MTD", {"LOGO.TIM"});
  Run({package});
  EXPECT_EQ(observer.events,
            (std::vector<std::string>{"cleared", "total:0", "file-started", "status:Processing DATA.MTD...",
                                      "progress:0", "result:LOGO.TIM extracted.", "file-finished",
                                      "total:0", "pump", "status:", "extracted-cleared", "progress:0",
                                      "total:0"}));
}

TEST_F(ProcessingRunTest, TotalShowsTheShareOfFilesDoneBeforeTheLast) {
  std::filesystem::create_directory(dir / "work");
  const std::string package = Package("DATA.MTD", {"LOGO.TIM"});
  Run({package, package, package, package});
  EXPECT_EQ(observer.Channel("total:"), (std::vector<std::string>{"0", "0", "25", "50", "75", "0"}));
  // The same path listed twice is handled twice, each with its head lines.
  EXPECT_EQ(std::count(state.ResultLog.begin(), state.ResultLog.end(), "#Source: " + package), 4);
}

TEST_F(ProcessingRunTest, ReplayRunsCollectHeadLinesButWriteNoResultLog) {
  std::filesystem::create_directory(dir / "work");
  const std::string log = dir.Write("a.log", "");
  for (RunMode mode : {RunMode::pmLogRun, RunMode::pmListRun}) {
    Run({log}, mode);
    EXPECT_EQ(state.ResultLog, (Lines{"#Format: ", "#Source: " + log}));
    EXPECT_FALSE(std::filesystem::exists(dir / "work/result.log"));
  }
}

TEST_F(ProcessingRunTest, AnErrorEndsTheRunWithoutFinishing) {
  std::filesystem::create_directory(dir / "work");
  const std::string good = Package("DATA.MTD", {"LOGO.TIM"});
  const std::string missing = dir / "game/NONE.MTD";
  try {
    Run({good, missing, good});
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot open file " + missing);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "work/result.log"));
  EXPECT_EQ(observer.Channel("result:"), (std::vector<std::string>{"LOGO.TIM extracted."}));
  EXPECT_EQ(observer.Channel("extracted-cleared").size(), 0u);
  EXPECT_EQ(observer.events.back(), "file-started");
}

TEST_F(ProcessingRunTest, AStopRequestEndsTheRunBetweenFilesAndKeepsWhatWasDone) {
  std::filesystem::create_directory(dir / "work");
  const std::string package = Package("DATA.MTD", {"LOGO.TIM"});
  struct StopOnFirstFile : test::RecordingObserver {
    std::atomic<bool>* stop = nullptr;
    void FileStarted() override {
      RecordingObserver::FileStarted();
      stop->store(true);
    }
  } stopping;
  stopping.stop = &stop;
  RunState stoppable(stopping, &stop);
  stop = true;  // an old request is forgotten when the run starts; this one comes during file 1
  EXPECT_EQ(RunProcess(stoppable, {{package, package, package}, RunMode::pmPackage, &test::Format("PAK"), {}, dir / "work"}),
            RunEnd::kStopped);
  EXPECT_EQ(stopping.Channel("file-started").size(), 1u);
  EXPECT_EQ(SplitLines(test::ReadFile(dir / "work/result.log")).size(), 3u);
  EXPECT_EQ(stopping.Channel("result:").back(), kStoppedLine);
}

}  // namespace
}  // namespace eitool
