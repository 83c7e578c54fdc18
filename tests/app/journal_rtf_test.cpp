// The saved journal's RTF text.

#include "app/journal_rtf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace eitool {
namespace {

const std::string kHead =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049"
    "{\\fonttbl{\\f0\\fswiss\\fcharset204 MS Sans Serif;}}\r\n"
    "\\viewkind4\\uc1\\pard\\f0\\fs16 ";
const std::string kTail = "\r\n}\r\n";

TEST(JournalRtf, LinesBecomeParagraphsWithEveryCharacterEscapedAsRtfWants) {
  const struct {
    std::vector<std::string> lines;
    std::string body;
  } cases[] = {
      {{}, ""},
      {{"LOGO.TIM extracted."}, "LOGO.TIM extracted."},
      {{"one", "", "three"}, "one\\par\r\n\\par\r\nthree"},
      {{"C:\\work\\{x}"}, "C:\\\\work\\\\\\{x\\}"},
      {{"a\tb"}, "a\\tab b"},
      {{"bell\a gone"}, "bell gone"},
      // Cyrillic: the Unicode value, then the Windows-1251 byte.
      {{"ЛОГО.TIM"}, "\\u1051\\'cb\\u1054\\'ce\\u1043\\'c3\\u1054\\'ce.TIM"},
      {{"Ёё №"}, "\\u1025\\'a8\\u1105\\'b8 \\u8470\\'b9"},
      // Beyond the code page: the Unicode value and a question mark; above
      // U+7FFF the value is written negative, as RTF's 16-bit numbers are.
      {{"ü"}, "\\u252?"},
      {{"\xEF\xBC\xA1"}, "\\u-223?"},
      {{"😀"}, "\\u-10179?\\u-8704?"},
      // Bytes that are no UTF-8 become one "?" each instead of ending the journal.
      {{"a\xFF\xC3"
        "b\xE2\x82"},
       "a\\u-3?\\u-3?b\\u-3?\\u-3?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::JournalRtf(c.lines), kHead + c.body + kTail)
        << (c.lines.empty() ? "(no lines)" : c.lines.front());
  }
}

TEST(JournalRtf, SavingReplacesAnEarlierFile) {
  test::TempDir dir;
  const std::string path = dir.Write("journal.txt", "older text");
  app::SaveJournalRtf(path, {"new"});
  EXPECT_EQ(test::ReadFile(path), kHead + "new" + kTail);
}

}  // namespace
}  // namespace eitool
