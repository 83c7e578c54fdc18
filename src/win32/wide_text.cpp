/*
 * Converts through std::u16string unit by unit, which loses nothing because wchar_t is 16 bits on
 * Windows.
 */
#include "win32/wide_text.h"

#include "core/platform/utf8.h"

namespace eitool::winui {

std::wstring Wide(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16Lossy(text);
  return std::wstring(wide.begin(), wide.end());
}

std::string Utf8(std::wstring_view text) {
  return Utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

}  // namespace eitool::winui
