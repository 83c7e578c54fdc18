#include "core/measure/line_wrap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/platform/size_limits.h"

namespace eitool {
namespace {

// Every character one pixel wide, the space too, and `spacing` between two
// characters: a line's width is its length when the spacing is 0.
WrapMetrics UnitWidths(std::int64_t spacing = 0) {
  return WrapMetrics{[spacing](std::string_view piece) {
                       const auto n = static_cast<std::int64_t>(piece.size());
                       return n + spacing * (n - 1);
                     },
                     spacing};
}

// The wrapped text with every line break, written or added, shown as '|',
// or the error in short.
std::string Wrapped(std::string_view text, const WrapMetrics& metrics,
                    const WrapSettings& settings) {
  const LineWrap wrap = WrapLines(text, metrics, settings);
  if (!wrap.Error) return WrappedText(text, wrap.Lines, '|');
  switch (wrap.Error->What) {
    case WrapError::Kind::kWordTooWide:
      return "word \"" + wrap.Error->Word + "\" " + std::to_string(wrap.Error->Width);
    case WrapError::Kind::kTooManyLines:
      return "lines " + std::to_string(wrap.Error->LinesNeeded);
    case WrapError::Kind::kTooLong:
      return "too long";
  }
  return "?";
}

struct WrapCase {
  const char* what;
  std::string text;
  int box;
  int max_lines;
  std::string expected;  // the lines joined by '|', or the error
};

// Slack is the box less the line's width; the cost of a choice is the sum
// of the squared slack of every line but the last of each written line.
TEST(LineWrapTest, ChoosesTheBreaksOfLeastRaggednessAsCountedByHand) {
  const std::vector<WrapCase> cases = {
      // aaa bb|cc|ddddd (greedy): slack 0, 4: 0 + 16 = 16.
      // aaa|bb cc|ddddd: slack 3, 1: 9 + 1 = 10, the least.
      {"greedy fills the first line, the best does not", "aaa bb cc ddddd", 6, 0,
       "aaa|bb cc|ddddd"},
      // aa bb|cc: slack 0 (cc is the last line, free) = 0; aa|bb cc: 9.
      {"the last line is free", "aa bb cc", 5, 0, "aa bb|cc"},
      // aa b|cc|ddddd: slack 1, 3: 1 + 9 = 10; aa|b cc|ddddd: slack 3, 1:
      // 9 + 1 = 10. Equal: the first line longest.
      {"a tie goes to the longer first line", "aa b cc ddddd", 5, 0, "aa b|cc|ddddd"},
      // Five lines: aa bbbbb (3), cc dddd (4), eeeeee f (3), ggg hhhhhh (1),
      // i: 9 + 16 + 9 + 1 = 35, the least of all.
      {"the best takes five lines", "aa bbbbb cc dddd eeeeee f ggg hhhhhh i", 11, 0,
       "aa bbbbb|cc dddd|eeeeee f|ggg hhhhhh|i"},
      // Four lines at most: aa bbbbb cc (0), dddd eeeeee (0), f ggg (6),
      // hhhhhh i: 0 + 0 + 36 = 36, the only way in four.
      {"the best within the lines the box holds", "aa bbbbb cc dddd eeeeee f ggg hhhhhh i", 11, 4,
       "aa bbbbb cc|dddd eeeeee|f ggg|hhhhhh i"},
      {"the box holds the lines the best takes", "aa bbbbb cc dddd eeeeee f ggg hhhhhh i", 11, 5,
       "aa bbbbb|cc dddd|eeeeee f|ggg hhhhhh|i"},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Wrapped(c.text, UnitWidths(), WrapSettings{c.box, c.max_lines, std::nullopt}),
              c.expected);
  }
}

TEST(LineWrapTest, BreaksOnlyWhereTheRulesAllow) {
  const std::vector<WrapCase> cases = {
      // Width 9. Breaking before the mark would give aaaa bb (slack 0).
      {"not before a comma", "aaaa bb ,", 7, 0, "aaaa|bb ,"},
      {"not before a full stop", "aaaa bb .", 7, 0, "aaaa|bb ."},
      {"not before !", "aaaa bb !", 7, 0, "aaaa|bb !"},
      {"not before ?", "aaaa bb ?", 7, 0, "aaaa|bb ?"},
      {"not before :", "aaaa bb :", 7, 0, "aaaa|bb :"},
      {"not before ;", "aaaa bb ;", 7, 0, "aaaa|bb ;"},
      {"not before a closing guillemet", "aaaa bb \xBB", 7, 0, "aaaa|bb \xBB"},
      {"not before a closing parenthesis", "aaaa bb )", 7, 0, "aaaa|bb )"},
      {"not between a hyphen and a closing mark", "aaaa b-)", 7, 0, "aaaa|b-)"},
      // Breaking at the no-break space would give cc aa (slack 0).
      {"not at a no-break space",
       "cc aa\xA0"
       "bb",
       5, 0,
       "cc|aa\xA0"
       "bb"},
      {"a no-break space holds a word together",
       "aa\xA0"
       "bbbb",
       5, 0,
       "word \"aa\xA0"
       "bbbb\" 7"},
      {"after a hyphen, kept at the line's end", "aaa-bbb", 4, 0, "aaa-|bbb"},
      {"after an en dash",
       "aaa\x96"
       "bbb",
       4, 0, "aaa\x96|bbb"},
      {"after an em dash",
       "aaa\x97"
       "bbb",
       4, 0, "aaa\x97|bbb"},
      {"after a slash", "aaa/bbb", 4, 0, "aaa/|bbb"},
      {"not after a hyphen that starts a word", "aa -bbb", 4, 0, "aa|-bbb"},
      {"not between two hyphens", "aa--bb", 3, 0, "word \"aa--\" 4"},
      // aaa- is 4 wide: the '-' counts.
      {"a soft hyphen is drawn where the line breaks",
       "aaa\xAD"
       "bbb",
       4, 0, "aaa-|bbb"},
      {"and its '-' counts in the width",
       "aaa\xAD"
       "bb",
       3, 0, "word \"aaa-\" 4"},
      {"a soft hyphen is left out where it does not break",
       "aa\xAD"
       "bb cc",
       5, 0, "aabb|cc"},
      {"a soft hyphen in a line that fits is left out",
       "aa\xAD"
       "bb",
       4, 0, "aabb"},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Wrapped(c.text, UnitWidths(), WrapSettings{c.box, c.max_lines, std::nullopt}),
              c.expected);
  }
}

TEST(LineWrapTest, KeepsWhatTheTranslatorWrote) {
  const std::vector<WrapCase> cases = {
      {"a line that fits gains no break", "aa bb cc", 8, 0, "aa bb cc"},
      {"a translator's break is kept", "aa\nbb", 10, 0, "aa|bb"},
      // aaa bb fits (6) and stays whole; cc dd|ee: slack 1, and ee is free.
      {"only the written line too wide is wrapped", "aaa bb\ncc dd ee", 6, 0, "aaa bb|cc dd|ee"},
      // aaa bb|cc: slack 0, and cc ends a written line: free, 0.
      // aaa|bb cc: slack 3: 9. (Were cc to count, 16 against 9 + 1.)
      {"each written line has its own free last line", "aaa bb cc\nd", 6, 0, "aaa bb|cc|d"},
      {"an empty written line stays", "aa\n\nbb", 5, 0, "aa||bb"},
      {"an empty text", "", 5, 1, ""},
      {"only spaces that fit", "   ", 5, 0, "   "},
      {"only spaces wider than the box", "     ", 3, 0, "word \"     \" 5"},
      {"spaces between words are kept", "a  b", 10, 0, "a  b"},
      {"the spaces at a break are dropped", "aa   bb", 4, 0, "aa|bb"},
      {"leading spaces stay on the first line", "  aa bb", 5, 0, "  aa|bb"},
      {"the lines written count against the box's", "aa\nbb\ncc", 5, 2, "lines 3"},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Wrapped(c.text, UnitWidths(), WrapSettings{c.box, c.max_lines, std::nullopt}),
              c.expected);
  }
}

TEST(LineWrapTest, TheTablesBreakByteIsAWrittenBreak) {
  const WrapSettings settings{5, 0, std::uint8_t{'|'}};
  // aa fits; bb cc dd is 8 wide: bb cc|dd.
  EXPECT_EQ(Wrapped("aa|bb cc dd", UnitWidths(), settings), "aa|bb cc|dd");
  const LineWrap wrap = WrapLines("aa|bb cc dd", UnitWidths(), settings);
  EXPECT_EQ(wrap.AddedBreaks, 1u);
  EXPECT_EQ(wrap.Lines, (std::vector<WrappedLine>{{0, 2, false}, {3, 8, false}, {9, 11, false}}));
}

TEST(LineWrapTest, NamesWhatCannotBeWrapped) {
  const std::vector<WrapCase> cases = {
      {"a word wider than the box", "aa bbbbbbb cc", 5, 0, "word \"bbbbbbb\" 7"},
      {"more lines than the box holds", "aa bb cc dd", 2, 3, "lines 4"},
      {"a line that fits but too many written", "a\nb", 5, 1, "lines 2"},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Wrapped(c.text, UnitWidths(), WrapSettings{c.box, c.max_lines, std::nullopt}),
              c.expected);
  }
  const LineWrap wrap = WrapLines("aa bbbbbbb cc", UnitWidths(), WrapSettings{5, 0, std::nullopt});
  ASSERT_TRUE(wrap.Error);
  EXPECT_EQ(wrap.Error->Offset, 3u);
  EXPECT_TRUE(wrap.Lines.empty());
  EXPECT_EQ(WrapErrorMessage(*wrap.Error, WrapSettings{5, 0, std::nullopt}),
            "\"bbbbbbb\" is 7 pixels wide, wider than the box (5)");
}

TEST(LineWrapTest, CountsTheSpacingBetweenPiecesAndBeforeTheDrawnHyphen) {
  // Spacing 1: aa- is 1 + 1 + 1 + 1 + 1 = 5; aabb is 7.
  EXPECT_EQ(Wrapped("aa\xAD"
                    "bb",
                    UnitWidths(1), WrapSettings{5, 0, std::nullopt}),
            "aa-|bb");
  EXPECT_EQ(Wrapped("aa\xAD"
                    "bb",
                    UnitWidths(1), WrapSettings{4, 0, std::nullopt}),
            "word \"aa-\" 5");
  // a b c: 5 characters and 4 gaps = 9; a b = 5 fits a box of 5.
  EXPECT_EQ(Wrapped("a b c", UnitWidths(1), WrapSettings{5, 0, std::nullopt}), "a b|c");
  EXPECT_EQ(Wrapped("a b c", UnitWidths(1), WrapSettings{4, 0, std::nullopt}), "a|b|c");
}

TEST(LineWrapTest, AWordThatFitsOnlyWithItsDrawnHyphenIsBrokenThere) {
  // Letters 3 px, '-' 0 px, spacing -2: "aa" is 4, wider than the box of 3,
  // but "aa-" is 4 - 2 + 0 = 2 and fits; "b" is 3. A search that gave up on
  // the line at "aa" found no way through the text at all.
  const WrapMetrics metrics{[](std::string_view piece) {
                              std::int64_t width = 0;
                              for (const char c : piece) width += c == '-' ? 0 : 3;
                              return width - 2 * (static_cast<std::int64_t>(piece.size()) - 1);
                            },
                            -2};
  EXPECT_EQ(Wrapped("aa\xAD"
                    "b",
                    metrics, WrapSettings{3, 0, std::nullopt}),
            "aa-|b");
}

TEST(LineWrapTest, AWrapperKeptForManyTextsAnswersAsAFreshOne) {
  const WrapSettings settings{5, 3, std::uint8_t{'|'}};
  LineWrapper wrapper(UnitWidths(), settings);
  for (const std::string text : {"aa bbbbbbb cc", "aa b cc ddddd",
                                 "aa\xAD"
                                 "bb cc",
                                 "a b c d e f", "", "aa|bb cc dd",
                                 "aaa\xAD"
                                 "bb",
                                 "aa b cc ddddd"}) {
    SCOPED_TRACE(text);
    const LineWrap kept = wrapper.Wrap(text);
    const LineWrap fresh = WrapLines(text, UnitWidths(), settings);
    EXPECT_EQ(kept.Lines, fresh.Lines);
    EXPECT_EQ(kept.AddedBreaks, fresh.AddedBreaks);
    EXPECT_EQ(kept.Error.has_value(), fresh.Error.has_value());
  }
}

TEST(LineWrapTest, StaysBoundedOnHostileInput) {
  // Each character a billion pixels: one letter a line, ten lines whose
  // squared slack (about 2^60 each) would overflow 64 bits added up.
  const WrapMetrics huge{
      [](std::string_view piece) { return static_cast<std::int64_t>(piece.size()) << 30; }, 0};
  const LineWrap wide =
      WrapLines("a b c d e f g h i j", huge, WrapSettings{INT32_MAX, 0, std::nullopt});
  ASSERT_FALSE(wide.Error);
  EXPECT_EQ(wide.Lines.size(), 10u);

  const std::string too_long(kLargestWrappedText + 1, 'a');
  const LineWrap refused = WrapLines(too_long, UnitWidths(), WrapSettings{5, 0, std::nullopt});
  ASSERT_TRUE(refused.Error);
  EXPECT_EQ(refused.Error->What, WrapError::Kind::kTooLong);

  // A measure where x takes -10 pixels: aaa bbb is 7, too wide for 5, yet
  // aaa bbb x is -2 and fits. The search cannot stop at the first line too
  // wide when widths may shrink.
  const WrapMetrics negative{[](std::string_view piece) -> std::int64_t {
                               return piece == "x" ? -10 : static_cast<std::int64_t>(piece.size());
                             },
                             0};
  EXPECT_EQ(Wrapped("aaa bbb x", negative, WrapSettings{5, 0, std::nullopt}), "aaa bbb x");

  // Widths that shrink as a line grows: the search cannot stop at the first
  // line too wide and looks at every one. It ends, and between its lines
  // lie only dropped spaces.
  std::string words;
  for (int i = 0; i < 1000; ++i) words += "ab cd-ef ";
  words += "end";
  const WrapMetrics shrinking{
      [](std::string_view piece) -> std::int64_t { return piece[0] == 'a' ? 10 : 1; }, -5};
  const LineWrap shrunk = WrapLines(words, shrinking, WrapSettings{12, 0, std::nullopt});
  ASSERT_FALSE(shrunk.Error);
  ASSERT_FALSE(shrunk.Lines.empty());
  EXPECT_EQ(shrunk.Lines.front().Begin, 0u);
  EXPECT_EQ(shrunk.Lines.back().End, words.size());
  for (std::size_t i = 1; i < shrunk.Lines.size(); ++i) {
    const std::string_view between(words.data() + shrunk.Lines[i - 1].End,
                                   shrunk.Lines[i].Begin - shrunk.Lines[i - 1].End);
    EXPECT_EQ(between.find_first_not_of(' '), std::string_view::npos) << i;
  }
}

}  // namespace
}  // namespace eitool
