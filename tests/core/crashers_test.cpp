// Every input a fuzz target found to crash, hang or break a property, and a
// few known-nasty ones, fed through the very code the target runs on one
// input (fuzz/fuzz_inputs.h). The fixtures lie in tests/core/crashers/, one
// folder per target, named after what they once did.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_inputs.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;

struct Target {
  std::string_view folder;
  void (*input)(std::string_view bytes);
};

constexpr Target kTargets[] = {
#include "fuzz/fuzz_targets.inc"
};

void PrintTo(const Target& target, std::ostream* out) { *out << target.folder; }

std::vector<fs::path> FixturesOf(std::string_view target) {
  std::vector<fs::path> files;
  const fs::path folder = fs::path(EITOOL_CRASHERS) / target;
  if (!fs::is_directory(folder)) return files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class CrashersTest : public ::testing::TestWithParam<Target> {};

TEST_P(CrashersTest, EveryFixtureRunsThroughItsTargetWithoutCrashing) {
  const Target target = GetParam();
  const std::vector<fs::path> fixtures = FixturesOf(target.folder);
  // Each target keeps at least one input that once was or could be fatal.
  ASSERT_FALSE(fixtures.empty()) << "no fixtures in " << EITOOL_CRASHERS << "/" << target.folder;
  for (const fs::path& fixture : fixtures) {
    SCOPED_TRACE(fixture.filename().string());
    const std::string bytes = test::ReadFile(fixture.string());
    try {
      target.input(bytes);
    } catch (const std::exception& error) {
      ADD_FAILURE() << "an unexpected exception: " << error.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Crashers, CrashersTest, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& param_info) {
                           return std::string(param_info.param.folder);
                         });

// The scratch folder of the inputs: emptied before each, never outside it.
TEST(CrashersScratchTest, LogsNamingPathsOutsideTheScratchFolderAreSkipped) {
  struct Case {
    std::string_view log;
    bool outside;
  };
  const Case cases[] = {
      {"#Format: PAK\r\n#Source: game/GAME.MTD\r\nTIM/GAME_A.TIM\r\n", false},
      {"#Format: PAK\r\n#Source: /etc/GAME.MTD\r\n", true},
      {"#Format: OFS\r\n#Source: game/MENU.OFS\r\n/etc/passwd\r\n", true},
      {"#Format: OFS\r\n#Source: game/MENU.OFS\r\n../../MENU.txt\r\n", true},
      {"#Format: PAK\n#Target /x\n", true},
      {"#Format: PAK\rsub/dir/A.TIM\r", false},
  };
  for (const Case& c : cases) EXPECT_EQ(fuzz::NamesPathOutside(c.log), c.outside) << c.log;
}

TEST(CrashersScratchTest, EachInputStartsInAnEmptyScratchFolder) {
  const std::string folder = fuzz::EmptyScratchFolder();
  fuzz::TextInsertInput("[00000000]\r\nx\r\n[########]\r\n");
  EXPECT_FALSE(fs::is_empty(folder));
  fuzz::EmptyScratchFolder();
  EXPECT_TRUE(fs::is_empty(folder));
  // Joined and cut again, the temporary folder loses the separator that
  // ends it on some systems.
  EXPECT_EQ(fs::path(folder).parent_path(), (fs::temp_directory_path() / "x").parent_path());
}

}  // namespace
}  // namespace eitool
