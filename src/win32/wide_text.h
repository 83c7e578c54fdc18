#pragma once

#include <string>
#include <string_view>

// The window speaks UTF-16 to the system and UTF-8 to the model: every text
// crosses here, at the edge of the Win32 calls.
namespace eitool::winui {

/// UTF-8 as UTF-16; bytes that are not UTF-8 become U+FFFD, so that a
/// hostile name still shows as something rather than vanishing.
std::wstring Wide(std::string_view text);
/// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8(std::wstring_view text);

}  // namespace eitool::winui
