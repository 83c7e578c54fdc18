// Numbers and counts as files and messages write them: each output keeps
// its letter case of hexadecimal digits, and a count its word's number.

#include "core/platform/text_format.h"

#include <gtest/gtest.h>

#include <string>

#include "core/platform/reporter.h"

namespace eitool {
namespace {

TEST(TextFormat, HexHasAtLeastItsDigitsInItsLetterCase) {
  const struct {
    std::uint64_t value;
    int digits;
    HexCase letters;
    const char* hex;
  } cases[] = {
      {0x0, 2, HexCase::kUpper, "00"},
      {0xAB, 2, HexCase::kUpper, "AB"},
      {0xAB, 2, HexCase::kLower, "ab"},
      {0x1A, 4, HexCase::kUpper, "001A"},
      {0x1F600, 4, HexCase::kUpper, "1F600"},  // more digits when the value needs them
      {0xFFFFFFFFFFFFFFFFull, 16, HexCase::kLower, "ffffffffffffffff"},
      {0xFFFFFFFFFFFFFFFFull, 1, HexCase::kUpper, "FFFFFFFFFFFFFFFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(c.value, c.digits, c.letters), c.hex);
    std::string appended = "x";
    AppendHex(appended, c.value, c.digits, c.letters);
    EXPECT_EQ(appended, std::string("x") + c.hex);
  }
  std::string bytes;
  AppendHexBytes(bytes, std::string("\x00\x7F\xFF", 3), HexCase::kLower);
  EXPECT_EQ(bytes, "007fff");
  EXPECT_EQ(HexDigitValue('f'), 15);
  EXPECT_EQ(HexDigitValue('F'), 15);
  EXPECT_EQ(HexDigitValue('g'), -1);
}

TEST(TextFormat, CountsTakeTheirWordInTheRightNumber) {
  EXPECT_EQ(Plural(0, "entry", "entries"), "0 entries");
  EXPECT_EQ(Plural(1, "entry", "entries"), "1 entry");
  EXPECT_EQ(Plural(2, "entry", "entries"), "2 entries");
  EXPECT_EQ(Counted(1, "error"), "1 error");
  EXPECT_EQ(Counted(11, "error"), "11 errors");
  EXPECT_STREQ(OneOrMany(1, "is", "are"), "is");
  EXPECT_STREQ(OneOrMany(0, "is", "are"), "are");
  EXPECT_EQ(WithThousands(0), "0");
  EXPECT_EQ(WithThousands(999), "999");
  EXPECT_EQ(WithThousands(1024), "1,024");
  EXPECT_EQ(WithThousands(1234567), "1,234,567");
}

TEST(TextFormat, TrimmedDropsSpacesAndTabsAtEitherEnd) {
  EXPECT_EQ(Trimmed(" \tA B\t "), "A B");
  EXPECT_EQ(Trimmed("A"), "A");
  EXPECT_EQ(Trimmed(" \t "), "");
  EXPECT_EQ(Trimmed(""), "");
  EXPECT_EQ(Trimmed("\nA\n"), "\nA\n");  // a line's own end is not a blank here
}

// A reporter that counts its stopping points.
struct StopCounter : Reporter {
  void SetStatus(std::string_view) override {}
  void SetProgress(int) override {}
  void StepProgressTo(int) override {}
  void AddJournalLine(std::string_view) override {}
  void StopPoint() override { ++stops; }
  int stops = 0;
};

TEST(NullReporter, ShowsNothingButPassesStoppingPointsOn) {
  StopCounter around;
  NullReporter quiet(around);
  quiet.AddJournalLine("nothing");
  quiet.AddWarning("nothing");
  quiet.StepProgressTo(50);
  quiet.StopPoint();
  EXPECT_EQ(around.stops, 2);
  NullReporter alone;
  alone.StepProgressTo(50);  // reaches no one
  alone.StopPoint();
}

}  // namespace
}  // namespace eitool
