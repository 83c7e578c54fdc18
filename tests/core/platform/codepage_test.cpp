#include "core/platform/codepage.h"

#include <gtest/gtest.h>

#include "core/platform/utf8.h"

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

// Every defined byte comes back from its code point; the undefined one and
// the characters the code page lacks have no byte.
TEST(Codepage, Cp1251ByteOfReversesEveryDefinedByte) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string utf8 = Cp1251ToUtf8(std::string(1, static_cast<char>(byte)));
    const std::optional<Utf8Char> decoded = DecodeUtf8At(utf8, 0);
    ASSERT_TRUE(decoded) << byte;
    const std::optional<std::uint8_t> back = Cp1251ByteOf(decoded->code_point);
    if (byte == 0x98) {
      EXPECT_FALSE(back);
    } else {
      ASSERT_TRUE(back) << byte;
      EXPECT_EQ(*back, byte);
    }
  }
  for (const char32_t lacking : {U'→', U'é', U'ß', U'\uFFFD', U'😀'})
    EXPECT_FALSE(Cp1251ByteOf(lacking));
}

}  // namespace
}  // namespace eitool
