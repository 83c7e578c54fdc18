#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eitool {

/// Converts Windows-1251 text (what game files store) to UTF-8, the
/// encoding of every file name and journal line on every system (on Windows
/// the file layer turns it into UTF-16 at each system call). ASCII passes
/// unchanged; the one undefined byte (0x98) becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view text);

/// The Windows-1251 byte of a code point; nothing when the code page has
/// none (U+FFFD included: the undefined byte 0x98 is never produced).
std::optional<std::uint8_t> Cp1251ByteOf(char32_t code_point);

}  // namespace eitool
