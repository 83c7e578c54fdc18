#include "core/platform/codepage.h"

#include <gtest/gtest.h>

namespace eitool {
namespace {

TEST(Codepage, Cp1251ToUtf8) {
  struct Case {
    std::string cp1251;
    std::string utf8;
  };
  const Case cases[] = {
      {"LOGO.TIM", "LOGO.TIM"},
      {"\xcf\xf0\xe8\xe2\xe5\xf2", "Привет"},
      {"\xc0\xdf\xe0\xff", "АЯая"},
      {"\xa8\xb8", "Ёё"},
      {"\x80\x88\xb9", "Ђ€№"},
      {"\x98", "\xef\xbf\xbd"},  // the one undefined byte
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp1251ToUtf8(c.cp1251), c.utf8);
}

}  // namespace
}  // namespace eitool
