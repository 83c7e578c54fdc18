#include "core/formats/printf_conversions.h"

#include <gtest/gtest.h>

namespace eitool {
namespace {

// Only what printf takes as a conversion counts: a percent sign in plain
// text ("100%", "50% off") is none.
TEST(PrintfConversionsTest, FindsWhatPrintfTakesAndNothingElse) {
  const struct {
    const char* text;
    std::vector<std::string> conversions;
  } cases[] = {
      {"GOLD: %d", {"%d"}},
      {"%s has %5.2f%% left", {"%s", "%5.2f", "%%"}},
      {"%-3s|%+d|%#x|%08.3lf|%lld|%hhu|%zu|%*d|%.*s", {"%-3s", "%+d", "%#x", "%08.3lf", "%lld", "%hhu", "%zu", "%*d", "%.*s"}},
      {"%2$s %1$s", {"%2$s", "%1$s"}},
      {"SOUND: 100%", {}},
      {"50% off", {}},
      {"100%!", {}},
      {"%y %k %", {}},
      {"%%d", {"%%"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PrintfConversions(c.text), c.conversions);
  }
}

}  // namespace
}  // namespace eitool
