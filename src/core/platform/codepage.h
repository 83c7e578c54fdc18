#pragma once

#include <string>
#include <string_view>

namespace eitool {

/// Converts Windows-1251 text to UTF-8. ASCII passes unchanged; the one
/// undefined byte (0x98) becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view text);

/// Turns text stored in a game file (Windows-1251) into the system's
/// encoding for file names and journal lines: UTF-8 on every system (on
/// Windows the file layer turns it into UTF-16 at each system call).
std::string AnsiToSystem(std::string_view text);

}  // namespace eitool
