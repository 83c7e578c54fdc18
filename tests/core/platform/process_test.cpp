#include "core/platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "core/platform/output_file.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace eitool {
namespace {

bool IsNullDevice(int descriptor) {
  struct stat null_device {};
  struct stat info {};
  return ::stat("/dev/null", &null_device) == 0 && fstat(descriptor, &info) == 0 &&
         S_ISCHR(info.st_mode) && info.st_rdev == null_device.st_rdev;
}

// Started with standard streams closed, the program must not hand their
// numbers to its files: an error printed to stderr would land in the file.
TEST(ReopenClosedStandardStreams, ClosedStreamsGetTheNullDeviceAndFilesGetOtherNumbers) {
  if (!test::kCanRunInChild) {
    GTEST_SKIP() << "Windows files are handles, never numbered like the standard streams, and the "
                    "child is a fork(); CliTest.ClosedStandardStreamsNeverReachAGameFile covers Windows";
  }
  test::TempDir dir;
  const std::vector<std::vector<int>> closed_sets = {{2}, {1}, {0}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : closed_sets) {
    const int result = test::RunInChild([&] {
      for (const int descriptor : closed) ::close(descriptor);
      ReopenClosedStandardStreams();
      OutputFile output = OutputFile::Create(dir / "GAME.BIN");
      if (output.Stream().Descriptor() <= 2) return 1;
      for (const int descriptor : closed) {
        if (!IsNullDevice(descriptor)) return 2;
      }
      return 0;
    });
    EXPECT_EQ(result, 0) << "closed: " << closed.size() << " streams, the last " << closed.back();
  }
}

TEST(ReopenClosedStandardStreams, OpenStreamsStayAsTheyAre) {
  if (!test::kCanRunInChild) {
    GTEST_SKIP() << "Windows files are handles, never numbered like the standard streams, and the "
                    "child is a fork(); CliTest.ClosedStandardStreamsNeverReachAGameFile covers Windows";
  }
  test::TempDir dir;
  const int result = test::RunInChild([&] {
    struct stat before[3] {};
    for (int d = 0; d < 3; ++d) {
      if (fstat(d, &before[d]) != 0) return 3;  // the test runner closed one: nothing to compare
    }
    ReopenClosedStandardStreams();
    for (int d = 0; d < 3; ++d) {
      struct stat after {};
      if (fstat(d, &after) != 0 || after.st_ino != before[d].st_ino || after.st_dev != before[d].st_dev) {
        return 1;
      }
    }
    return 0;
  });
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace eitool
