// The printf conversions of a game text: what counts as one, and when a
// text is a format string as a whole (then its PO message is c-format).

#include "core/formats/text/printf_conversions.h"

#include <gtest/gtest.h>

namespace eitool {
namespace {

TEST(PrintfConversions, RealConversionsCountAndProseDoesNot) {
  const struct {
    const char* text;
    std::vector<std::string> conversions;
    bool format;
  } cases[] = {
      {"%d GOLD", {"%d"}, true},
      {"%s HAS %u OF %x", {"%s", "%u", "%x"}, true},
      {"%5.2f%% DONE", {"%5.2f", "%%"}, true},
      {"%-5s|%+d|%05d|%#x|%'d|%*d|%.*f|%c|%X|%o|%i|%e|%G|%a|%p",
       {"%-5s", "%+d", "%05d", "%#x", "%'d", "%*d", "%.*f", "%c", "%X", "%o", "%i", "%e", "%G",
        "%a", "%p"},
       true},
      {"%hhd %hd %ld %lld %Lf %zu %jd %td %08.3lf",
       {"%hhd", "%hd", "%ld", "%lld", "%Lf", "%zu", "%jd", "%td", "%08.3lf"},
       true},
      {"%2$s %1$s", {"%2$s", "%1$s"}, true},  // argument numbers, as translations reorder them
      {"100%", {}, false},                    // a "%" at the end
      {"100%!", {}, false},
      {"50% OFF", {}, false},  // a blank is no flag here: prose
      {"% d", {}, false},
      {"100% SURE, %d LEFT", {"%d"}, false},  // a conversion, but not a format string as a whole
      {"%q %y %k %", {}, false},
      {"%%", {"%%"}, true},
      {"%%d", {"%%"}, true},
      {"", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PrintfConversionTexts(c.text), c.conversions);
    EXPECT_EQ(IsPrintfFormat(c.text), c.format);
  }
  EXPECT_EQ(PrintfArguments("%5.2f%% OF %s"), (std::vector<std::string>{"%5.2f", "%s"}));
  const std::vector<PrintfConversion> found = PrintfConversions("A %-3d B %%");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].offset, 2u);
  EXPECT_EQ(found[0].conversion, 'd');
  EXPECT_EQ(found[1].offset, 9u);
  EXPECT_EQ(found[1].conversion, '%');
}

}  // namespace
}  // namespace eitool
