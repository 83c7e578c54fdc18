// Two runs extracting into one working folder at once: another process runs
// a whole extraction at every step of this one's in turn. Each output ends
// wholly one run's, and a run that is refused writes nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/platform/error.h"
#include "core/platform/fault_injection.h"
#include "core/platform/output_file.h"
#include "core/run/processing_run.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;
using samplekit::MakePackage;
using samplekit::MakeTim;

constexpr std::string_view kFolderBusy = "another run is writing into this folder";

// The images of one run's DATA.MTD; `run` 1 or 2 gives other pixels, and
// each run has one image of its own.
std::vector<samplekit::Item> ImagesOf(int run) {
  return {{"A.TIM", MakeTim(16, 8, 8, run)},
          {"B.TIM", MakeTim(16, 8, 8, run + 10)},
          {"ONLY" + std::to_string(run) + ".TIM", MakeTim(16, 4, 4, run)}};
}

RunEnd ExtractInto(const std::string& work, const std::string& package) {
  test::RecordingObserver observer;
  RunReporter state(observer);
  return RunProcess(state, {{package}, RunMode::Extract(test::Format("PAK")), {}, work});
}

// The other run: 0 when it extracted its package, 1 when it was refused the
// image folder, 2 when it was refused a file (result.log, which each run
// writes alone, or an image that appeared after it looked), 3 for anything
// else, 4 when it found this run's images there and wrote nothing.
int ExtractsTheOtherPackage(const std::vector<std::string>& arguments) {
  try {
    return ExtractInto(arguments.at(0), arguments.at(1)) == RunEnd::kCompleted ? 0 : 3;
  } catch (const ReplacementRefused&) {
    return 4;
  } catch (const Error& error) {
    const std::string message = error.what();
    if (!message.starts_with("Cannot create file ")) return 3;
    return message.ends_with(kFolderBusy) ? 1 : 2;
  }
}
const test::ChildRole kExtractsTheOtherPackage("extracts-the-other-package",
                                               ExtractsTheOtherPackage);

TEST(ConcurrentRuns, EachOutputIsWhollyOneRunsAndARefusedRunWritesNothing) {
  test::TempDir dir;
  const std::string ours = dir.Write("one/DATA.MTD", MakePackage(ImagesOf(1)));
  const std::string theirs = dir.Write("two/DATA.MTD", MakePackage(ImagesOf(2)));
  const std::string work = dir / "work";
  std::map<std::string, std::vector<std::string>> whole;  // output -> what either run writes there
  for (const int run : {1, 2}) {
    for (const samplekit::Item& image : ImagesOf(run)) {
      std::string name = "DATA_" + image.name;
      name.replace(name.size() - 3, 3, "tim");
      whole[name].push_back(image.data);
    }
  }

  fs::create_directory(work);
  testing::FailNthFileOperation(0, 0);
  ASSERT_EQ(ExtractInto(work, ours), RunEnd::kCompleted);
  const int steps = testing::FileOperationsSoFar();
  ASSERT_GT(steps, 3);
  std::vector<int> outcomes;
  for (int n = 1; n <= steps; ++n) {
    SCOPED_TRACE("step " + std::to_string(n));
    fs::remove_all(work);
    fs::create_directory(work);
    int outcome = -1;
    testing::RunBeforeNthFileOperation(n, [&] {
      outcome = kExtractsTheOtherPackage.Run({work, theirs}).exit_code;
    });
    // When the other run wrote its images between this run's look at the
    // folder and its writing, this run refuses to replace them: they were
    // not there when it looked.
    bool ours_completed = true;
    try {
      EXPECT_EQ(ExtractInto(work, ours), RunEnd::kCompleted);
    } catch (const Error& error) {
      ours_completed = false;
      EXPECT_TRUE(std::string(error.what()).starts_with("Cannot create file ")) << error.what();
      EXPECT_EQ(outcome, 0);
    }
    testing::FailNthFileOperation(0, 0);
    EXPECT_TRUE((outcome >= 0 && outcome <= 2) || outcome == 4) << outcome;
    outcomes.push_back(outcome);

    for (const fs::directory_entry& entry : fs::directory_iterator(work + "/TIM")) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(IsWorkingFileName(name)) << name;
      ASSERT_TRUE(whole.contains(name)) << name;
      const std::string bytes = test::ReadFile(entry.path().string());
      EXPECT_NE(std::find(whole[name].begin(), whole[name].end(), bytes), whole[name].end())
          << name;
    }
    // A run refused the image folder wrote no image, not even the one only it has.
    if (outcome == 1 || outcome == 4) {
      EXPECT_FALSE(fs::exists(work + "/TIM/DATA_ONLY2.tim"));
    }
    if (ours_completed) {
      EXPECT_TRUE(fs::exists(work + "/TIM/DATA_ONLY1.tim"));
    }
  }
  // The other run came both before this one held the image folder and while it did.
  EXPECT_NE(std::count(outcomes.begin(), outcomes.end(), 0), 0);
  EXPECT_NE(std::count(outcomes.begin(), outcomes.end(), 1), 0);
}

}  // namespace
}  // namespace eitool
