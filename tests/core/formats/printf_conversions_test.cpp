// The printf conversions of a game text: what counts as one, and when a
// text is a format string as a whole (then its PO message is c-format).

#include <gtest/gtest.h>

#include "core/formats/printf_conversions.h"

namespace eitool {
namespace {

std::vector<std::string> Written(std::string_view text) {
  std::vector<std::string> written;
  for (const PrintfConversion& c : PrintfConversions(text)) written.push_back(c.text);
  return written;
}

TEST(PrintfConversions, RealConversionsCountAndProseDoesNot) {
  const struct {
    const char* text;
    std::vector<std::string> conversions;
    bool format;
  } cases[] = {
      {"%d GOLD", {"%d"}, true},
      {"%s HAS %u OF %x", {"%s", "%u", "%x"}, true},
      {"%5.2f%% DONE", {"%5.2f", "%%"}, true},
      {"%-5s|%+d|%05d|%#x|%'d|%*d|%.*f|%c|%X|%o|%i|%e|%G|%a|%p", {"%-5s", "%+d", "%05d", "%#x", "%'d", "%*d",
                                                                   "%.*f", "%c", "%X", "%o", "%i", "%e", "%G",
                                                                   "%a", "%p"}, true},
      {"%hhd %hd %ld %lld %Lf %zu %jd %td", {"%hhd", "%hd", "%ld", "%lld", "%Lf", "%zu", "%jd", "%td"}, true},
      {"100%", {}, false},                   // a "%" at the end
      {"50% OFF", {}, false},                // a blank is no flag here: prose
      {"% d", {}, false},
      {"100% SURE, %d LEFT", {"%d"}, false},  // a conversion, but not a format string as a whole
      {"%1$s", {}, false},                    // argument numbers are not taken
      {"%q %y %", {}, false},
      {"%%", {"%%"}, true},
      {"", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Written(c.text), c.conversions);
    EXPECT_EQ(IsPrintfFormat(c.text), c.format);
  }
  const std::vector<PrintfConversion> found = PrintfConversions("A %-3d B %%");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].offset, 2u);
  EXPECT_EQ(found[0].conversion, 'd');
  EXPECT_EQ(found[1].offset, 9u);
  EXPECT_EQ(found[1].conversion, '%');
}

}  // namespace
}  // namespace eitool
