#include "core/platform/utf8.h"

#include <gtest/gtest.h>

namespace eitool {
namespace {

TEST(Utf8, DecodesValidCharactersAndTheirSizes) {
  struct Case {
    std::string text;
    char32_t code_point;
    std::size_t size;
  };
  const Case cases[] = {
      {"A", U'A', 1},
      {std::string(1, '\0'), 0, 1},
      {"\xc2\x80", 0x80, 2},
      {"Ж", 0x0416, 2},
      {"\xe0\xa0\x80", 0x800, 3},
      {"→", 0x2192, 3},
      {"\xef\xbf\xbf", 0xFFFF, 3},
      {"\xf0\x90\x80\x80", 0x10000, 4},
      {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
  };
  for (const Case& c : cases) {
    const std::optional<Utf8Char> decoded = DecodeUtf8At(c.text, 0);
    ASSERT_TRUE(decoded) << c.text;
    EXPECT_EQ(decoded->code_point, c.code_point) << c.text;
    EXPECT_EQ(decoded->size, c.size) << c.text;
    std::string encoded;
    AppendUtf8(encoded, c.code_point);
    EXPECT_EQ(encoded, c.text);
  }
}

// A lead byte's size is what the decoder takes; a byte no character starts
// with has none.
TEST(Utf8, LeadBytesAnnounceTheirCharactersSize) {
  const struct {
    unsigned char lead;
    std::size_t size;
  } cases[] = {{0x00, 1}, {'A', 1},  {0x7F, 1}, {0x80, 0}, {0xBF, 0},
               {0xC0, 0}, {0xC1, 0}, {0xC2, 2}, {0xDF, 2}, {0xE0, 3},
               {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF5, 0}, {0xFF, 0}};
  for (const auto& c : cases) EXPECT_EQ(Utf8SequenceSize(c.lead), c.size) << int{c.lead};
}

TEST(Utf8, RefusesWhatIsNotUtf8) {
  const std::string cases[] = {
      "\x80",                      // a continuation byte alone
      "\xc0\xaf",                  // overlong '/'
      "\xe0\x80\xaf",              // overlong '/'
      "\xf0\x80\x80\xaf",          // overlong '/'
      "\xed\xa0\x80",              // a surrogate
      "\xf4\x90\x80\x80",          // past U+10FFFF
      "\xf5\x80\x80\x80",          // a lead byte that never starts a character
      "\xd0",                      // cut off at the end
      "\xe2\x86",                  // cut off at the end
      "\xd0\x41",                  // a lead byte followed by ASCII
      "\xcf\xf0\xe8\xe2\xe5\xf2",  // "Привет" in Windows-1251
  };
  for (const std::string& text : cases) {
    EXPECT_FALSE(DecodeUtf8At(text, 0)) << testing::PrintToString(text);
    EXPECT_FALSE(IsValidUtf8(text)) << testing::PrintToString(text);
    EXPECT_FALSE(Utf8ToUtf16(text)) << testing::PrintToString(text);
  }
  EXPECT_FALSE(DecodeUtf8At("abc", 3));
}

TEST(Utf8, AppendsTheReplacementForWhatIsNoCharacter) {
  for (const char32_t code_point : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    std::string out;
    AppendUtf8(out, code_point);
    EXPECT_EQ(out, "\xef\xbf\xbd");
  }
}

TEST(Utf8, ConvertsToUtf16AndBack) {
  const std::string text = "Привет, LOGO.TIM → 𝄞";
  const std::optional<std::u16string> wide = Utf8ToUtf16(text);
  ASSERT_TRUE(wide);
  EXPECT_EQ(*wide, u"Привет, LOGO.TIM → 𝄞");
  EXPECT_EQ(Utf16ToUtf8(*wide), text);
  EXPECT_TRUE(IsValidUtf8(text));
  EXPECT_TRUE(IsValidUtf8(""));
}

TEST(Utf8, LossyConversionShowsEachBadByte) {
  EXPECT_EQ(Utf8ToUtf16Lossy("a\xffЖ\xd0"), u"a\uFFFDЖ\uFFFD");
  EXPECT_EQ(Utf8ToUtf16Lossy("\xe2\x86z"), u"\uFFFD\uFFFDz");
}

TEST(Utf8, UnpairedSurrogatesBecomeTheReplacement) {
  const char16_t lone_high[] = {u'a', 0xD800, u'b', 0};
  const char16_t lone_low[] = {0xDC00, 0};
  const char16_t reversed[] = {0xDC00, 0xD800, 0};
  EXPECT_EQ(Utf16ToUtf8(lone_high),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(Utf16ToUtf8(lone_low), "\xef\xbf\xbd");
  EXPECT_EQ(Utf16ToUtf8(reversed), "\xef\xbf\xbd\xef\xbf\xbd");
}

// Text from a user's file never reaches a terminal with a character it
// would act on (ESC, BEL, a C1 control) or that would hide or turn text.
TEST(Utf8, QuotesWhatATerminalWouldActOnAndLeavesTheRest) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"\x1B]0;title\x07", "\\x1B]0;title\\x07"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
      {"\x7F", "\\x7F"},
      {"\xC2\x9B"
       "31m",
       "\\u009B31m"},
      {"abc\xE2\x80\xAE"
       "fdp.exe",
       "abc\\u202Efdp.exe"},
      {"\xFF\xC0", "\\xFF\\xC0"},
      {"C:\\work\\\xD0\x9C\xD0\x95\xD0\x9D\xD0\xAE.txt",
       "C:\\work\\\xD0\x9C\xD0\x95\xD0\x9D\xD0\xAE.txt"},
      {"\xC2\xA0\xE2\x86\x92", "\xC2\xA0\xE2\x86\x92"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(QuotedForMessage(c.text), c.shown);
  }
}

TEST(Utf8, NamesACharacterThatWouldNotShowInWords) {
  EXPECT_EQ(NameOfCharacter(U'\n'), "a line break (\\n)");
  EXPECT_EQ(NameOfCharacter(0xA0), "U+00A0 no-break space");
  EXPECT_EQ(NameOfCharacter(0x1B), "\\x1B");
  EXPECT_EQ(NameOfCharacter(0x9B), "\\u009B");
  EXPECT_EQ(NameOfCharacter(0x401), "\xD0\x81");
}

}  // namespace
}  // namespace eitool
