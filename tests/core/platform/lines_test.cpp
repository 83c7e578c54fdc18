/*
 * Checks how text becomes lines and lines become text, first in memory and then through files.
 * Splitting accepts CR, LF and CR LF and stops at a 0 byte, while joining writes CR LF after every
 * line, so saved lines load back equal.
 */
#include "core/platform/lines.h"

#include <gtest/gtest.h>

#include "core/platform/error.h"
#include "core/platform/file_stream.h"
#include "support/test_support.h"

namespace eitool {
namespace {

TEST(Lines, SplitFollowsTheLineRules) {
  struct Case {
    std::string text;
    Lines expected;
  };
  // The rows with a 0 byte give their length (9 and 4), because a string built from the bare
  // literal would end at that byte and never put it before SplitLines.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},  // a final break adds no empty line
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},  // lone CR, lone LF, CR LF
      {"a\n\rb", {"a", "", "b"}},              // LF then CR is two breaks
      {"a\r\n\r\n", {"a", ""}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"a\r", {"a"}},
      {std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},  // a 0 byte ends the text
      {std::string("\0abc", 4), {}},
      {"  lead and trail  \r\n", {"  lead and trail  "}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitLines(c.text), c.expected) << ::testing::PrintToString(c.text);
  }
}

TEST(Lines, JoinEndsEveryLineWithCrLf) {
  EXPECT_EQ(JoinLines({}), "");
  EXPECT_EQ(JoinLines({"a"}), "a\r\n");
  EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

TEST(Lines, SaveThenLoadGivesTheLinesBack) {
  test::TempDir dir;
  const Lines lines = {"#Format: PAK", "#Source: /g/DATA.MTD", "", "/w/TIM/DATA_LOGO.TIM"};
  SaveLines(dir / "result.log", lines);
  EXPECT_EQ(test::ReadFile(dir / "result.log"),
            "#Format: PAK\r\n#Source: /g/DATA.MTD\r\n\r\n/w/TIM/DATA_LOGO.TIM\r\n");
  // Loading under another spelling also shows that the name is matched without regard to case.
  EXPECT_EQ(LoadLines(dir / "RESULT.LOG"), lines);
}

TEST(Lines, LoadingAMissingFileNamesIt) {
  test::TempDir dir;
  try {
    LoadLines(dir / "none.log");
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot open file " + (dir / "none.log"));
  }
}

TEST(Lines, LoadingSharesWithReadersButNotWithAnExclusiveHolder) {
  test::TempDir dir;
  const std::string path = dir.Write("a.log", "x\r\n");
  {
    FileStream reader = FileStream::Open(path, Access::kReadShared);
    EXPECT_EQ(LoadLines(path), Lines{"x"});
  }
  // The reader above had to be closed by its block first, since a shared open would refuse this
  // exclusive one.
  FileStream holder = FileStream::Open(path, Access::kReadWriteExclusive);
  EXPECT_THROW(LoadLines(path), Error);
}

}  // namespace
}  // namespace eitool
